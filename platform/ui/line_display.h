// Internal: the line display, for a terminal that cannot draw (TERM=dumb or
// unset). Nothing is drawn: what the dialogs show is written to stdout as
// plain lines when it changes (a dialog's caption when it appears, its
// texts, list items and buttons), and each line typed on stdin is an
// operator step ("press 1", "select 1000 0,1"; see README.md). Windows
// behave as with the headless display.
#pragma once

namespace platform::ui::detail {

// Starts the thread that writes the lines and, without CORVANE_OPERATOR,
// the one that reads the steps; false when a thread cannot be had.
bool StartLineDisplay();

}  // namespace platform::ui::detail
