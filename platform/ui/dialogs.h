// Dialogs and the window operations on them: creation from templates
// (modeless and modal), ending, destroying, focus, texts and positions.
#pragma once
#include <cstdint>
#include <string>

#include "platform/ui/resources.h"
#include "platform/ui/types.h"

namespace platform::ui {

// Creates a modeless dialog from template `id` of `module`, owned by the
// calling thread, which must run a message loop for it. The procedure gets
// WM_INITDIALOG with param as lParam before this returns. The dialog is shown
// when its template has kVisible. Returns kNoWindow when the template is
// missing or the procedure destroyed the dialog while initialising.
Window CreateDialogParam(const std::string& module, int id, Window owner, DialogProc proc, LParam param);
Window CreateDialogIndirectParam(const DialogTemplate& dialog, const std::string& module, Window owner,
                                 DialogProc proc, LParam param);

// Shows a modal dialog over owner (disabled meanwhile) and runs its own
// message loop until EndDialog; returns the EndDialog result, or -1 when the
// template is missing or the loop ended by WM_QUIT (which is posted again).
LResult DialogBoxParam(const std::string& module, int id, Window owner, DialogProc proc, LParam param);
LResult DialogBoxIndirectParam(const DialogTemplate& dialog, const std::string& module, Window owner,
                               DialogProc proc, LParam param);

// Ends a modal dialog with result (the loop returns once the current message
// is handled). False when the window is not a modal dialog.
bool EndDialog(Window dialog, LResult result);

// Destroys a dialog and its controls after sending it WM_DESTROY; only the
// owning thread may do this. Messages still waiting for it are dropped and
// their senders released.
bool DestroyWindow(Window window);

bool IsWindow(Window window);
// Both return the state before the call (visible / enabled).
bool ShowWindow(Window window, bool show);
bool EnableWindow(Window window, bool enable);
bool IsWindowVisible(Window window);

Window GetDlgItem(Window dialog, int id);
int GetDlgCtrlID(Window control);
Window GetParent(Window control);

// The topmost visible dialog (any thread), and the calling thread's own.
Window GetForegroundWindow();
Window GetActiveWindow();

// Keyboard focus within a dialog; returns the previous focus.
Window SetFocus(Window control);
Window GetFocus(Window dialog);

// Caption of a dialog or text of a control.
bool SetWindowText(Window window, const std::string& text);
// Copies at most capacity - 1 bytes, always terminated; returns the count.
int GetWindowText(Window window, char* buffer, int capacity);
bool SetDlgItemText(Window dialog, int id, const std::string& text);
int GetDlgItemText(Window dialog, int id, char* buffer, int capacity);

// Dialogs: screen pixels. Controls: pixels within the dialog's client area.
bool GetWindowRect(Window window, Rect* rect);
// The control's or dialog's drawing area, from (0,0).
bool GetClientRect(Window window, Rect* rect);

constexpr std::uint32_t SWP_NOSIZE = 0x0001;
constexpr std::uint32_t SWP_NOMOVE = 0x0002;
constexpr std::uint32_t SWP_NOZORDER = 0x0004;
// Moves and sizes a dialog; insertAfter is kept for the classic signature
// and unused (no Z-order changes).
bool SetWindowPos(Window window, Window insertAfter, int x, int y, int cx, int cy, std::uint32_t flags);

}  // namespace platform::ui
