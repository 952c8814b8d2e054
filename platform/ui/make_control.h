// Shorthand for building dialog templates as data.
#pragma once
#include <cstdint>

#include "platform/ui/resources.h"

inline platform::ui::ControlTemplate MakeControl(int id, platform::ui::ControlKind kind, const char* text,
                                                 int x, int y, int cx, int cy, std::uint32_t style = 0) {
  platform::ui::ControlTemplate control;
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
