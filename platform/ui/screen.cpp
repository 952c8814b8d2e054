#include "platform/ui/screen.h"

#include <algorithm>

namespace platform::ui {
namespace {

void AppendUtf8(std::string& out, char32_t ch) {
  if (ch < 0x80) {
    out += static_cast<char>(ch);
  } else if (ch < 0x800) {
    out += static_cast<char>(0xC0 | (ch >> 6));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (ch >> 12));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  }
}

void AppendColour(std::string& out, int layer, std::uint32_t colour) {
  if (colour == kTerminalColour) {
    out += layer == 38 ? "\x1b[39m" : "\x1b[49m";
    return;
  }
  out += "\x1b[" + std::to_string(layer) + ";2;" + std::to_string((colour >> 16) & 0xFF) + ";" +
         std::to_string((colour >> 8) & 0xFF) + ";" + std::to_string(colour & 0xFF) + "m";
}

}  // namespace

Screen::Screen(int columns, int rows)
    : columns_(std::max(0, columns)),
      rows_(std::max(0, rows)),
      cells_(static_cast<size_t>(columns_) * static_cast<size_t>(rows_)) {}

const Cell& Screen::At(int x, int y) const {
  static const Cell kBlank;
  if (x < 0 || y < 0 || x >= columns_ || y >= rows_) return kBlank;
  return cells_[static_cast<size_t>(y) * columns_ + x];
}

void Screen::Put(int x, int y, const Cell& cell) {
  if (x < 0 || y < 0 || x >= columns_ || y >= rows_) return;
  cells_[static_cast<size_t>(y) * columns_ + x] = cell;
}

void Screen::Write(int x, int y, std::string_view text, int width, bool inverse) {
  int count = std::min(static_cast<int>(text.size()), std::max(0, width));
  for (int i = 0; i < count; ++i) {
    auto byte = static_cast<unsigned char>(text[i]);
    char32_t ch = byte == '\t' ? U' ' : (byte < 0x20 || (byte >= 0x7F && byte < 0xA0)) ? U'?' : char32_t{byte};
    Cell cell;
    cell.ch = ch;
    cell.inverse = inverse;
    Put(x + i, y, cell);
  }
}

std::string Screen::Line(int y) const {
  std::string line;
  for (int x = 0; x < columns_; ++x) AppendUtf8(line, At(x, y).ch);
  line.erase(line.find_last_not_of(' ') + 1);
  return line;
}

std::string Screen::Text() const {
  std::string text;
  for (int y = 0; y < rows_; ++y) {
    if (y > 0) text += '\n';
    text += Line(y);
  }
  return text;
}

Screen RenderScreen(int columns, int rows) {
  Screen screen(columns, rows);
  for (const DialogInfo& dialog : ListDialogs()) {
    if (dialog.visible) DrawDialog(screen, dialog);
  }
  return screen;
}

std::string ToAnsi(const Screen& screen) {
  std::string out = "\x1b[0m";
  for (int y = 0; y < screen.rows(); ++y) {
    out += "\x1b[" + std::to_string(y + 1) + ";1H";
    Cell previous;
    bool first = true;
    for (int x = 0; x < screen.columns(); ++x) {
      const Cell& cell = screen.At(x, y);
      if (first || cell.fg != previous.fg) AppendColour(out, 38, cell.fg);
      if (first || cell.bg != previous.bg) AppendColour(out, 48, cell.bg);
      if (first || cell.inverse != previous.inverse) out += cell.inverse ? "\x1b[7m" : "\x1b[27m";
      AppendUtf8(out, cell.ch);
      previous = cell;
      first = false;
    }
  }
  out += "\x1b[0m";
  return out;
}

}  // namespace platform::ui
