// How the terminal display fits what it draws to the terminal it has: dialogs
// moved into view on a small screen and kept centred across resizes, texts in
// the system's code page, and output without colour or in a character set
// other than UTF-8.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "platform/ui/dialogs.h"
#include "platform/ui/placement.h"
#include "platform/ui/screen.h"
#include "test_dialogs.h"

using namespace platform::ui;
using platform::ui::detail::ScreenSize;

namespace {

// Returns 0 for every message, because the placement test needs no dialog behaviour.
LResult Quiet(Window, std::uint32_t, WParam, LParam) { return 0; }

bool Same(const Rect& a, const Rect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(TerminalFit, DialogsAreMovedIntoViewAndRecentred) {
  // The screen is 640 by 384 pixels, which is 80 by 24 cells of 8 by 16 pixels.
  const ScreenSize screen{80 * 8, 24 * 16};
  const struct {
    Rect rect;
    Rect inView;
  } cases[] = {
      {{80, 32, 240, 96}, {80, 32, 240, 96}},          // fits: stays
      {{560, 320, 720, 448}, {480, 256, 640, 384}},    // over the bottom-right: moved back
      {{-40, -16, 120, 48}, {0, 0, 160, 64}},          // over the top-left: moved in
      {{80, 32, 880, 500}, {0, 0, 800, 468}},          // larger than the screen: top-left corner
  };
  // In the second case the 160 by 128 box ends at 720 and 448, so it moves left 80 and up 64. A
  // box larger than the screen keeps its size and sits at 0,0.
  for (const auto& c : cases) {
    const Rect got = detail::IntoView(c.rect, screen);
    EXPECT_TRUE(Same(got, c.inView)) << c.rect.left << "," << c.rect.top << " -> " << got.left << "," << got.top;
  }
  // Centring a 160 by 64 box gives (640 - 160) / 2 = 240 and (384 - 64) / 2 = 160.
  const Rect centred = detail::Centred(Rect{0, 0, 160, 64}, screen);
  EXPECT_TRUE(Same(centred, Rect{240, 160, 400, 224}));
  EXPECT_TRUE(detail::IsCentred(centred, screen));
  // A box 3 pixels off still counts as centred, and one 8 pixels off does not.
  EXPECT_TRUE(detail::IsCentred(Rect{243, 160, 403, 224}, screen)) << "within half a cell";
  EXPECT_FALSE(detail::IsCentred(Rect{248, 160, 408, 224}, screen)) << "a whole cell off";
  EXPECT_FALSE(detail::IsCentred(Rect{0, 0, 160, 64}, screen));
  // (640 - 800) / 2 = -80, so Centred lets a wide dialog hang over both sides, while IntoView puts
  // an oversized box at 0.
  const Rect wide = detail::Centred(Rect{0, 0, 800, 64}, screen);
  EXPECT_EQ(wide.left, -80);
  EXPECT_TRUE(detail::IsCentred(wide, screen)) << "a dialog wider than the screen stays centred";
}

TEST(TerminalFit, SmallScreenStillShowsTheCaptionAndFirstLines) {
  uitest::RegisterTestResources();
  Window dialog = CreateDialogParam(uitest::kModule, uitest::kStatusDialog, kNoWindow, Quiet, 0);
  ASSERT_NE(dialog, kNoWindow);
  ShowWindow(dialog, true);
  // Pixel 320,160 is cell 40,10. The dialog is 62 by 13 cells and does not fit 50 by 12, so it is
  // drawn from the top-left, caption first.
  SetWindowPos(dialog, kNoWindow, 40 * 8, 10 * 16, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  SetDlgItemText(dialog, 1001, "Receiving Updates");
  const Screen screen = RenderScreen(50, 12);
  EXPECT_EQ(screen.Line(0).rfind("┌─ Synchronization ─", 0), 0u) << screen.Text();
  EXPECT_NE(screen.Line(1).find("Receiving Updates"), std::string::npos) << screen.Text();
  DestroyWindow(dialog);
}

TEST(TerminalFit, TextsInTheCodePageReachTheTerminalInItsCharacterSet) {
  Screen screen(8, 2);
  screen.Write(0, 0, "J\xfc \x80\x81", 8, false);  // "Jü €" and an undefined byte
  screen.Put(0, 1, Cell{U'┌'});
  screen.Put(1, 1, Cell{U'─'});
  screen.Put(2, 1, Cell{U'▼'});
  screen.Put(3, 1, Cell{U'中'});
  // Line gives UTF-8 and leaves out the three trailing blank cells, and the undefined byte has
  // become '?'.
  EXPECT_EQ(screen.Line(0), "J\u00fc \u20ac?");
  const struct {
    TerminalCharset charset;
    std::string first;
    std::string second;
  } cases[] = {
      {TerminalCharset::Utf8, "J\u00fc \u20ac?", "\u250c\u2500\u25bc\u4e2d"},
      {TerminalCharset::CodePage, "J\xfc \x80?", "+-v?"},
      {TerminalCharset::Ascii, "J? ??", "+-v?"},
  };
  for (const auto& c : cases) {
    // In the code page the box pieces fall back to +, - and v, and 中 becomes ?. In ASCII, ü and €
    // become ? as well.
    const std::string ansi = ToAnsi(screen, TerminalStyle{true, c.charset});
    std::string plain;  // without the escapes
    // Drops each escape sequence by jumping to its closing m or H, which are the last bytes of the
    // colour and cursor codes ToAnsi writes.
    for (size_t i = 0; i < ansi.size(); ++i) {
      if (ansi[i] == '\x1b') {
        i = ansi.find_first_of("mH", i);
        continue;
      }
      plain += ansi[i];
    }
    // Unlike Line, ToAnsi sends every cell, so the 8-cell rows end with 3 and 4 blanks.
    EXPECT_EQ(plain, c.first + "   " + c.second + "    ") << static_cast<int>(c.charset);
  }
}

TEST(TerminalFit, NoColourLeavesOutColoursAndImages) {
  Screen screen(2, 1);
  Cell image{U'▀'};
  image.fg = 0xFF0000;
  image.bg = 0x0000FF;
  screen.Put(0, 0, image);
  screen.Write(1, 0, "a", 1, true);
  // Without colour, only the inverse codes remain and the half block becomes a blank.
  EXPECT_EQ(ToAnsi(screen, TerminalStyle{false, TerminalCharset::Utf8}), "\x1b[0m\x1b[1;1H\x1b[27m \x1b[7ma\x1b[0m");
}

TEST(TerminalFit, StyleFollowsNoColourAndTheLocale) {
  const struct {
    const char* noColour;
    const char* lcAll;
    const char* lang;
    bool colour;
    TerminalCharset charset;
  } cases[] = {
      {nullptr, nullptr, "C.UTF-8", true, TerminalCharset::Utf8},
      {"1", nullptr, "en_GB.utf8", false, TerminalCharset::Utf8},
      {"", nullptr, nullptr, true, TerminalCharset::Utf8},
      {nullptr, nullptr, "C", true, TerminalCharset::Utf8},
      {nullptr, nullptr, "de_DE.ISO-8859-1", true, TerminalCharset::CodePage},
      {nullptr, nullptr, "de_DE.ISO-8859-15@euro", true, TerminalCharset::CodePage},
      {nullptr, nullptr, "ja_JP.eucJP", true, TerminalCharset::Ascii},
      {nullptr, "ru_RU.KOI8-R", "de_DE.UTF-8", true, TerminalCharset::Ascii},
  };
  const auto set = [](const char* name, const char* value) {
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  };
  // A non-empty NO_COLOR turns colour off and an empty one does not. LC_ALL outranks LANG, and
  // LC_CTYPE is cleared each time. UTF-8 names and C give UTF-8, ISO-8859-1 and -15 give the code
  // page, and other sets give ASCII.
  for (const auto& c : cases) {
    set("NO_COLOR", c.noColour);
    set("LC_ALL", c.lcAll);
    set("LC_CTYPE", nullptr);
    set("LANG", c.lang);
    const TerminalStyle style = TerminalStyleFromEnvironment();
    EXPECT_EQ(style.colour, c.colour) << (c.noColour ? c.noColour : "unset");
    EXPECT_EQ(style.charset, c.charset) << (c.lcAll ? c.lcAll : "") << " " << (c.lang ? c.lang : "");
  }
  // Leaves the environment without these two variables for later tests.
  unsetenv("NO_COLOR");
  unsetenv("LC_ALL");
}

}  // namespace
