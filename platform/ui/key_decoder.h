// Turns the bytes a terminal sends for keys into key codes.
#pragma once
#include <string_view>
#include <vector>

#include "platform/ui/types.h"

namespace platform::ui {

struct KeyPress {
  WParam key = 0;  // VK_* or the capital letter / digit
  bool shift = false;
};

// A lone ESC (at the end of the input or before another ESC) is the Escape
// key; unknown escape sequences and other bytes are skipped.
std::vector<KeyPress> DecodeKeys(std::string_view bytes);

}  // namespace platform::ui
