/*
 * Builds dialogs from templates, runs them modeless or modal, and ends and destroys them.
 * CreateDialogWindow registers the dialog and one window object per template control while holding
 * the system mutex. InitialiseDialog then sends WM_INITDIALOG with the mutex released and settles
 * the focus and visibility. The modal path disables the owner and loops on the thread's messages
 * until EndDialog marks the dialog ended. It then destroys the dialog and enables the owner again.
 */
#include "platform/ui/dialogs.h"

#include <algorithm>

#include "platform/ui/dialog_keys.h"
#include "platform/ui/dispatch.h"
#include "platform/ui/display_host.h"
#include "platform/ui/geometry.h"
#include "platform/ui/messages.h"
#include "platform/ui/state.h"

namespace platform::ui {
namespace {

using detail::Find;
using detail::Sys;
using detail::System;
using detail::WindowObject;
using detail::kFrameHeight;
using detail::kFrameWidth;
using detail::kPixelsPerUnit;


std::unique_ptr<WindowObject> MakeControl(const ControlTemplate& source, const std::string& module, Window handle,
                                          Window dialog) {
  auto control = std::make_unique<WindowObject>();
  control->handle = handle;
  control->parent = dialog;
  control->thread = std::this_thread::get_id();
  control->text = source.text;
  // Template coordinates are in dialog units. Scaling them gives pixels within the dialog's client
  // area, with the right and bottom edges taken from origin plus size.
  control->rect = Rect{source.x * kPixelsPerUnit, source.y * kPixelsPerUnit, (source.x + source.cx) * kPixelsPerUnit,
                       (source.y + source.cy) * kPixelsPerUnit};
  control->visible = true;
  control->id = source.id;
  control->kind = source.kind;
  control->style = source.style;
  control->rangeMin = source.rangeMin;
  // A range maximum below the minimum is raised to it, so the position always starts at rangeMin
  // inside the range.
  control->rangeMax = std::max(source.rangeMin, source.rangeMax);
  control->position = control->rangeMin;
  if (source.image != 0) control->image = LoadBitmap(module, source.image);
  return control;
}

Window CreateDialogWindow(const DialogTemplate& source, const std::string& module, Window owner, DialogProc proc,
                          bool modal) {
  detail::EnsureDisplay();
  detail::ScreenSize screen = detail::CurrentScreenSize();
  System& sys = Sys();
  std::lock_guard lock(sys.mutex);
  detail::CurrentQueue(sys);
  auto dialog = std::make_unique<WindowObject>();
  dialog->handle = sys.nextHandle++;
  // An owner that is not a live window is recorded as kNoWindow.
  dialog->owner = Find(sys, owner) ? owner : kNoWindow;
  dialog->thread = std::this_thread::get_id();
  dialog->text = source.caption;
  // A negative template size counts as 0, leaving just the frame on both sides.
  int width = std::max(0, source.cx) * kPixelsPerUnit + 2 * kFrameWidth;
  int height = std::max(0, source.cy) * kPixelsPerUnit + 2 * kFrameHeight;
  // Centring clamps at 0. A dialog wider or taller than the screen starts at the left or top edge
  // instead of at a negative offset.
  int left = (source.style & kCentred) ? std::max(0, (screen.width - width) / 2) : 0;
  int top = (source.style & kCentred) ? std::max(0, (screen.height - height) / 2) : 0;
  dialog->rect = Rect{left, top, left + width, top + height};
  dialog->proc = proc;
  dialog->module = module;
  dialog->templateId = source.id;
  dialog->modal = modal;
  for (const ControlTemplate& control : source.controls) {
    // Each control takes the next handle after the dialog's, so the handles increase in template
    // order.
    Window handle = sys.nextHandle++;
    sys.windows[handle] = MakeControl(control, module, handle, dialog->handle);
    dialog->children.push_back(handle);
  }
  Window handle = dialog->handle;
  sys.windows[handle] = std::move(dialog);
  sys.zorder.push_back(handle);
  return handle;
}

Window FirstTabStop(System& sys, const WindowObject& dialog) {
  for (Window child : dialog.children) {
    WindowObject* control = Find(sys, child);
    if (control && detail::IsTabStop(*control)) return child;
  }
  return kNoWindow;
}

// Sends WM_INITDIALOG, then gives focus to the first tab stop unless the
// procedure chose one, and shows the dialog when asked. False when the
// procedure destroyed it.
bool InitialiseDialog(Window handle, LParam param, bool show) {
  System& sys = Sys();
  Window firstStop;
  {
    std::lock_guard lock(sys.mutex);
    // The first tab stop is found before WM_INITDIALOG and passed as its wParam.
    firstStop = FirstTabStop(sys, *Find(sys, handle));
  }
  detail::CallWindow(handle, WM_INITDIALOG, firstStop, param);
  std::lock_guard lock(sys.mutex);
  WindowObject* dialog = Find(sys, handle);
  if (!dialog) return false;
  // The focus moves to the first tab stop only if the procedure did not set one while handling
  // WM_INITDIALOG.
  if (dialog->focus == kNoWindow) dialog->focus = firstStop;
  if (show) dialog->visible = true;
  detail::Touch(sys);
  return true;
}

LResult RunModalLoop(Window handle) {
  System& sys = Sys();
  for (;;) {
    {
      std::lock_guard lock(sys.mutex);
      WindowObject* dialog = Find(sys, handle);
      if (!dialog) return -1;
      // Checked before each fetch, so an EndDialog made during WM_INITDIALOG or during the
      // previous message ends the loop at once.
      if (dialog->ended) return dialog->result;
    }
    Message message;
    if (GetMessage(&message) == 0) {
      // GetMessage returned 0 for WM_QUIT. Posting it again lets the outer message loop see the
      // quit as well.
      PostQuitMessage(static_cast<int>(message.wParam));
      return -1;
    }
    TranslateMessage(&message);
    DispatchMessage(&message);
  }
}

}  // namespace

Window CreateDialogIndirectParam(const DialogTemplate& dialog, const std::string& module, Window owner,
                                 DialogProc proc, LParam param) {
  Window handle = CreateDialogWindow(dialog, module, owner, proc, false);
  return InitialiseDialog(handle, param, (dialog.style & kVisible) != 0) ? handle : kNoWindow;
}

Window CreateDialogParam(const std::string& module, int id, Window owner, DialogProc proc, LParam param) {
  DialogTemplate dialog;
  if (!FindDialogTemplate(module, id, &dialog)) return kNoWindow;
  return CreateDialogIndirectParam(dialog, module, owner, proc, param);
}

LResult DialogBoxIndirectParam(const DialogTemplate& dialog, const std::string& module, Window owner,
                               DialogProc proc, LParam param) {
  Window handle = CreateDialogWindow(dialog, module, owner, proc, true);
  // EnableWindow returns the previous state, so the owner is enabled again afterwards only if it
  // existed and was enabled before. An owner that was already disabled stays disabled.
  bool ownerWasEnabled = IsWindow(owner) && EnableWindow(owner, false);
  LResult result = InitialiseDialog(handle, param, true) ? RunModalLoop(handle) : -1;
  // The dialog is destroyed on every path, including when initialisation failed.
  DestroyWindow(handle);
  if (ownerWasEnabled) EnableWindow(owner, true);
  return result;
}

LResult DialogBoxParam(const std::string& module, int id, Window owner, DialogProc proc, LParam param) {
  DialogTemplate dialog;
  if (!FindDialogTemplate(module, id, &dialog)) return -1;
  return DialogBoxIndirectParam(dialog, module, owner, proc, param);
}

bool EndDialog(Window handle, LResult result) {
  System& sys = Sys();
  std::lock_guard lock(sys.mutex);
  WindowObject* dialog = Find(sys, handle);
  // Controls have a parent and are refused, as are modeless dialogs.
  if (!dialog || dialog->parent != kNoWindow || !dialog->modal) return false;
  dialog->ended = true;
  dialog->result = result;
  // Wakes the modal loop if this ran inside a message sent from elsewhere.
  if (detail::ThreadQueue* queue = detail::QueueOf(sys, *dialog)) {
    // The WM_NULL message only wakes a GetMessage that is blocked, so the modal loop checks ended
    // again.
    queue->posted.push_back(Message{handle, WM_NULL, 0, 0});
    queue->wake.notify_all();
  }
  detail::Touch(sys);
  return true;
}

bool DestroyWindow(Window handle) {
  System& sys = Sys();
  {
    std::lock_guard lock(sys.mutex);
    WindowObject* dialog = Find(sys, handle);
    // Only a top-level dialog is accepted, and only from the thread that created it.
    if (!dialog || dialog->parent != kNoWindow || dialog->thread != std::this_thread::get_id()) return false;
  }
  detail::CallWindow(handle, WM_DESTROY, 0, 0);
  std::lock_guard lock(sys.mutex);
  WindowObject* dialog = Find(sys, handle);
  if (!dialog) return true;  // destroyed again from within WM_DESTROY
  detail::ForgetWindowMessages(sys, *dialog);
  // The controls are erased together with the dialog, after the messages still waiting for it have
  // been released.
  for (Window child : dialog->children) sys.windows.erase(child);
  std::erase(sys.zorder, handle);
  sys.windows.erase(handle);
  detail::Touch(sys);
  return true;
}

}  // namespace platform::ui
