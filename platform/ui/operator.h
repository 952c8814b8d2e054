// The operator: acts on dialogs as a person would, from any thread, so that
// programs with modal dialogs can run unattended (headless display). Every
// action runs on the dialog's own thread and returns after the dialog
// procedure has handled it. The same actions back the CORVANE_OPERATOR
// script (see README.md).
#pragma once
#include <chrono>
#include <string>
#include <vector>

#include "platform/ui/types.h"

namespace platform::ui {

// Waits until the foreground dialog (topmost visible, not ended) has
// template `templateId` (0: any dialog) and returns it; kNoWindow after limit.
Window WaitForDialog(int templateId, std::chrono::milliseconds limit);

// Clicks a push button, check box or radio button.
bool OperatorPress(Window dialog, int controlId);
// Clicks a check box when its state differs from `ticked`.
bool OperatorSetCheck(Window dialog, int controlId, bool ticked);
// Makes exactly these list items selected, then notifies LBN_SELCHANGE.
bool OperatorSelect(Window dialog, int listId, const std::vector<int>& indices);
// The system close command (as the window frame's close button).
bool OperatorClose(Window dialog);
// A key as from the keyboard (VK_TAB, VK_RETURN, ...).
bool OperatorKey(Window dialog, WParam key, bool shift);

// The answer (IDOK, IDYES, ...) for the next headless message box.
void QueueMessageBoxAnswer(int answer);

// Runs a script step by step on the calling thread; each step waits up to
// `limit` for its dialog. Returns true when every step succeeded, else false
// with the reason in *error.
bool RunOperatorScript(const std::string& script, std::chrono::milliseconds limit, std::string* error);

}  // namespace platform::ui
