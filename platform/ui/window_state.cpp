/*
 * Copies dialog and control state into self-contained DialogInfo values while the window system's
 * mutex is held, so callers such as the terminal display can read and draw them after the lock is
 * released. Describe builds one snapshot; ReadDialogState gives one dialog and ListDialogs gives
 * all of them.
 */
#include "platform/ui/window_state.h"

#include "platform/ui/state.h"

namespace platform::ui {
namespace {

using detail::System;
using detail::WindowObject;

// With the mutex held.
DialogInfo Describe(System& sys, const WindowObject& dialog) {
  DialogInfo info;
  info.handle = dialog.handle;
  info.module = dialog.module;
  info.templateId = dialog.templateId;
  info.caption = dialog.text;
  info.rect = dialog.rect;
  info.visible = dialog.visible;
  info.enabled = dialog.enabled;
  info.modal = dialog.modal;
  // Controls follow the dialog's children list; a child whose handle no longer resolves is skipped
  // instead of producing an empty entry.
  for (Window child : dialog.children) {
    const WindowObject* control = detail::Find(sys, child);
    if (!control) continue;
    ControlInfo c;
    c.handle = control->handle;
    c.id = control->id;
    c.kind = control->kind;
    c.style = control->style;
    c.text = control->text;
    c.rect = control->rect;
    c.visible = control->visible;
    c.enabled = control->enabled;
    // Focus is kept on the dialog, so each control's focused flag is derived by comparing the
    // dialog's focus handle with its own.
    c.focused = dialog.focus == control->handle;
    c.check = control->check;
    c.position = control->position;
    c.rangeMin = control->rangeMin;
    c.rangeMax = control->rangeMax;
    for (const detail::ListItem& item : control->items) c.items.push_back(ListItemInfo{item.text, item.selected});
    c.caret = control->caret;
    c.image = control->image;
    c.canvas = control->canvas;
    info.controls.push_back(std::move(c));
  }
  return info;
}

}  // namespace

bool ReadDialogState(Window dialog, DialogInfo* info) {
  System& sys = detail::Sys();
  std::lock_guard lock(sys.mutex);
  const WindowObject* object = detail::Find(sys, dialog);
  // Controls are refused: only windows without a parent are dialogs here.
  if (!object || object->parent != kNoWindow || !info) return false;
  *info = Describe(sys, *object);
  return true;
}

std::vector<DialogInfo> ListDialogs() {
  System& sys = detail::Sys();
  std::lock_guard lock(sys.mutex);
  std::vector<DialogInfo> dialogs;
  // zorder runs from bottom to top, so the list's last entry is the topmost dialog.
  for (Window handle : sys.zorder) dialogs.push_back(Describe(sys, *detail::Find(sys, handle)));
  return dialogs;
}

}  // namespace platform::ui
