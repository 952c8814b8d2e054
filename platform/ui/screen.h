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
  // Text in the system's single-byte code page, control characters and
  // undefined bytes shown as '?', cut at width.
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
// Draws the visible dialogs, bottom to top, each moved into view where the
// screen is too small for its position.
void DrawVisibleDialogs(Screen& screen, const std::vector<DialogInfo>& dialogs);
// Every visible dialog, as DrawVisibleDialogs shows them.
Screen RenderScreen(int columns, int rows);
// What the terminal can show: colours (not when NO_COLOR is set), and its
// character set, from the locale.
enum class TerminalCharset {
  Utf8,
  CodePage,  // a single-byte Latin set (ISO 8859-1/-15, CP1252): the code page's bytes
  Ascii,     // anything else named: box lines as - | +, other characters as '?'
};
struct TerminalStyle {
  bool colour = true;
  TerminalCharset charset = TerminalCharset::Utf8;
};
// The style the environment asks for: NO_COLOR, and the character set the
// first of LC_ALL, LC_CTYPE and LANG that is set names. UTF-8 when none names
// one (C and POSIX included: the terminal is then taken to be UTF-8).
TerminalStyle TerminalStyleFromEnvironment();

// The whole screen as terminal output: positioned rows with colours.
std::string ToAnsi(const Screen& screen, const TerminalStyle& style = {});

}  // namespace platform::ui
