// Internal: the terminal display. It draws the visible dialogs in the
// terminal's alternate screen while any is shown, and turns keys into
// WM_KEYDOWN for the foreground dialog.
#pragma once
#include "platform/ui/display_host.h"

namespace platform::ui::detail {

// Starts the display thread; false when stdin or stdout is not a terminal.
bool StartTerminal();
ScreenSize TerminalScreenSize();

}  // namespace platform::ui::detail
