// Internal: what the keyboard and clicks do inside a dialog (Tab order,
// arrows, Space, Enter, Esc, F1, mnemonics, list box caret).
#pragma once
#include "platform/ui/state.h"
#include "platform/ui/types.h"

namespace platform::ui::detail {

// Clicks control `id` as the mouse would: check boxes toggle, automatic radio
// buttons check themselves, and the dialog gets WM_COMMAND. Runs on the
// dialog's thread; false when there is no enabled clickable control `id`.
bool ClickControl(Window dialog, int id);

// WM_KEYDOWN and WM_CHAR sent to a dialog. Run on the dialog's thread.
LResult HandleDialogKey(Window dialog, WParam key, LParam flags);
LResult HandleDialogChar(Window dialog, WParam character);

// With the mutex held: whether Tab stops at the control.
bool IsTabStop(const WindowObject& control);

}  // namespace platform::ui::detail
