// The terminal display's drawing: dialogs laid out on a grid of character
// cells. Pure functions of the windows' state, so they can be checked on an
// in-memory screen.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/window_state.h"

namespace platform::ui {

// The terminal's own colour (no colour escape).
constexpr std::uint32_t kTerminalColour = 0xFF000000;

struct Cell {
  char32_t ch = U' ';
  std::uint32_t fg = kTerminalColour;
  std::uint32_t bg = kTerminalColour;
  bool inverse = false;  // the focused control
};

class Screen {
 public:
  Screen(int columns, int rows);
  int columns() const { return columns_; }
  int rows() const { return rows_; }
  // Cells outside the screen are ignored (Put) or blank (At).
  const Cell& At(int x, int y) const;
  void Put(int x, int y, const Cell& cell);
  // Single-byte text (Latin-1), control characters shown as '?', cut at width.
  void Write(int x, int y, std::string_view text, int width, bool inverse);
  // A row as UTF-8 without trailing blanks; all rows joined by '\n'.
  std::string Line(int y) const;
  std::string Text() const;

 private:
  int columns_;
  int rows_;
  std::vector<Cell> cells_;
};

// Draws one dialog at its screen position (8 x 16 pixels per cell).
void DrawDialog(Screen& screen, const DialogInfo& dialog);
// Every visible dialog, bottom to top.
Screen RenderScreen(int columns, int rows);
// The whole screen as terminal output: positioned rows with colours.
std::string ToAnsi(const Screen& screen);

}  // namespace platform::ui
