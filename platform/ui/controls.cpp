/*
 * Control operations over the shared window table. Each call holds the system mutex for its whole
 * lookup and change, finds the object through the detail helpers, checks that it is a child
 * control of the expected kind, and reads or edits its fields. Calls that change state call
 * detail::Touch afterwards; reads do not. A window that fails the checks gives false, -1, LB_ERR,
 * BST_UNCHECKED or null instead.
 */
#include "platform/ui/controls.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/ui/state.h"

namespace platform::ui {
namespace {

using detail::Sys;
using detail::System;
using detail::WindowObject;

// With the mutex held: the control if it is of the kind, else null.
WindowObject* ControlOfKind(System& sys, Window window, ControlKind kind) {
  WindowObject* object = detail::Find(sys, window);
  // Requiring a parent keeps top-level windows out, so a dialog never passes as one of its own
  // controls.
  return object && object->parent != kNoWindow && object->kind == kind ? object : nullptr;
}

// Only check boxes and radio buttons hold a check state; any other control is refused when set and
// reads as unchecked.
bool IsButton(const WindowObject* control) {
  return control && (control->kind == ControlKind::CheckBox || control->kind == ControlKind::RadioButton);
}

// Both ends are checked: with 3 items, 0 to 2 pass while -1 and 3 fail.
bool ValidIndex(const WindowObject& list, int index) {
  return index >= 0 && index < static_cast<int>(list.items.size());
}

}  // namespace

bool CheckDlgButton(Window dialog, int id, int check) {
  System& sys = Sys();
  std::lock_guard lock(sys.mutex);
  WindowObject* button = detail::ControlOf(sys, dialog, id);
  if (!IsButton(button)) return false;
  // Any value but BST_CHECKED, for example 2, is stored as unchecked, so the state stays 0 or 1.
  button->check = check == BST_CHECKED ? BST_CHECKED : BST_UNCHECKED;
  detail::Touch(sys);
  return true;
}

int IsDlgButtonChecked(Window dialog, int id) {
  System& sys = Sys();
  std::lock_guard lock(sys.mutex);
  WindowObject* button = detail::ControlOf(sys, dialog, id);
  return IsButton(button) ? button->check : BST_UNCHECKED;
}

bool CheckRadioButton(Window dialog, int first, int last, int check) {
  System& sys = Sys();
  std::lock_guard lock(sys.mutex);
  WindowObject* parent = detail::Find(sys, dialog);
  // A check outside the range is refused before anything changes: with first 10 and last 12, check
  // 13 returns false.
  if (!parent || check < first || check > last) return false;
  for (Window child : parent->children) {
    WindowObject* control = detail::Find(sys, child);
    // Only direct children are scanned, and controls of other kinds with ids in the range are left
    // alone.
    if (control->kind == ControlKind::RadioButton && control->id >= first && control->id <= last) {
      control->check = control->id == check ? BST_CHECKED : BST_UNCHECKED;
    }
  }
  detail::Touch(sys);
  return true;
}

int SetProgressPosition(Window bar, int position) {
  System& sys = Sys();
  std::lock_guard lock(sys.mutex);
  WindowObject* control = ControlOfKind(sys, bar, ControlKind::ProgressBar);
  if (!control) return -1;
  int previous = control->position;
  // The new position is held between rangeMin and rangeMax, which clamp needs in that order: with
  // a range of 0 to 100, 150 is stored as 100 and the old position is returned.
  control->position = std::clamp(position, control->rangeMin, control->rangeMax);
  detail::Touch(sys);
  return previous;
}

int GetProgressPosition(Window bar) {
  System& sys = Sys();
  std::lock_guard lock(sys.mutex);
  WindowObject* control = ControlOfKind(sys, bar, ControlKind::ProgressBar);
  return control ? control->position : -1;
}

int ListBoxAddString(Window list, const std::string& text) {
  System& sys = Sys();
  std::lock_guard lock(sys.mutex);
  WindowObject* control = ControlOfKind(sys, list, ControlKind::ListBox);
  if (!control) return LB_ERR;
  auto& items = control->items;
  auto at = items.end();
  if (control->style & kSorted) {
    // Case-insensitive order, as list boxes sort; equal names keep their order.
    at = std::upper_bound(items.begin(), items.end(), text, [](const std::string& a, const detail::ListItem& b) {
      return std::lexicographical_compare(a.begin(), a.end(), b.text.begin(), b.text.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
      });
    });
  }
  // The index is taken before the insert, because inserting invalidates the iterator. Sorted
  // example: with "apple" and "Banana", adding "banana" lands at index 2, after the equal item.
  int index = static_cast<int>(at - items.begin());
  items.insert(at, detail::ListItem{text, false});
  detail::Touch(sys);
  return index;
}

int ListBoxGetCount(Window list) {
  System& sys = Sys();
  std::lock_guard lock(sys.mutex);
  WindowObject* control = ControlOfKind(sys, list, ControlKind::ListBox);
  return control ? static_cast<int>(control->items.size()) : LB_ERR;
}

int ListBoxGetTextLength(Window list, int index) {
  System& sys = Sys();
  std::lock_guard lock(sys.mutex);
  WindowObject* control = ControlOfKind(sys, list, ControlKind::ListBox);
  if (!control || !ValidIndex(*control, index)) return LB_ERR;
  return static_cast<int>(control->items[index].text.size());
}

int ListBoxGetText(Window list, int index, char* buffer, int capacity) {
  // The buffer is emptied first, so every later failure leaves an empty string in it.
  if (!buffer || capacity < 1) return LB_ERR;
  buffer[0] = '\0';
  System& sys = Sys();
  std::lock_guard lock(sys.mutex);
  WindowObject* control = ControlOfKind(sys, list, ControlKind::ListBox);
  if (!control || !ValidIndex(*control, index)) return LB_ERR;
  const std::string& text = control->items[index].text;
  // One byte is kept for the terminator: with capacity 4, "hello" comes back as "hel" and 3.
  size_t count = std::min(text.size(), static_cast<size_t>(capacity - 1));
  std::memcpy(buffer, text.data(), count);
  buffer[count] = '\0';
  return static_cast<int>(count);
}

int ListBoxGetSel(Window list, int index) {
  System& sys = Sys();
  std::lock_guard lock(sys.mutex);
  WindowObject* control = ControlOfKind(sys, list, ControlKind::ListBox);
  if (!control || !ValidIndex(*control, index)) return LB_ERR;
  return control->items[index].selected ? 1 : 0;
}

int ListBoxSetSel(Window list, bool select, int index) {
  System& sys = Sys();
  std::lock_guard lock(sys.mutex);
  WindowObject* control = ControlOfKind(sys, list, ControlKind::ListBox);
  if (!control || (index != -1 && !ValidIndex(*control, index))) return LB_ERR;
  bool multiple = (control->style & kExtendedSelection) != 0;
  for (int i = 0; i < static_cast<int>(control->items.size()); ++i) {
    bool chosen = index == -1 || i == index;
    if (chosen) {
      // In a single-selection list, index -1 clears every item even when select is true, since
      // only a named item may be the one selected.
      control->items[i].selected = select && (multiple || index != -1);
    } else if (select && !multiple) {
      control->items[i].selected = false;
    }
  }
  // The caret moves only when one item is named.
  if (index != -1) control->caret = index;
  detail::Touch(sys);
  return 0;
}

int ListBoxGetCaretIndex(Window list) {
  System& sys = Sys();
  std::lock_guard lock(sys.mutex);
  WindowObject* control = ControlOfKind(sys, list, ControlKind::ListBox);
  return control ? control->caret : LB_ERR;
}

namespace {

bool ShowsImage(const WindowObject* control) {
  return control && control->parent != kNoWindow &&
         (control->kind == ControlKind::StaticBitmap || control->kind == ControlKind::Picture);
}

}  // namespace

Bitmap SetControlImage(Window window, Bitmap image) {
  System& sys = Sys();
  std::lock_guard lock(sys.mutex);
  WindowObject* control = detail::Find(sys, window);
  if (!ShowsImage(control)) return nullptr;
  // The old image is moved out before the new one goes in, so the caller gets back exactly what
  // the control held.
  Bitmap previous = std::move(control->image);
  control->image = std::move(image);
  detail::Touch(sys);
  return previous;
}

Bitmap GetControlImage(Window window) {
  System& sys = Sys();
  std::lock_guard lock(sys.mutex);
  WindowObject* control = detail::Find(sys, window);
  return ShowsImage(control) ? control->image : nullptr;
}

bool StretchDrawBitmap(Window window, const Bitmap& source) {
  // The source is checked before the lock is taken: a 4 by 3 source needs exactly 12 pixels.
  if (!source || source->width <= 0 || source->height <= 0 ||
      source->pixels.size() != static_cast<size_t>(source->width) * static_cast<size_t>(source->height)) {
    return false;
  }
  System& sys = Sys();
  std::lock_guard lock(sys.mutex);
  WindowObject* control = detail::Find(sys, window);
  if (!control || control->parent == kNoWindow) return false;
  auto canvas = std::make_shared<Image>();
  // A negative rectangle gives a size of 0; the loops then never run, so neither division below
  // divides by zero.
  canvas->width = std::max(0, control->rect.right - control->rect.left);
  canvas->height = std::max(0, control->rect.bottom - control->rect.top);
  canvas->pixels.resize(static_cast<size_t>(canvas->width) * static_cast<size_t>(canvas->height));
  // Nearest source pixel for every target pixel.
  for (int y = 0; y < canvas->height; ++y) {
    int sy = static_cast<int>(static_cast<long long>(y) * source->height / canvas->height);
    for (int x = 0; x < canvas->width; ++x) {
      // The product is widened to avoid overflow. A source 4 wide on a canvas 10 wide gives sx
      // 0,0,0,1,1,2,2,2,3,3, never reaching the source width.
      int sx = static_cast<int>(static_cast<long long>(x) * source->width / canvas->width);
      canvas->pixels[static_cast<size_t>(y) * canvas->width + x] =
          source->pixels[static_cast<size_t>(sy) * source->width + sx];
    }
  }
  // A new image replaces the canvas, so an image returned earlier by GetControlCanvas is not
  // changed by this call.
  control->canvas = std::move(canvas);
  detail::Touch(sys);
  return true;
}

Bitmap GetControlCanvas(Window window) {
  System& sys = Sys();
  std::lock_guard lock(sys.mutex);
  WindowObject* control = detail::Find(sys, window);
  return control && control->parent != kNoWindow ? control->canvas : nullptr;
}

}  // namespace platform::ui
