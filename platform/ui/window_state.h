// Observing windows: a copy of every dialog's state, for tests, the
// operator and the terminal display.
#pragma once
#include <string>
#include <vector>

#include "platform/ui/resources.h"
#include "platform/ui/types.h"

namespace platform::ui {

struct ListItemInfo {
  std::string text;
  bool selected = false;
};

struct ControlInfo {
  Window handle = kNoWindow;
  int id = 0;
  ControlKind kind = ControlKind::StaticText;
  std::uint32_t style = 0;
  std::string text;
  Rect rect;  // pixels within the dialog's client area
  bool visible = true;
  bool enabled = true;
  bool focused = false;
  int check = 0;
  int position = 0, rangeMin = 0, rangeMax = 100;
  std::vector<ListItemInfo> items;
  int caret = 0;
  Bitmap image;
  Bitmap canvas;
};

struct DialogInfo {
  Window handle = kNoWindow;
  std::string module;
  int templateId = 0;
  std::string caption;
  Rect rect;  // screen pixels, frame included
  bool visible = false;
  bool enabled = true;
  bool modal = false;
  std::vector<ControlInfo> controls;  // in template order
};

bool ReadDialogState(Window dialog, DialogInfo* info);
// Every dialog, bottom to top.
std::vector<DialogInfo> ListDialogs();

}  // namespace platform::ui
