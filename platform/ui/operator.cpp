/*
 * Implements the operator actions. WaitForDialog reads the shared z-order under the system mutex
 * and waits on the changed condition until a dialog matches or the deadline passes. Each action
 * wraps its work in a lambda that RunOnWindowThread runs on the dialog's thread. The lambda
 * changes control state under the mutex, then leaves that block before calling the dialog
 * procedure. A nonzero lambda result is reported as true.
 */
#include "platform/ui/operator.h"

#include <algorithm>
#include <cctype>

#include "platform/ui/dialog_keys.h"
#include "platform/ui/dispatch.h"
#include "platform/ui/state.h"

namespace platform::ui {
namespace {

using detail::Sys;
using detail::System;
using detail::WindowObject;

// With the mutex held: the topmost visible dialog that has not ended.
WindowObject* Foreground(System& sys) {
  // The z-order is walked from the back, so later entries count as on top.
  for (auto it = sys.zorder.rbegin(); it != sys.zorder.rend(); ++it) {
    WindowObject* dialog = detail::Find(sys, *it);
    if (dialog->visible && !dialog->ended) return dialog;
  }
  return nullptr;
}

bool Run(Window dialog, const std::function<LResult()>& action) {
  // A zero result, from the action or from RunOnWindowThread itself, reads as false.
  return detail::RunOnWindowThread(dialog, action) != 0;
}

}  // namespace

Window WaitForDialog(int templateId, std::chrono::milliseconds limit) {
  System& sys = Sys();
  std::unique_lock lock(sys.mutex);
  auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    WindowObject* dialog = Foreground(sys);
    if (dialog && (templateId == 0 || dialog->templateId == templateId)) return dialog->handle;
    // On timeout the foreground is checked once more, so a dialog arriving just at the deadline
    // still counts.
    if (sys.changed.wait_until(lock, deadline) == std::cv_status::timeout) {
      dialog = Foreground(sys);
      bool match = dialog && (templateId == 0 || dialog->templateId == templateId);
      return match ? dialog->handle : kNoWindow;
    }
  }
}

bool OperatorPress(Window dialog, int controlId) {
  return Run(dialog, [&] { return detail::ClickControl(dialog, controlId) ? 1 : 0; });
}

bool OperatorSetCheck(Window dialog, int controlId, bool ticked) {
  return Run(dialog, [&]() -> LResult {
    {
      System& sys = Sys();
      std::lock_guard lock(sys.mutex);
      WindowObject* box = detail::ControlOf(sys, dialog, controlId);
      // Only check boxes qualify; radio buttons and other kinds give false.
      if (!box || box->kind != ControlKind::CheckBox) return 0;
      // Already in the wanted state: success with no click and no notification.
      if ((box->check != 0) == ticked) return 1;
    }
    return detail::ClickControl(dialog, controlId) ? 1 : 0;
  });
}

bool OperatorSelect(Window dialog, int listId, const std::vector<int>& indices) {
  return Run(dialog, [&]() -> LResult {
    Window handle;
    {
      System& sys = Sys();
      std::lock_guard lock(sys.mutex);
      WindowObject* list = detail::ControlOf(sys, dialog, listId);
      if (!list || list->kind != ControlKind::ListBox || !list->enabled) return 0;
      int count = static_cast<int>(list->items.size());
      bool valid = std::all_of(indices.begin(), indices.end(), [&](int i) { return i >= 0 && i < count; });
      // More than one index needs kExtendedSelection. An empty list of indices is allowed and
      // clears every selection.
      if (!valid || (indices.size() > 1 && !(list->style & kExtendedSelection))) return 0;
      for (auto& item : list->items) item.selected = false;
      for (int i : indices) list->items[i].selected = true;
      if (!indices.empty()) list->caret = indices.front();
      detail::Find(sys, dialog)->focus = list->handle;
      handle = list->handle;
      detail::Touch(sys);
    }
    // The notification is sent after the locked block, with the list's handle as lParam.
    detail::CallWindow(dialog, WM_COMMAND, MakeCommand(listId, LBN_SELCHANGE), static_cast<LParam>(handle));
    return 1;
  });
}

bool OperatorClose(Window dialog) {
  return Run(dialog, [&] {
    detail::CallWindow(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
    return 1;
  });
}

bool OperatorKey(Window dialog, WParam key, bool shift) {
  return Run(dialog, [&] {
    // Letter and digit keys have the codes of their capitals and digits.
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) {
      // Letters and digits go in lower case to the character handler, so shift is ignored for
      // them; other keys keep the shift flag.
      detail::HandleDialogChar(dialog, static_cast<WParam>(std::tolower(static_cast<int>(key))));
    } else {
      detail::HandleDialogKey(dialog, key, shift ? kKeyShift : 0);
    }
    return 1;
  });
}

}  // namespace platform::ui
