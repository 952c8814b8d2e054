// Shorthand for building dialog templates as data.
#pragma once
#include <cstdint>

#include "platform/ui/resources.h"

namespace platform::ui {

// Fills the listed fields of a ControlTemplate in one call so control tables read as data. Style
// defaults to 0; other fields keep their defaults.
inline ControlTemplate MakeControl(int id, ControlKind kind, const char* text, int x, int y, int cx, int cy,
                                   std::uint32_t style = 0) {
  ControlTemplate control;
  control.id = id;
  control.kind = kind;
  control.text = text;
  control.x = x;
  control.y = y;
  control.cx = cx;
  control.cy = cy;
  control.style = style;
  return control;
}

}  // namespace platform::ui
