/*
 * Builds the four 20-by-12 action pictures from character art. Colour maps each character to an
 * RGB value, and Draw turns a picture, row by row, into an Image. CVRegistrationBitmaps numbers
 * the results from kFirstActionBitmap in the same order as the dialogs' radio buttons. A
 * compile-time check ensures every row is exactly kWidth characters, so Draw's fixed-width reads
 * stay within each row.
 */
#include "resources/cvregistration_bitmaps.h"

#include <array>
#include <cstdint>
#include <memory>

#include "resources/cvregistration_resources.h"

namespace {

using platform::ui::Rgb;

// The picture controls in the dialogs are 20 by 16 units, so these images are drawn at the
// controls' width.
constexpr int kWidth = 20;
constexpr int kHeight = 12;
using Picture = std::array<const char*, kHeight>;

// A desktop monitor on the left (D), a handheld on the right (H), and between
// them what happens to the data (a arrows, x a red cross).
constexpr Picture kSynchronize = {
    "                    ",
    "DDDDDD        HHHH  ",
    "DwwwwD    a   HggH  ",
    "DwwwwD   aaaaaHggH  ",
    "DwwwwD    a   HggH  ",
    "DDDDDD        HggH  ",
    "  DD     a    HHHH  ",
    " DDDD   aaaaa HHHH  ",
    "         a    HHHH  ",
    "              HHHH  ",
    "                    ",
    "                    ",
};
constexpr Picture kDesktopOverwrites = {
    "                    ",
    "DDDDDD        HHHH  ",
    "DwwwwD        HggH  ",
    "DwwwwD     a  HggH  ",
    "DwwwwD aaaaaa HggH  ",
    "DDDDDD     a  HggH  ",
    "  DD          HHHH  ",
    " DDDD         HHHH  ",
    "              HHHH  ",
    "              HHHH  ",
    "                    ",
    "                    ",
};
constexpr Picture kHandheldOverwrites = {
    "                    ",
    "DDDDDD        HHHH  ",
    "DwwwwD        HggH  ",
    "DwwwwD  a     HggH  ",
    "DwwwwD aaaaaa HggH  ",
    "DDDDDD  a     HggH  ",
    "  DD          HHHH  ",
    " DDDD         HHHH  ",
    "              HHHH  ",
    "              HHHH  ",
    "                    ",
    "                    ",
};
constexpr Picture kDoNothing = {
    "                    ",
    "DDDDDD        HHHH  ",
    "DwwwwD x   x  HggH  ",
    "DwwwwD  x x   HggH  ",
    "DwwwwD   x    HggH  ",
    "DDDDDD  x x   HggH  ",
    "  DD   x   x  HHHH  ",
    " DDDD         HHHH  ",
    "              HHHH  ",
    "              HHHH  ",
    "                    ",
    "                    ",
};

// Being constexpr, the check runs when compiling: a row of 19 or 21 characters fails the build.
constexpr bool RowsAreFullWidth(const Picture& picture) {
  for (const char* row : picture) {
    int length = 0;
    while (row[length] != '\0') ++length;
    if (length != kWidth) return false;
  }
  return true;
}
static_assert(RowsAreFullWidth(kSynchronize) && RowsAreFullWidth(kDesktopOverwrites) &&
              RowsAreFullWidth(kHandheldOverwrites) && RowsAreFullWidth(kDoNothing));

// Space and any unlisted character fall through to the grey background.
std::uint32_t Colour(char c) {
  switch (c) {
    case 'D': return Rgb(0x20, 0x30, 0x80);  // desktop frame
    case 'w': return Rgb(0xE8, 0xF0, 0xFF);  // desktop screen
    case 'H': return Rgb(0x20, 0x60, 0x30);  // handheld case
    case 'g': return Rgb(0xA8, 0xC8, 0x90);  // handheld screen
    case 'a': return Rgb(0x00, 0x00, 0x00);
    case 'x': return Rgb(0xD0, 0x10, 0x10);
    default: return Rgb(0xC0, 0xC0, 0xC0);   // background, mapped to button face
  }
}

// Pixels are row-major with the top row first, so pixel (x, y) is at index y*20+x. For example,
// the arrow tip at row 2, column 10 of kSynchronize is index 50.
platform::ui::Bitmap Draw(const Picture& picture) {
  auto image = std::make_shared<platform::ui::Image>();
  image->width = kWidth;
  image->height = kHeight;
  // Reserves the full 240 pixels once, before the 240 push_backs.
  image->pixels.reserve(kWidth * kHeight);
  for (const char* row : picture) {
    for (int x = 0; x < kWidth; ++x) image->pixels.push_back(Colour(row[x]));
  }
  return image;
}

}  // namespace

// Picture i becomes bitmap 103+i. The order of `pictures` must match the order of the radio
// buttons, because picture control i shows bitmap kFirstActionBitmap+i.
std::vector<platform::ui::BitmapResource> CVRegistrationBitmaps() {
  const std::array<const Picture*, kActionCount> pictures = {&kSynchronize, &kDesktopOverwrites,
                                                             &kHandheldOverwrites, &kDoNothing};
  std::vector<platform::ui::BitmapResource> bitmaps;
  for (int i = 0; i < kActionCount; ++i) {
    bitmaps.push_back({kFirstActionBitmap + i, Draw(*pictures[i])});
  }
  return bitmaps;
}
