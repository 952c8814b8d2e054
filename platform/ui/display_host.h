// Internal: the display the windows are shown on.
#pragma once

namespace platform::ui::detail {

// Chooses and starts the display on first use (before the first window).
void EnsureDisplay();

// Screen size in pixels (8 x 16 per character cell).
struct ScreenSize {
  int width = 0;
  int height = 0;
};
ScreenSize CurrentScreenSize();

}  // namespace platform::ui::detail
