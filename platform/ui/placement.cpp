/*
 * Decides where a dialog rectangle sits on a screen measured in pixels. IntoView shifts it back
 * inside the screen, IsCentred tests whether it is centred, and Centred moves it to the centre;
 * all three keep its width and height.
 */
#include "platform/ui/placement.h"

#include <algorithm>
#include <cstdlib>

#include "platform/ui/geometry.h"

namespace platform::ui::detail {

Rect IntoView(Rect rect, ScreenSize screen) {
  // E.g. a dialog spanning 100..900 on a 640-wide screen: dx = 260, left = max(0, -160) = 0,
  // giving 0..800.
  const int dx = std::max(0, rect.right - screen.width);
  const int dy = std::max(0, rect.bottom - screen.height);
  const int left = std::max(0, rect.left - dx);
  const int top = std::max(0, rect.top - dy);
  return Rect{left, top, left + rect.right - rect.left, top + rect.bottom - rect.top};
}

bool IsCentred(const Rect& rect, ScreenSize screen) {
  // Doubled coordinates keep the halves whole.
  return std::abs(rect.left + rect.right - screen.width) <= kCellWidth &&
         std::abs(rect.top + rect.bottom - screen.height) <= kCellHeight;
}

Rect Centred(const Rect& rect, ScreenSize screen) {
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  // A dialog larger than the screen gets a negative left or top here.
  const int left = (screen.width - width) / 2;
  const int top = (screen.height - height) / 2;
  return Rect{left, top, left + width, top + height};
}

}  // namespace platform::ui::detail
