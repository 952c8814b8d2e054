/*
 * Turns keystrokes and clicks inside a dialog into changes of focus, check state, list caret and
 * selection, and then into WM_COMMAND or WM_HELP messages for the dialog. Each public entry point
 * holds the system mutex only while it reads and changes window objects. It records in locals what
 * it must send, and it calls the dialog procedure only after releasing the mutex, because the
 * procedure may call back in. HandleDialogKey and HandleDialogChar pass their clicks to
 * ClickControl, which takes the lock again and sends BN_CLICKED. Tab order and radio groups both
 * follow the order of the dialog's children list.
 */
#include "platform/ui/dialog_keys.h"

#include <algorithm>
#include <cctype>

#include "platform/ui/dispatch.h"

namespace platform::ui::detail {
namespace {

// Only these three kinds answer Space, Enter, arrow clicks and mnemonics. Static text, group
// boxes, list boxes and images are never clicked from here.
bool IsClickable(const WindowObject& control) {
  return control.kind == ControlKind::PushButton || control.kind == ControlKind::CheckBox ||
         control.kind == ControlKind::RadioButton;
}

// With the mutex held: the dialog's tab stops in template order.
std::vector<WindowObject*> TabStops(System& sys, const WindowObject& dialog) {
  std::vector<WindowObject*> stops;
  // The children list is in template order because CreateDialogWindow appends each control's
  // handle as it walks the template. Hidden and disabled controls drop out through IsTabStop.
  for (Window child : dialog.children) {
    WindowObject* control = Find(sys, child);
    if (control && IsTabStop(*control)) stops.push_back(control);
  }
  return stops;
}

// With the mutex held: moves the focus `step` tab stops on, wrapping.
void MoveFocus(System& sys, WindowObject& dialog, int step) {
  std::vector<WindowObject*> stops = TabStops(sys, dialog);
  if (stops.empty()) return;
  int count = static_cast<int>(stops.size());
  int current = -1;
  for (int i = 0; i < count; ++i) {
    if (stops[i]->handle == dialog.focus) current = i;
  }
  // When the focus is not a tab stop, forward starts at the first stop and backward at the last.
  // Otherwise the double modulo wraps negative steps: with 4 stops, focus at 0 and step -1, (0 -
  // 1) % 4 is -1, then (-1 + 4) % 4 = 3, the last stop.
  int next = current < 0 ? (step > 0 ? 0 : count - 1) : ((current + step) % count + count) % count;
  dialog.focus = stops[next]->handle;
}

// With the mutex held: the radio button `step` places on in the focused
// button's group (the run of radio buttons around it), or null.
WindowObject* NeighbourRadio(System& sys, const WindowObject& dialog, const WindowObject& radio, int step) {
  const std::vector<Window>& children = dialog.children;
  auto it = std::find(children.begin(), children.end(), radio.handle);
  if (it == children.end()) return nullptr;
  // The neighbour is the adjacent child in template order, not the next radio button found further
  // on. Any other kind or a disabled radio button ends the walk, so a group is a contiguous run of
  // enabled radio buttons.
  int next = static_cast<int>(it - children.begin()) + step;
  if (next < 0 || next >= static_cast<int>(children.size())) return nullptr;
  WindowObject* neighbour = Find(sys, children[next]);
  return neighbour && neighbour->kind == ControlKind::RadioButton && neighbour->enabled ? neighbour : nullptr;
}

void Notify(Window dialog, int id, std::uint16_t notification, Window control) {
  // MakeCommand packs the id and notification code into wParam, and the control handle goes in
  // lParam. This must run with the mutex released, since CallWindow locks it.
  CallWindow(dialog, WM_COMMAND, MakeCommand(id, notification), static_cast<LParam>(control));
}

// With the mutex held: acts on a list box key; true when the selection changed.
bool ListKey(WindowObject& list, WParam key) {
  int count = static_cast<int>(list.items.size());
  if (count == 0) return false;
  bool multiple = (list.style & kExtendedSelection) != 0;
  if (key == VK_UP || key == VK_DOWN) {
    // Arrows move the caret without wrapping. In an extended-selection list they only move it, and
    // Space toggles the item under it. In a single-selection list the item landed on is also
    // selected.
    list.caret = std::clamp(list.caret + (key == VK_DOWN ? 1 : -1), 0, count - 1);
    if (multiple) return false;
  } else if (key != VK_SPACE) {
    return false;
  }
  // Space arrives here with a caret that nothing above has bounded, so a caret of -1 becomes 0
  // before it is used as an index.
  list.caret = std::clamp(list.caret, 0, count - 1);
  if (multiple) {
    list.items[list.caret].selected = !list.items[list.caret].selected;
  } else {
    // Exactly the caret item ends up selected. The function reports a change even when that item
    // was already the only one selected.
    for (int i = 0; i < count; ++i) list.items[i].selected = i == list.caret;
  }
  return true;
}

// With the mutex held: the push button Enter presses.
WindowObject* EnterButton(System& sys, const WindowObject& dialog) {
  // A focused push button wins over the default button. Otherwise the first child in template
  // order with kDefaultButton is used. Null makes HandleDialogKey send IDOK instead.
  WindowObject* focus = Find(sys, dialog.focus);
  if (focus && focus->kind == ControlKind::PushButton) return focus;
  for (Window child : dialog.children) {
    WindowObject* control = Find(sys, child);
    if (control && control->kind == ControlKind::PushButton && (control->style & kDefaultButton)) return control;
  }
  return nullptr;
}

}  // namespace

bool IsTabStop(const WindowObject& control) {
  // List boxes are tab stops even though they cannot be clicked. Invisible or disabled controls
  // are never tab stops.
  return control.visible && control.enabled && (IsClickable(control) || control.kind == ControlKind::ListBox);
}

bool ClickControl(Window dialog, int id) {
  System& sys = Sys();
  Window handle;
  {
    std::lock_guard lock(sys.mutex);
    WindowObject* control = ControlOf(sys, dialog, id);
    // Nothing is changed and no notification is sent for an unknown id, a disabled control or a
    // kind that cannot be clicked.
    if (!control || !control->enabled || !IsClickable(*control)) return false;
    if (control->kind == ControlKind::CheckBox) {
      // The check state flips to 1 only from 0; any nonzero state becomes 0.
      control->check = control->check ? 0 : 1;
    } else if (control->kind == ControlKind::RadioButton && (control->style & kAutoRadio)) {
      WindowObject& parent = *Find(sys, dialog);
      // Walks backward and then forward from the clicked button, unchecking every enabled radio
      // button until a different kind or a disabled one ends the run. Radio buttons without
      // kAutoRadio keep their state and only notify.
      for (int step : {-1, 1}) {
        for (WindowObject* other = NeighbourRadio(sys, parent, *control, step); other;
             other = NeighbourRadio(sys, parent, *other, step)) {
          other->check = 0;
        }
      }
      control->check = 1;
    }
    Find(sys, dialog)->focus = control->handle;
    handle = control->handle;
    Touch(sys);
  }
  // Sent after the lock is released, so the procedure can call back into the dialog.
  Notify(dialog, id, BN_CLICKED, handle);
  return true;
}

LResult HandleDialogKey(Window dialog, WParam key, LParam flags) {
  System& sys = Sys();
  // Zero means no click, so a control whose id is 0 cannot be clicked from the keyboard.
  int click = 0;
  std::uint32_t message = WM_NULL;
  WParam command = 0;
  Window listChanged = kNoWindow;
  int listId = 0;
  {
    std::lock_guard lock(sys.mutex);
    WindowObject* object = Find(sys, dialog);
    // A missing or disabled dialog returns 0. Any other key returns 1, even when it does nothing.
    if (!object || !object->enabled) return 0;
    WindowObject* focus = Find(sys, object->focus);
    bool shift = (flags & kKeyShift) != 0;
    if (key == VK_TAB) {
      MoveFocus(sys, *object, shift ? -1 : 1);
    } else if (focus && focus->kind == ControlKind::ListBox && (key == VK_UP || key == VK_DOWN || key == VK_SPACE)) {
      if (ListKey(*focus, key)) {
        listChanged = focus->handle;
        listId = focus->id;
      }
    } else if (key == VK_UP || key == VK_DOWN || key == VK_LEFT || key == VK_RIGHT) {
      int step = key == VK_DOWN || key == VK_RIGHT ? 1 : -1;
      // At either end of the group nothing happens and the focus stays. Landing on a button clicks
      // it, which also moves the focus there.
      if (focus && focus->kind == ControlKind::RadioButton) {
        // Arrows walk a radio group and choose the button they land on.
        if (WindowObject* next = NeighbourRadio(sys, *object, *focus, step)) click = next->id;
      } else {
        MoveFocus(sys, *object, step);
      }
    } else if (key == VK_SPACE) {
      if (focus && IsClickable(*focus)) click = focus->id;
    } else if (key == VK_RETURN) {
      // With no push button to press, Enter still sends IDOK as a click, with lParam 0 as the
      // control.
      WindowObject* button = EnterButton(sys, *object);
      if (button) {
        click = button->id;
      } else {
        message = WM_COMMAND;
        command = MakeCommand(IDOK, BN_CLICKED);
      }
    } else if (key == VK_ESCAPE) {
      // Escape sends IDCANCEL without looking for a Cancel button.
      message = WM_COMMAND;
      command = MakeCommand(IDCANCEL, BN_CLICKED);
    } else if (key == VK_F1) {
      message = WM_HELP;
    }
    Touch(sys);
  }
  // Sends happen in this order, all after the lock is released: the selection change, then the
  // click, then the command or help message.
  if (listChanged != kNoWindow) Notify(dialog, listId, LBN_SELCHANGE, listChanged);
  if (click != 0) ClickControl(dialog, click);
  if (message != WM_NULL) CallWindow(dialog, message, command, 0);
  return 1;
}

LResult HandleDialogChar(Window dialog, WParam character) {
  System& sys = Sys();
  // Only the low byte of the character is used, lowercased, so matching ignores case.
  int wanted = std::tolower(static_cast<int>(character & 0xFF));
  int click = 0;
  {
    std::lock_guard lock(sys.mutex);
    WindowObject* object = Find(sys, dialog);
    if (!object || !object->enabled) return 0;
    WindowObject* focus = Find(sys, object->focus);
    if (focus && focus->kind == ControlKind::ListBox) {
      // Type-ahead: the next item starting with the letter gets the caret.
      int count = static_cast<int>(focus->items.size());
      // The search starts after the caret and wraps, ending at the caret itself. With 5 items and
      // the caret at 3, it checks items 4, 0, 1, 2 and 3. It moves only the caret: the selection
      // and LBN_SELCHANGE are left alone, and an empty list is skipped.
      for (int i = 1; i <= count; ++i) {
        int at = (focus->caret + i) % count;
        const std::string& text = focus->items[at].text;
        if (!text.empty() && std::tolower(static_cast<unsigned char>(text[0])) == wanted) {
          focus->caret = at;
          break;
        }
      }
    } else {
      // Mnemonic: the control whose text marks the letter with '&'.
      for (Window child : object->children) {
        WindowObject* control = Find(sys, child);
        // Only the first '&' in the text counts. The first clickable child in template order whose
        // marked letter matches gets the click.
        size_t mark = control ? control->text.find('&') : std::string::npos;
        if (mark != std::string::npos && mark + 1 < control->text.size() && IsClickable(*control) &&
            std::tolower(static_cast<unsigned char>(control->text[mark + 1])) == wanted) {
          click = control->id;
          break;
        }
      }
    }
    Touch(sys);
  }
  if (click != 0) ClickControl(dialog, click);
  return 1;
}

}  // namespace platform::ui::detail
