// Operations on existing windows: state, controls by id, focus, texts,
// rectangles and the foreground dialog.
#include <algorithm>
#include <cstring>

#include "platform/ui/dialogs.h"
#include "platform/ui/geometry.h"
#include "platform/ui/state.h"

namespace platform::ui {

using detail::Find;
using detail::Sys;
using detail::System;
using detail::WindowObject;

// True while the handle names a window; since handles are never reused, a handle of a destroyed
// window stays false.
bool IsWindow(Window window) {
  System& sys = Sys();
  std::lock_guard lock(sys.mutex);
  return Find(sys, window) != nullptr;
}

namespace {

// Sets one of a window's flags and gives what it was; false for no window.
bool SwapFlag(Window window, bool WindowObject::*flag, bool value) {
  // The return value is the flag's previous value, not success, so false means either no such
  // window or a flag that was already false. Touch runs on every found window, even when the value
  // does not change.
  System& sys = Sys();
  std::lock_guard lock(sys.mutex);
  WindowObject* object = Find(sys, window);
  if (!object) return false;
  bool was = object->*flag;
  object->*flag = value;
  detail::Touch(sys);
  return was;
}

}  // namespace

bool ShowWindow(Window window, bool show) { return SwapFlag(window, &WindowObject::visible, show); }

bool IsWindowVisible(Window window) {
  System& sys = Sys();
  std::lock_guard lock(sys.mutex);
  WindowObject* object = Find(sys, window);
  // A control counts as visible only when it and its parent dialog both are; a hidden dialog hides
  // all its controls without changing their own flags.
  return object && object->visible && (object->parent == kNoWindow || Find(sys, object->parent)->visible);
}

bool EnableWindow(Window window, bool enable) { return SwapFlag(window, &WindowObject::enabled, enable); }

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

// Walks zorder from its end, the top, and returns the first dialog that is visible and not ended.
// With callingThreadOnly it also skips dialogs owned by other threads. Example: zorder [A, B, C],
// C hidden and B on another thread gives B for the foreground and A for the active window.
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

// Only a control, a window with a parent, can take focus; a dialog or unknown handle returns
// kNoWindow and changes nothing. Otherwise returns the dialog's previous focus, which may itself
// be kNoWindow.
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
  // The buffer is emptied before the lookup, so an unknown window leaves an empty string and
  // returns 0.
  if (!buffer || capacity <= 0) return 0;
  buffer[0] = '\0';
  System& sys = Sys();
  std::lock_guard lock(sys.mutex);
  WindowObject* object = Find(sys, window);
  if (!object) return 0;
  // Copies at most capacity - 1 bytes and always terminates: text "Hello" with capacity 4 gives
  // "Hel" and returns 3.
  size_t count = std::min(object->text.size(), static_cast<size_t>(capacity - 1));
  std::memcpy(buffer, object->text.data(), count);
  buffer[count] = '\0';
  return static_cast<int>(count);
}

// An unknown id makes GetDlgItem return kNoWindow, which names no window, so this returns false.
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
  // Only top-level dialogs have a frame; it is taken off each side, so a dialog 200 pixels wide
  // has a client width of 200 - 2 * kFrameWidth. Controls keep their full size, and both sizes are
  // clamped at 0.
  if (object->parent == kNoWindow) {
    width -= 2 * detail::kFrameWidth;
    height -= 2 * detail::kFrameHeight;
  }
  *rect = Rect{0, 0, std::max(0, width), std::max(0, height)};
  return true;
}

// insertAfter is ignored, so z-order never changes here. SWP_NOSIZE keeps the current size and
// SWP_NOMOVE the current corner. Right and bottom are always rebuilt from left and top:
// {10,10,110,60} moved to 20,30 with SWP_NOSIZE becomes {20,30,120,80}. A negative cx or cy
// becomes 0.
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
