// The terminal display's drawing, checked on an in-memory screen, and the
// decoding of terminal key sequences.
#include <gtest/gtest.h>

#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/key_decoder.h"
#include "platform/ui/screen.h"
#include "test_dialogs.h"

using namespace platform::ui;

namespace {

LResult Quiet(Window, std::uint32_t, WParam, LParam) { return 0; }

// Takes a snapshot with ReadDialogState, draws it onto a blank columns-by-rows screen and returns
// the text. It uses EXPECT because gtest's ASSERT works only in functions that return void.
std::string Render(Window dialog, int columns, int rows) {
  Screen screen(columns, rows);
  DialogInfo info;
  EXPECT_TRUE(ReadDialogState(dialog, &info));
  DrawDialog(screen, info);
  return screen.Text();
}

TEST(ScreenTest, StatusDialogWithTextProgressAndAnimationFrame) {
  uitest::RegisterTestResources();
  Window dialog = CreateDialogParam(uitest::kModule, uitest::kStatusDialog, kNoWindow, Quiet, 0);
  ASSERT_NE(dialog, kNoWindow);
  SetWindowPos(dialog, kNoWindow, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  SetDlgItemText(dialog, 1001, "Receiving Updates");
  SetDlgItemText(dialog, 1003, "MemoDB");
  SetProgressPosition(GetDlgItem(dialog, 1002), 25);
  // The stretched frame shows as a block six cells wide and four rows high, and each ▀ cell
  // carries two pixel rows.
  StretchDrawBitmap(GetDlgItem(dialog, 1000), LoadBitmap(uitest::kModule, uitest::kFrameBitmap));
  // The dialog fills 13 of the 14 rows. The blank last row shows only as the final line break,
  // because a row of spaces comes out of Text as an empty line.
  Screen screen(62, 14);
  DialogInfo info;
  ASSERT_TRUE(ReadDialogState(dialog, &info));
  DrawDialog(screen, info);
  EXPECT_EQ(screen.Text(), R"screen(┌─ Synchronization ────────────────────────────────────────┐
│                        Receiving Updates                 │
│  ▀▀▀▀▀▀                                                  │
│  ▀▀▀▀▀▀                                                  │
│  ▀▀▀▀▀▀                                                  │
│  ▀▀▀▀▀▀                                                  │
│                                                          │
│ █████████████░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░  │
│                                                          │
│                       [ Cancel ]                         │
│ MemoDB                                                   │
│                                                          │
└──────────────────────────────────────────────────────────┘
)screen");
  // The frame is drawn with half blocks: red above, blue below.
  const Cell& top = screen.At(3, 2);
  EXPECT_EQ(top.ch, U'▀');
  // Row 2 is the image's first row: both pixel halves are red, so foreground and background match.
  EXPECT_EQ(top.fg, Rgb(255, 0, 0));
  EXPECT_EQ(top.bg, Rgb(255, 0, 0));
  const Cell& bottom = screen.At(3, 5);
  EXPECT_EQ(bottom.fg, Rgb(0, 0, 255));
  DestroyWindow(dialog);
}

TEST(ScreenTest, ActionDialogShowsRadioCheckAndFocus) {
  uitest::RegisterTestResources();
  Window dialog = CreateDialogParam(uitest::kModule, uitest::kActionDialog, kNoWindow, Quiet, 0);
  // With cells 8 pixels wide and 16 high, pixel 16,16 becomes column 2, row 1, which gives the
  // blank first line and the two-space indent below.
  SetWindowPos(dialog, kNoWindow, 16, 16, 0, 0, SWP_NOSIZE);
  // In the group 404 to 407, button 406 is the third, "Handheld overwrites Desktop", so it alone
  // is drawn (*).
  CheckRadioButton(dialog, 404, 407, 406);
  CheckDlgButton(dialog, 411, BST_CHECKED);
  SetFocus(GetDlgItem(dialog, 2));
  EXPECT_EQ(Render(dialog, 66, 16), R"screen(
  ┌─ Change HotSync Action ────────────────────────────────────┐
  │ ┌─ Action ─────────────────────────────┐                   │
  │ │     ( ) Synchronize the files        │       [ OK ]      │
  │ │▀▀▀▀ ( ) Desktop overwrites handheld  │                   │
  │ │     (*) Handheld overwrites Desktop  │     [ Cancel ]    │
  │ │     ( ) Do nothing                   │                   │
  │ │                                      │      [ Help ]     │
  │ └──────────────────────────────────────┘                   │
  │                                                            │
  │  [x] Set as default                                        │
  │                                                            │
  │                                                            │
  │                                                            │
  └────────────────────────────────────────────────────────────┘
)screen");
  Screen screen(66, 16);
  DialogInfo info;
  ReadDialogState(dialog, &info);
  DrawDialog(screen, info);
  // Only the focused button is drawn inverted.
  int inverted = 0;
  // Counts inverted cells over the whole screen. The expected count of 10 is the width of the
  // Cancel label, so no other control is inverted.
  for (int y = 0; y < screen.rows(); ++y) {
    for (int x = 0; x < screen.columns(); ++x) inverted += screen.At(x, y).inverse ? 1 : 0;
  }
  EXPECT_EQ(inverted, static_cast<int>(std::string("[ Cancel ]").size()));
  DestroyWindow(dialog);
}

TEST(ScreenTest, ListBoxScrollsToTheCaretAndMarksSelection) {
  uitest::RegisterTestResources();
  Window dialog = CreateDialogParam(uitest::kModule, uitest::kListDialog, kNoWindow, Quiet, 0);
  Window list = GetDlgItem(dialog, 1000);
  // The rows show the names sorted without regard to case (alice, bob, Carol, Dave, Eve, Frank),
  // so index 1 is bob and index 5 is Frank.
  for (const char* name : {"Frank", "alice", "Eve", "Dave", "Carol", "bob"}) ListBoxAddString(list, name);
  // bob is selected but sits above the four visible rows, and the ▲ marks the rows scrolled out.
  ListBoxSetSel(list, true, 1);
  ListBoxSetSel(list, true, 5);  // the caret follows: Frank, the last
  SetFocus(list);
  EXPECT_EQ(Render(dialog, 54, 14), R"screen(┌─ Import registration information. ───────────────┐
│  Please, select the HotSync users that you want  │
│  to import the registration information for.     │
│                                                  │
│  [ ] Carol                    ▲    [ Import ]    │
│  [ ] Dave                                        │
│  [ ] Eve                            [ Close ]    │
│  [x] Frank                                       │
│                                                  │
│                                                  │
│                                                  │
│                                                  │
│                                                  │
└──────────────────────────────────────────────────┘)screen");
  // Hostile text: control characters never reach the terminal.
  SetWindowText(dialog, std::string("Bad\x1b[2J\x07title", 13));
  // The escape and the bell each become '?', and the printable text after them is kept.
  std::string text = Render(dialog, 54, 14);
  EXPECT_EQ(text.find('\x1b'), std::string::npos);
  EXPECT_NE(text.find("Bad?[2J?title"), std::string::npos);
  DestroyWindow(dialog);
}

TEST(ScreenTest, AnsiOutputPositionsRowsAndColours) {
  Screen screen(3, 2);
  Cell red;
  red.ch = U'▀';
  red.fg = Rgb(255, 0, 0);
  red.bg = Rgb(0, 0, 255);
  screen.Put(1, 0, red);
  screen.Write(0, 1, "ab", 5, true);
  screen.Put(7, 7, red);  // outside: ignored
  // Each row starts with a 1-based cursor move and all three attributes. Within a row only changed
  // attributes are sent, so b follows a with no codes, and the third cell of row 1 resets only the
  // colours.
  std::string ansi = ToAnsi(screen);
  // Colours are 24-bit (38;2 and 48;2) and the defaults are 39 and 49. Inverse is 7 and its end is
  // 27. The half block goes out as its UTF-8 bytes, and a final reset ends the output.
  EXPECT_EQ(ansi,
            "\x1b[0m\x1b[1;1H\x1b[39m\x1b[49m\x1b[27m \x1b[38;2;255;0;0m\x1b[48;2;0;0;255m\xe2\x96\x80"
            "\x1b[39m\x1b[49m \x1b[2;1H\x1b[39m\x1b[49m\x1b[7ma\x62\x1b[27m \x1b[0m");
}

TEST(KeyDecoderTest, TerminalSequencesBecomeKeys) {
  struct Case {
    const char* bytes;
    std::vector<std::pair<WParam, bool>> keys;
  };
  // Upper-case letters come with shift, and a lone escape is the Escape key. The CSI and SS3 forms
  // give the same arrows and F1. Sequences the decoder does not map, or that are cut off, give
  // nothing.
  const Case cases[] = {
      {"\t", {{VK_TAB, false}}},
      {"\x1b[Z", {{VK_TAB, true}}},
      {"\r\n ", {{VK_RETURN, false}, {VK_RETURN, false}, {VK_SPACE, false}}},
      {"\x1b[A\x1b[B\x1bOC\x1bOD", {{VK_UP, false}, {VK_DOWN, false}, {VK_RIGHT, false}, {VK_LEFT, false}}},
      {"\x1bOP\x1b[11~", {{VK_F1, false}, {VK_F1, false}}},
      {"\x1b", {{VK_ESCAPE, false}}},
      {"\x1b\x1b[A", {{VK_ESCAPE, false}, {VK_UP, false}}},
      {"aZ5", {{'A', false}, {'Z', true}, {'5', false}}},
      {"\x1b[1;5A\x1b[200~\x1bx\x7f\x01", {}},  // modified arrows, paste marks, Alt-x, others
      {"\x1b[12", {}},                           // cut off
  };
  for (const Case& c : cases) {
    std::vector<std::pair<WParam, bool>> keys;
    for (const KeyPress& press : DecodeKeys(c.bytes)) keys.emplace_back(press.key, press.shift);
    EXPECT_EQ(keys, c.keys) << c.bytes;
  }
}

}  // namespace
