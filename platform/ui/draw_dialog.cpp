// Lays a dialog and its controls out on character cells: 8 x 16 pixels per
// cell, so 4 x 8 dialog units.
#include <algorithm>

#include "platform/ui/geometry.h"
#include "platform/ui/screen.h"

namespace platform::ui {
namespace {

using detail::kCellHeight;
using detail::kCellWidth;

struct Box {
  // Position and size are in character cells, not pixels.
  int x = 0, y = 0, width = 0, height = 0;
};

Cell Glyph(char32_t ch, bool inverse = false) {
  Cell cell;
  cell.ch = ch;
  cell.inverse = inverse;
  return cell;
}

// "&Save" shows as "Save"; "&&" is a literal '&'.
std::string WithoutMnemonic(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // An '&' followed by another character is dropped and that character is kept, so "&&" gives
    // "&". A trailing '&' is kept as it is.
    if (text[i] == '&' && i + 1 < text.size()) ++i;
    out += text[i];
  }
  return out;
}

void Frame(Screen& screen, const Box& box, const std::string& title) {
  // Anything smaller than 2 by 2 has no room for the corners and draws nothing.
  if (box.width < 2 || box.height < 2) return;
  int right = box.x + box.width - 1;
  int bottom = box.y + box.height - 1;
  for (int x = box.x + 1; x < right; ++x) {
    screen.Put(x, box.y, Glyph(U'─'));
    screen.Put(x, bottom, Glyph(U'─'));
  }
  for (int y = box.y + 1; y < bottom; ++y) {
    screen.Put(box.x, y, Glyph(U'│'));
    screen.Put(right, y, Glyph(U'│'));
  }
  screen.Put(box.x, box.y, Glyph(U'┌'));
  screen.Put(right, box.y, Glyph(U'┐'));
  screen.Put(box.x, bottom, Glyph(U'└'));
  screen.Put(right, bottom, Glyph(U'┘'));
  // The title is padded with a space on each side and clipped to width - 4, so it stays between
  // the corners.
  if (!title.empty() && box.width > 4) screen.Write(box.x + 2, box.y, " " + title + " ", box.width - 4, false);
}

// Greedy word wrap; words longer than the width are cut.
std::vector<std::string> Wrap(const std::string& text, int width) {
  std::vector<std::string> lines;
  // A width of zero or less gives no lines at all.
  if (width <= 0) return lines;
  size_t start = 0;
  // Uses <= so that text ending in '\n' still yields a final empty line. Each empty paragraph
  // pushes exactly one empty line.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    std::string paragraph = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    std::string line;
    size_t at = 0;
    while (at < paragraph.size()) {
      size_t space = paragraph.find(' ', at);
      std::string word = paragraph.substr(at, space == std::string::npos ? std::string::npos : space - at);
      at = space == std::string::npos ? paragraph.size() : space + 1;
      std::string joined = line.empty() ? word : line + " " + word;
      if (static_cast<int>(joined.size()) <= width) {
        line = joined;
        continue;
      }
      if (!line.empty()) lines.push_back(line);
      // With width 4, the word "abcdefghij" pushes "abcd" and "efgh", and "ij" starts the next
      // line.
      while (static_cast<int>(word.size()) > width) {
        lines.push_back(word.substr(0, width));
        word.erase(0, width);
      }
      line = word;
    }
    lines.push_back(line);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

void DrawStatic(Screen& screen, const Box& box, const ControlInfo& control) {
  std::vector<std::string> lines = Wrap(WithoutMnemonic(control.text), box.width);
  int count = std::min(static_cast<int>(lines.size()), box.height);
  // Centres the lines that are kept. With box height 5 and 2 lines, the text starts one row down.
  int top = (control.style & kCentreVertical) ? box.y + (box.height - count) / 2 : box.y;
  for (int i = 0; i < count; ++i) {
    int length = static_cast<int>(lines[i].size());
    // A wrapped line is never wider than the box. With width 10, "OK" starts 4 cells in.
    int left = (control.style & kCentre) ? box.x + (box.width - length) / 2 : box.x;
    screen.Write(left, top + i, lines[i], box.width, false);
  }
}

void DrawButton(Screen& screen, const Box& box, const ControlInfo& control) {
  std::string label = WithoutMnemonic(control.text);
  switch (control.kind) {
    case ControlKind::CheckBox:
      label = (control.check ? "[x] " : "[ ] ") + label;
      break;
    case ControlKind::RadioButton:
      label = (control.check ? "(*) " : "( ) ") + label;
      break;
    default:
      label = "[ " + label + " ]";
      break;
  }
  int length = std::min(static_cast<int>(label.size()), box.width);
  // Push buttons are centred, and check boxes and radio buttons are left-aligned. A focused button
  // is drawn inverse.
  int left = control.kind == ControlKind::PushButton ? box.x + (box.width - length) / 2 : box.x;
  screen.Write(left, box.y, label, box.width, control.focused);
}

void DrawProgress(Screen& screen, const Box& box, const ControlInfo& control) {
  int span = std::max(1, control.rangeMax - control.rangeMin);
  // The span is at least 1, so an empty range does not divide by zero. For range 0..100, position
  // 50 and width 20, 10 cells are filled.
  int done = static_cast<int>(static_cast<long long>(control.position - control.rangeMin) * box.width / span);
  for (int x = 0; x < box.width; ++x) screen.Put(box.x + x, box.y, Glyph(x < done ? U'█' : U'░'));
}

void DrawList(Screen& screen, const Box& box, const ControlInfo& control) {
  int count = static_cast<int>(control.items.size());
  // Keep the caret in view.
  int top = std::clamp(control.caret - box.height + 1, 0, std::max(0, count - box.height));
  bool scrolls = count > box.height;
  // When the list scrolls, the last column is kept for the arrows.
  int textWidth = scrolls ? box.width - 1 : box.width;
  for (int row = 0; row < box.height && top + row < count; ++row) {
    const ListItemInfo& item = control.items[top + row];
    std::string line = (item.selected ? "[x] " : "[ ] ") + item.text;
    line.resize(std::max(0, textWidth), ' ');
    screen.Write(box.x, box.y + row, line, textWidth, control.focused && top + row == control.caret);
  }
  if (scrolls) {
    if (top > 0) screen.Put(box.x + box.width - 1, box.y, Glyph(U'▲'));
    if (top + box.height < count) screen.Put(box.x + box.width - 1, box.y + box.height - 1, Glyph(U'▼'));
  }
}

// Two pixels per cell with the upper half block: top pixel in the
// foreground colour, bottom pixel in the background colour.
void DrawImage(Screen& screen, const Box& box, const ControlInfo& control) {
  // A drawn canvas takes precedence over the loaded image. A pixel count that does not match width
  // times height skips drawing.
  const Bitmap& image = control.canvas ? control.canvas : control.image;
  if (!image || image->width <= 0 || image->height <= 0 ||
      image->pixels.size() != static_cast<size_t>(image->width) * static_cast<size_t>(image->height)) {
    return;
  }
  auto pixel = [&](int x, int y) {
    // Nearest sampling. Each cell row covers two source rows, so an image 10 pixels high in a box
    // 5 cells high maps rows 0 to 9 one to one.
    int sx = static_cast<int>(static_cast<long long>(x) * image->width / box.width);
    int sy = static_cast<int>(static_cast<long long>(y) * image->height / (2 * box.height));
    return image->pixels[static_cast<size_t>(sy) * image->width + sx];
  };
  for (int y = 0; y < box.height; ++y) {
    for (int x = 0; x < box.width; ++x) {
      Cell cell = Glyph(U'▀');
      cell.fg = pixel(x, 2 * y);
      cell.bg = pixel(x, 2 * y + 1);
      screen.Put(box.x + x, box.y + y, cell);
    }
  }
}

void DrawControl(Screen& screen, const Box& client, const ControlInfo& control) {
  Box box;
  // Pixel edges are divided by the cell size and truncated, and the right and bottom edges are
  // clipped to the client area. Width and height stay at least 1.
  box.x = client.x + control.rect.left / kCellWidth;
  box.y = client.y + control.rect.top / kCellHeight;
  int right = std::min(client.x + control.rect.right / kCellWidth, client.x + client.width);
  int bottom = std::min(client.y + control.rect.bottom / kCellHeight, client.y + client.height);
  box.width = std::max(1, right - box.x);
  box.height = std::max(1, bottom - box.y);
  // A control that starts outside the client area is not drawn.
  if (box.x >= client.x + client.width || box.y >= client.y + client.height) return;
  switch (control.kind) {
    case ControlKind::StaticText:
      DrawStatic(screen, box, control);
      break;
    case ControlKind::PushButton:
    case ControlKind::CheckBox:
    case ControlKind::RadioButton:
      DrawButton(screen, box, control);
      break;
    case ControlKind::GroupBox:
      Frame(screen, box, WithoutMnemonic(control.text));
      break;
    case ControlKind::ProgressBar:
      DrawProgress(screen, box, control);
      break;
    case ControlKind::ListBox:
      DrawList(screen, box, control);
      break;
    case ControlKind::StaticBitmap:
    case ControlKind::Picture:
      DrawImage(screen, box, control);
      break;
  }
}

}  // namespace

void DrawDialog(Screen& screen, const DialogInfo& dialog) {
  Box frame;
  frame.x = dialog.rect.left / kCellWidth;
  frame.y = dialog.rect.top / kCellHeight;
  // The size is truncated to whole cells, and the client area sits one cell inside the frame.
  frame.width = (dialog.rect.right - dialog.rect.left) / kCellWidth;
  frame.height = (dialog.rect.bottom - dialog.rect.top) / kCellHeight;
  for (int y = frame.y; y < frame.y + frame.height; ++y) {
    // The whole frame is cleared with spaces first, so the dialog hides whatever was drawn under
    // it.
    for (int x = frame.x; x < frame.x + frame.width; ++x) screen.Put(x, y, Glyph(U' '));
  }
  Frame(screen, frame, dialog.caption);
  Box client{frame.x + 1, frame.y + 1, frame.width - 2, frame.height - 2};
  if (client.width <= 0 || client.height <= 0) return;
  for (const ControlInfo& control : dialog.controls) {
    if (control.visible) DrawControl(screen, client, control);
  }
}

}  // namespace platform::ui
