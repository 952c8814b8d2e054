// Internal: the sizes that tie dialog units, pixels and terminal cells.
#pragma once

namespace platform::ui::detail {

// A character cell of the terminal, in pixels.
constexpr int kCellWidth = 8;
constexpr int kCellHeight = 16;
// A dialog unit is a quarter of a cell's width and an eighth of its height.
constexpr int kPixelsPerUnit = 2;
// The frame around a dialog's client area: one cell on every side (the
// caption sits in the top one).
constexpr int kFrameWidth = kCellWidth;
constexpr int kFrameHeight = kCellHeight;

}  // namespace platform::ui::detail
