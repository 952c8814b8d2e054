#include "platform/ui/dialogs.h"

#include <algorithm>
#include <cstring>

#include "platform/ui/dialog_keys.h"
#include "platform/ui/dispatch.h"
#include "platform/ui/display_host.h"
#include "platform/ui/messages.h"
#include "platform/ui/state.h"

namespace platform::ui {
namespace {

using detail::Find;
using detail::Sys;
using detail::System;
using detail::WindowObject;

// A dialog unit is 2 pixels; the frame adds one character cell on the left
// and right and one line above (with the caption) and below.
constexpr int kPixelsPerUnit = 2;
constexpr int kFrameWidth = 8;
constexpr int kFrameHeight = 16;

std::unique_ptr<WindowObject> MakeControl(const ControlTemplate& source, const std::string& module, Window handle,
                                          Window dialog) {
  auto control = std::make_unique<WindowObject>();
  control->handle = handle;
  control->parent = dialog;
  control->thread = std::this_thread::get_id();
  control->text = source.text;
  control->rect = Rect{source.x * kPixelsPerUnit, source.y * kPixelsPerUnit, (source.x + source.cx) * kPixelsPerUnit,
                       (source.y + source.cy) * kPixelsPerUnit};
  control->visible = true;
  control->id = source.id;
  control->kind = source.kind;
  control->style = source.style;
  control->rangeMin = source.rangeMin;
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
  dialog->owner = Find(sys, owner) ? owner : kNoWindow;
  dialog->thread = std::this_thread::get_id();
  dialog->text = source.caption;
  int width = std::max(0, source.cx) * kPixelsPerUnit + 2 * kFrameWidth;
  int height = std::max(0, source.cy) * kPixelsPerUnit + 2 * kFrameHeight;
  int left = (source.style & kCentred) ? std::max(0, (screen.width - width) / 2) : 0;
  int top = (source.style & kCentred) ? std::max(0, (screen.height - height) / 2) : 0;
  dialog->rect = Rect{left, top, left + width, top + height};
  dialog->proc = proc;
  dialog->module = module;
  dialog->templateId = source.id;
  dialog->modal = modal;
  for (const ControlTemplate& control : source.controls) {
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
    firstStop = FirstTabStop(sys, *Find(sys, handle));
  }
  detail::CallWindow(handle, WM_INITDIALOG, firstStop, param);
  std::lock_guard lock(sys.mutex);
  WindowObject* dialog = Find(sys, handle);
  if (!dialog) return false;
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
      if (dialog->ended) return dialog->result;
    }
    Message message;
    if (GetMessage(&message) == 0) {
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
  bool ownerWasEnabled = IsWindow(owner) && EnableWindow(owner, false);
  LResult result = InitialiseDialog(handle, param, true) ? RunModalLoop(handle) : -1;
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
  if (!dialog || dialog->parent != kNoWindow || !dialog->modal) return false;
  dialog->ended = true;
  dialog->result = result;
  // Wakes the modal loop if this ran inside a message sent from elsewhere.
  if (detail::ThreadQueue* queue = detail::QueueOf(sys, *dialog)) {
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
    if (!dialog || dialog->parent != kNoWindow || dialog->thread != std::this_thread::get_id()) return false;
  }
  detail::CallWindow(handle, WM_DESTROY, 0, 0);
  std::lock_guard lock(sys.mutex);
  WindowObject* dialog = Find(sys, handle);
  if (!dialog) return true;  // destroyed again from within WM_DESTROY
  detail::ForgetWindowMessages(sys, *dialog);
  for (Window child : dialog->children) sys.windows.erase(child);
  std::erase(sys.zorder, handle);
  sys.windows.erase(handle);
  detail::Touch(sys);
  return true;
}

bool IsWindow(Window window) {
  System& sys = Sys();
  std::lock_guard lock(sys.mutex);
  return Find(sys, window) != nullptr;
}

bool ShowWindow(Window window, bool show) {
  System& sys = Sys();
  std::lock_guard lock(sys.mutex);
  WindowObject* object = Find(sys, window);
  if (!object) return false;
  bool was = object->visible;
  object->visible = show;
  detail::Touch(sys);
  return was;
}

bool IsWindowVisible(Window window) {
  System& sys = Sys();
  std::lock_guard lock(sys.mutex);
  WindowObject* object = Find(sys, window);
  return object && object->visible && (object->parent == kNoWindow || Find(sys, object->parent)->visible);
}

bool EnableWindow(Window window, bool enable) {
  System& sys = Sys();
  std::lock_guard lock(sys.mutex);
  WindowObject* object = Find(sys, window);
  if (!object) return false;
  bool was = object->enabled;
  object->enabled = enable;
  detail::Touch(sys);
  return was;
}

Window GetDlgItem(Window dialog, int id) {
  System& sys = Sys();
  std::lock_guard lock(sys.mutex);
  WindowObject* control = detail::ControlOf(sys, dialog, id);
  return control ? control->handle : kNoWindow;
}

int GetDlgCtrlID(Window control) {
  System& sys = Sys();
  std::lock_guard lock(sys.mutex);
  WindowObject* object = Find(sys, control);
  return object ? object->id : 0;
}

Window GetParent(Window control) {
  System& sys = Sys();
  std::lock_guard lock(sys.mutex);
  WindowObject* object = Find(sys, control);
  return object ? object->parent : kNoWindow;
}

namespace {

Window TopDialog(bool callingThreadOnly) {
  System& sys = Sys();
  std::lock_guard lock(sys.mutex);
  for (auto it = sys.zorder.rbegin(); it != sys.zorder.rend(); ++it) {
    WindowObject* dialog = Find(sys, *it);
    if (!dialog->visible || dialog->ended) continue;
    if (callingThreadOnly && dialog->thread != std::this_thread::get_id()) continue;
    return *it;
  }
  return kNoWindow;
}

}  // namespace

Window GetForegroundWindow() { return TopDialog(false); }
Window GetActiveWindow() { return TopDialog(true); }

Window SetFocus(Window control) {
  System& sys = Sys();
  std::lock_guard lock(sys.mutex);
  WindowObject* object = Find(sys, control);
  if (!object || object->parent == kNoWindow) return kNoWindow;
  WindowObject* dialog = Find(sys, object->parent);
  Window previous = dialog->focus;
  dialog->focus = control;
  detail::Touch(sys);
  return previous;
}

Window GetFocus(Window dialog) {
  System& sys = Sys();
  std::lock_guard lock(sys.mutex);
  WindowObject* object = Find(sys, dialog);
  return object ? object->focus : kNoWindow;
}

bool SetWindowText(Window window, const std::string& text) {
  System& sys = Sys();
  std::lock_guard lock(sys.mutex);
  WindowObject* object = Find(sys, window);
  if (!object) return false;
  object->text = text;
  detail::Touch(sys);
  return true;
}

int GetWindowText(Window window, char* buffer, int capacity) {
  if (!buffer || capacity <= 0) return 0;
  buffer[0] = '\0';
  System& sys = Sys();
  std::lock_guard lock(sys.mutex);
  WindowObject* object = Find(sys, window);
  if (!object) return 0;
  size_t count = std::min(object->text.size(), static_cast<size_t>(capacity - 1));
  std::memcpy(buffer, object->text.data(), count);
  buffer[count] = '\0';
  return static_cast<int>(count);
}

bool SetDlgItemText(Window dialog, int id, const std::string& text) {
  return SetWindowText(GetDlgItem(dialog, id), text);
}

int GetDlgItemText(Window dialog, int id, char* buffer, int capacity) {
  return GetWindowText(GetDlgItem(dialog, id), buffer, capacity);
}

bool GetWindowRect(Window window, Rect* rect) {
  System& sys = Sys();
  std::lock_guard lock(sys.mutex);
  WindowObject* object = Find(sys, window);
  if (!object || !rect) return false;
  *rect = object->rect;
  return true;
}

bool GetClientRect(Window window, Rect* rect) {
  System& sys = Sys();
  std::lock_guard lock(sys.mutex);
  WindowObject* object = Find(sys, window);
  if (!object || !rect) return false;
  int width = object->rect.right - object->rect.left;
  int height = object->rect.bottom - object->rect.top;
  if (object->parent == kNoWindow) {
    width -= 2 * kFrameWidth;
    height -= 2 * kFrameHeight;
  }
  *rect = Rect{0, 0, std::max(0, width), std::max(0, height)};
  return true;
}

bool SetWindowPos(Window window, Window /*insertAfter*/, int x, int y, int cx, int cy, std::uint32_t flags) {
  System& sys = Sys();
  std::lock_guard lock(sys.mutex);
  WindowObject* object = Find(sys, window);
  if (!object) return false;
  Rect& rect = object->rect;
  int width = (flags & SWP_NOSIZE) ? rect.right - rect.left : std::max(0, cx);
  int height = (flags & SWP_NOSIZE) ? rect.bottom - rect.top : std::max(0, cy);
  if (!(flags & SWP_NOMOVE)) {
    rect.left = x;
    rect.top = y;
  }
  rect.right = rect.left + width;
  rect.bottom = rect.top + height;
  detail::Touch(sys);
  return true;
}

}  // namespace platform::ui
