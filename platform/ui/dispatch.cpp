#include "platform/ui/dispatch.h"

#include "platform/ui/dialog_keys.h"
#include "platform/ui/messages.h"

namespace platform::ui::detail {
namespace {

// What a dialog does with a message its procedure left unhandled: the system
// close command asks to close, and a close request means Cancel.
void DefaultHandling(Window dialog, std::uint32_t message, WParam wParam) {
  if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_CLOSE) {
    SendMessage(dialog, WM_CLOSE, 0, 0);
  } else if (message == WM_CLOSE) {
    System& sys = Sys();
    Window cancel;
    {
      std::lock_guard lock(sys.mutex);
      WindowObject* button = ControlOf(sys, dialog, IDCANCEL);
      cancel = button ? button->handle : kNoWindow;
    }
    SendMessage(dialog, WM_COMMAND, MakeCommand(IDCANCEL, BN_CLICKED), static_cast<LParam>(cancel));
  }
}

}  // namespace

LResult CallWindow(Window window, std::uint32_t message, WParam wParam, LParam lParam) {
  if (message == kRunOnThread) return (*reinterpret_cast<const std::function<LResult()>*>(lParam))();
  DialogProc proc;
  {
    System& sys = Sys();
    std::lock_guard lock(sys.mutex);
    WindowObject* object = Find(sys, window);
    // Controls have no procedure of their own; the dialog handles everything.
    if (!object || object->parent != kNoWindow) return 0;
    proc = object->proc;
  }
  if (message == WM_KEYDOWN) return HandleDialogKey(window, wParam, lParam);
  if (message == WM_CHAR) return HandleDialogChar(window, wParam);
  LResult result = proc ? proc(window, message, wParam, lParam) : 0;
  if (result == 0) DefaultHandling(window, message, wParam);
  return result;
}

LResult RunOnWindowThread(Window window, const std::function<LResult()>& action) {
  return SendToWindow(window, kRunOnThread, 0, reinterpret_cast<LParam>(&action));
}

}  // namespace platform::ui::detail
