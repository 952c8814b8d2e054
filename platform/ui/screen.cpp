/*
 * Renders dialogs onto an in-memory grid of cells and turns that grid into terminal output. Screen
 * stores the cells and clips every access. DrawVisibleDialogs moves a copy of each visible dialog
 * into view before drawing it. ToAnsi then emits each row with colour and inverse escapes, and
 * encodes every character for the terminal's character set as chosen from NO_COLOR and the locale
 * variables.
 */
#include "platform/ui/screen.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "platform/code_page.h"
#include "platform/ui/geometry.h"
#include "platform/ui/placement.h"

namespace platform::ui {
namespace {

// Encodes code points below 0x10000 in one to three bytes, e.g. U+2500 → E2 94 80.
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

// Line drawing and marks for a terminal without them.
char AsciiFallback(char32_t ch) {
  switch (ch) {
    case U'─': return '-';
    case U'│': return '|';
    case U'┌': case U'┐': case U'└': case U'┘': return '+';
    case U'▲': return '^';
    case U'▼': return 'v';
    case U'█': return '#';
    case U'░': return '.';
    case U'▀': return ' ';
    default: return '?';
  }
}

// ASCII always passes through unchanged. In code-page mode, characters the code page lacks, which
// come back as '?', fall back to the ASCII substitutes, and Ascii mode uses those substitutes
// directly.
void AppendCharacter(std::string& out, char32_t ch, TerminalCharset charset) {
  if (ch < 0x80 || charset == TerminalCharset::Utf8) {
    AppendUtf8(out, ch);
    return;
  }
  const char byte = charset == TerminalCharset::CodePage ? platform::CodePageByte(ch) : '?';
  out += byte != '?' ? byte : AsciiFallback(ch);
}

// Normalises the locale before reading its codeset, e.g. "de_DE.ISO-8859-15@euro" →
// "dede.iso885915@euro" → "iso885915" → CodePage. A locale without a dot, such as "C", counts as
// UTF-8.
TerminalCharset CharsetOfLocale(std::string locale) {
  for (char& c : locale) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::erase(locale, '-');
  std::erase(locale, '_');
  const size_t dot = locale.find('.');
  if (dot == std::string::npos) return TerminalCharset::Utf8;
  // Without an '@' the length wraps to a huge value, and substr then takes everything to the end.
  const std::string codeset = locale.substr(dot + 1, locale.find('@', dot) - dot - 1);
  if (codeset == "utf8") return TerminalCharset::Utf8;
  if (codeset == "iso88591" || codeset == "iso885915" || codeset == "cp1252" || codeset == "latin1")
    return TerminalCharset::CodePage;
  return TerminalCharset::Ascii;
}

// Layer 38 is the foreground and 48 the background. The terminal's own colour resets that layer;
// any other colour is sent as 24-bit, e.g. 0xF0F0F0 on 48 → ESC[48;2;240;240;240m.
void AppendColour(std::string& out, int layer, std::uint32_t colour) {
  if (colour == kTerminalColour) {
    out += layer == 38 ? "\x1b[39m" : "\x1b[49m";
    return;
  }
  out += "\x1b[" + std::to_string(layer) + ";2;" + std::to_string((colour >> 16) & 0xFF) + ";" +
         std::to_string((colour >> 8) & 0xFF) + ";" + std::to_string(colour & 0xFF) + "m";
}

}  // namespace

// Negative sizes clamp to 0, giving an empty screen on which At is always blank and Put does
// nothing.
Screen::Screen(int columns, int rows)
    : columns_(std::max(0, columns)),
      rows_(std::max(0, rows)),
      cells_(static_cast<size_t>(columns_) * static_cast<size_t>(rows_)) {}

const Cell& Screen::At(int x, int y) const {
  // One shared blank cell is returned by reference for every position off the screen.
  static const Cell kBlank;
  if (x < 0 || y < 0 || x >= columns_ || y >= rows_) return kBlank;
  return cells_[static_cast<size_t>(y) * columns_ + x];
}

void Screen::Put(int x, int y, const Cell& cell) {
  if (x < 0 || y < 0 || x >= columns_ || y >= rows_) return;
  cells_[static_cast<size_t>(y) * columns_ + x] = cell;
}

void Screen::Write(int x, int y, std::string_view text, int width, bool inverse) {
  // A negative width writes nothing.
  int count = std::min(static_cast<int>(text.size()), std::max(0, width));
  for (int i = 0; i < count; ++i) {
    auto byte = static_cast<unsigned char>(text[i]);
    const char32_t mapped = platform::CodePageCharacter(byte);
    // A tab becomes a space; other control bytes, DEL and bytes the code page leaves undefined
    // (U+FFFD) show as '?'.
    char32_t ch = byte == '\t' ? U' ' : (byte < 0x20 || byte == 0x7F || mapped == 0xFFFD) ? U'?' : mapped;
    // Each written cell is fresh, so colours already on the screen at that spot are reset to the
    // terminal's own.
    Cell cell;
    cell.ch = ch;
    cell.inverse = inverse;
    Put(x + i, y, cell);
  }
}

std::string Screen::Line(int y) const {
  std::string line;
  for (int x = 0; x < columns_; ++x) AppendUtf8(line, At(x, y).ch);
  // find_last_not_of gives npos on an all-blank row, and npos + 1 wraps to 0, so such a row
  // becomes empty.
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

void DrawVisibleDialogs(Screen& screen, const std::vector<DialogInfo>& dialogs) {
  // The cell grid is converted to pixels for IntoView, e.g. 80 x 25 cells → 640 x 400.
  const detail::ScreenSize size{screen.columns() * detail::kCellWidth, screen.rows() * detail::kCellHeight};
  for (const DialogInfo& dialog : dialogs) {
    if (!dialog.visible) continue;
    // Only the drawn copy is moved; the dialog's own rectangle is left as it is.
    DialogInfo shown = dialog;
    shown.rect = detail::IntoView(dialog.rect, size);
    DrawDialog(screen, shown);
  }
}

Screen RenderScreen(int columns, int rows) {
  Screen screen(columns, rows);
  DrawVisibleDialogs(screen, ListDialogs());
  return screen;
}

TerminalStyle TerminalStyleFromEnvironment() {
  TerminalStyle style;
  const char* noColour = std::getenv("NO_COLOR");
  // An empty NO_COLOR keeps colour on; only a non-empty value turns it off.
  style.colour = noColour == nullptr || *noColour == '\0';
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* locale = std::getenv(name);
    // The first of these that is set and non-empty decides alone; later ones are not consulted.
    if (locale != nullptr && *locale != '\0') {
      style.charset = CharsetOfLocale(locale);
      break;
    }
  }
  return style;
}

std::string ToAnsi(const Screen& screen, const TerminalStyle& style) {
  std::string out = "\x1b[0m";
  for (int y = 0; y < screen.rows(); ++y) {
    out += "\x1b[" + std::to_string(y + 1) + ";1H";
    // `previous` and `first` restart on each row, so every row begins with full colour and inverse
    // escapes after the cursor move.
    Cell previous;
    bool first = true;
    for (int x = 0; x < screen.columns(); ++x) {
      const Cell& cell = screen.At(x, y);
      if (style.colour && (first || cell.fg != previous.fg)) AppendColour(out, 38, cell.fg);
      if (style.colour && (first || cell.bg != previous.bg)) AppendColour(out, 48, cell.bg);
      if (first || cell.inverse != previous.inverse) out += cell.inverse ? "\x1b[7m" : "\x1b[27m";
      // Without colours an image's half blocks would only be noise.
      AppendCharacter(out, !style.colour && cell.ch == U'▀' ? U' ' : cell.ch, style.charset);
      previous = cell;
      first = false;
    }
  }
  out += "\x1b[0m";
  return out;
}

}  // namespace platform::ui
