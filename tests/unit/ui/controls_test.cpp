// Control operations, resources and system colours on the headless display.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/messages.h"
#include "platform/ui/system.h"
#include "test_dialogs.h"

using namespace platform::ui;

namespace {

// Registers the test resources and opens the list dialog modelessly for each test. list_ is the
// dialog's control 1000, and TearDown destroys the dialog together with its controls.
class ControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    uitest::RegisterTestResources();
    dialog_ = CreateDialogParam(uitest::kModule, uitest::kListDialog, kNoWindow, nullptr, 0);
    ASSERT_NE(dialog_, kNoWindow);
    list_ = GetDlgItem(dialog_, 1000);
  }
  void TearDown() override { DestroyWindow(dialog_); }
  Window dialog_ = kNoWindow;
  Window list_ = kNoWindow;
};

TEST_F(ControlsTest, SortedListBoxKeepsCaseInsensitiveOrder) {
  // Each number is the index ListBoxAddString returns at insertion time. "alice" goes before
  // "Carol" at 0, and "Bob" at 1. "dave" goes at 3. "bob" goes at 2, after the equal "Bob", so
  // names that compare equal keep their arrival order.
  const std::pair<const char*, int> adds[] = {{"Carol", 0}, {"alice", 0}, {"Bob", 1}, {"dave", 3}, {"bob", 2}};
  for (const auto& [name, index] : adds) EXPECT_EQ(ListBoxAddString(list_, name), index) << name;
  const char* expected[] = {"alice", "Bob", "bob", "Carol", "dave"};
  ASSERT_EQ(ListBoxGetCount(list_), 5);
  for (int i = 0; i < 5; ++i) {
    char text[16];
    // Both the length and the count of copied characters exclude the terminating zero.
    EXPECT_EQ(ListBoxGetTextLength(list_, i), static_cast<int>(std::strlen(expected[i])));
    EXPECT_EQ(ListBoxGetText(list_, i, text, sizeof text), static_cast<int>(std::strlen(expected[i])));
    EXPECT_STREQ(text, expected[i]);
  }
}

TEST_F(ControlsTest, ListBoxRefusesBadIndexesAndSmallBuffers) {
  ListBoxAddString(list_, "Carol");
  char text[4] = "xyz";
  // A buffer of 3 holds two characters and the zero; the return value counts only the characters.
  EXPECT_EQ(ListBoxGetText(list_, 0, text, 3), 2);  // cut, terminated
  EXPECT_STREQ(text, "Ca");
  // A zero-size buffer, an index past the end and -1 all give LB_ERR.
  EXPECT_EQ(ListBoxGetText(list_, 0, text, 0), LB_ERR);
  EXPECT_EQ(ListBoxGetText(list_, 1, text, 4), LB_ERR);
  EXPECT_EQ(ListBoxGetText(list_, -1, text, 4), LB_ERR);
  EXPECT_EQ(ListBoxGetTextLength(list_, 7), LB_ERR);
  EXPECT_EQ(ListBoxGetSel(list_, 1), LB_ERR);
  EXPECT_EQ(ListBoxSetSel(list_, true, 3), LB_ERR);
  // The push button and the dialog itself refuse list-box calls, so only the list control accepts
  // them.
  Window button = GetDlgItem(dialog_, 1);
  EXPECT_EQ(ListBoxAddString(button, "x"), LB_ERR);
  EXPECT_EQ(ListBoxGetCount(button), LB_ERR);
  EXPECT_EQ(ListBoxGetCount(dialog_), LB_ERR);
}

// Index -1 in ListBoxSetSel applies to every item. Selecting an item also moves the caret to it,
// which here ends on item 2.
TEST_F(ControlsTest, ExtendedSelectionSetsAndClearsItems) {
  for (const char* name : {"a", "b", "c"}) ListBoxAddString(list_, name);
  EXPECT_EQ(ListBoxSetSel(list_, true, 0), 0);
  EXPECT_EQ(ListBoxSetSel(list_, true, 2), 0);
  EXPECT_EQ(ListBoxGetCaretIndex(list_), 2);
  std::vector<int> selected;
  for (int i = 0; i < 3; ++i) selected.push_back(ListBoxGetSel(list_, i));
  EXPECT_EQ(selected, (std::vector<int>{1, 0, 1}));
  EXPECT_EQ(ListBoxSetSel(list_, true, -1), 0);
  EXPECT_EQ(ListBoxGetSel(list_, 1), 1);
  EXPECT_EQ(ListBoxSetSel(list_, false, -1), 0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(ListBoxGetSel(list_, i), 0);
}

// GetDlgItemText copies at most size - 1 characters and adds a zero: "Import now" in 6 bytes
// becomes "Impor". An unknown control id gives 0 and leaves an empty string, and setting its text
// fails.
TEST_F(ControlsTest, TextsAreCopiedWithinTheBuffer) {
  EXPECT_TRUE(SetDlgItemText(dialog_, 1, "Import now"));
  char small[6];
  EXPECT_EQ(GetDlgItemText(dialog_, 1, small, sizeof small), 5);
  EXPECT_STREQ(small, "Impor");
  EXPECT_EQ(GetDlgItemText(dialog_, 1, small, 0), 0);
  EXPECT_EQ(GetDlgItemText(dialog_, 77, small, sizeof small), 0);
  EXPECT_STREQ(small, "");
  EXPECT_FALSE(SetDlgItemText(dialog_, 77, "x"));
  char caption[64];
  GetWindowText(dialog_, caption, sizeof caption);
  EXPECT_STREQ(caption, "Import registration information.");
  char name[8];
  // LoadString returns the number of characters copied; the 8-byte buffer fits the 7-character
  // name and its zero. An unknown string id or module gives 0.
  EXPECT_EQ(LoadString(uitest::kModule, 1, name, sizeof name), 7);
  EXPECT_STREQ(name, "Corvane");
  EXPECT_EQ(LoadString(uitest::kModule, 2, name, sizeof name), 0);
  EXPECT_EQ(LoadString("other.dll", 1, name, sizeof name), 0);
}

// CheckRadioButton works on the inclusive id range 404..407. Checking 407 clears the earlier check
// on 405. An id outside the range makes the call fail.
TEST(ButtonsTest, RadioCheckAndProgress) {
  uitest::RegisterTestResources();
  Window dialog = CreateDialogParam(uitest::kModule, uitest::kActionDialog, kNoWindow, nullptr, 0);
  EXPECT_TRUE(CheckRadioButton(dialog, 404, 407, 405));
  EXPECT_TRUE(CheckRadioButton(dialog, 404, 407, 407));
  std::vector<int> states;
  for (int id = 404; id <= 407; ++id) states.push_back(IsDlgButtonChecked(dialog, id));
  EXPECT_EQ(states, (std::vector<int>{0, 0, 0, 1}));
  EXPECT_FALSE(CheckRadioButton(dialog, 404, 407, 411));
  // Check box 411 takes BST_CHECKED. The push button 1 refuses it and reads back as unchecked.
  EXPECT_TRUE(CheckDlgButton(dialog, 411, BST_CHECKED));
  EXPECT_EQ(IsDlgButtonChecked(dialog, 411), BST_CHECKED);
  EXPECT_FALSE(CheckDlgButton(dialog, 1, BST_CHECKED));  // a push button
  EXPECT_EQ(IsDlgButtonChecked(dialog, 1), 0);
  DestroyWindow(dialog);

  Window status = CreateDialogParam(uitest::kModule, uitest::kStatusDialog, kNoWindow, nullptr, 0);
  Window bar = GetDlgItem(status, 1002);
  // Positions are clamped to 0..100 here: 250 reads back as 100 and -3 as 0.
  const std::pair<int, int> positions[] = {{25, 25}, {100, 100}, {250, 100}, {-3, 0}};
  for (const auto& [set, shown] : positions) {
    SetProgressPosition(bar, set);
    EXPECT_EQ(GetProgressPosition(bar), shown) << set;
  }
  // On control 1001, which is not the bar, the call fails with -1.
  EXPECT_EQ(SetProgressPosition(GetDlgItem(status, 1001), 5), -1);
  DestroyWindow(status);
}

TEST(BitmapsTest, MappedBitmapAndControlImages) {
  uitest::RegisterTestResources();
  // CreateMappedBitmap returns a new image in which 0xC0C0C0 pixels become the button-face colour,
  // while other pixels, such as the green one, stay as they are. Loading the same resource
  // afterwards still gives the unmapped pixels, and an unknown bitmap id gives a null result.
  Bitmap mapped = CreateMappedBitmap(uitest::kModule, uitest::kGreyBitmap, 0, 0xC0C0C0, GetSysColor(COLOR_BTNFACE));
  ASSERT_TRUE(mapped);
  Bitmap original = LoadBitmap(uitest::kModule, uitest::kGreyBitmap);
  EXPECT_EQ(original->pixels.front(), 0xC0C0C0u);  // the resource itself is untouched
  EXPECT_EQ(mapped->pixels.front(), GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(mapped->pixels.back(), Rgb(0, 128, 0));
  EXPECT_FALSE(CreateMappedBitmap(uitest::kModule, 999, 0, 0, 0));

  Window dialog = CreateDialogParam(uitest::kModule, uitest::kActionDialog, kNoWindow, nullptr, 0);
  Window picture = GetDlgItem(dialog, 1000);
  // A picture control starts with the image its template names, and SetControlImage returns the
  // previous image. These are pointer comparisons, so LoadBitmap returns the same shared image the
  // control holds.
  EXPECT_EQ(GetControlImage(picture), original);  // the template's first image
  EXPECT_EQ(SetControlImage(picture, mapped), original);
  EXPECT_EQ(GetControlImage(picture), mapped);
  EXPECT_FALSE(SetControlImage(GetDlgItem(dialog, 1), mapped));  // not a picture
  // An image that claims 4 x 4 pixels but has no pixel data is refused, as is a null bitmap.
  auto broken = std::make_shared<Image>();
  broken->width = 4;
  broken->height = 4;  // and no pixels
  EXPECT_FALSE(StretchDrawBitmap(picture, broken));
  EXPECT_FALSE(StretchDrawBitmap(picture, nullptr));
  DestroyWindow(dialog);
}

// Records, in order, the dialogs that received WM_SYSCOLORCHANGE; it is a global because
// ColourProc is a plain function with no context pointer.
std::vector<Window> g_colourChanges;

// Posting the quit on the first colour change ends the test's message loop, so the loop stops as
// soon as the change has arrived.
LResult ColourProc(Window dialog, std::uint32_t message, WParam, LParam) {
  if (message == WM_SYSCOLORCHANGE) {
    g_colourChanges.push_back(dialog);
    PostQuitMessage(0);
  }
  return 0;
}

TEST(SystemColoursTest, ChangeReachesDialogsAsAMessage) {
  uitest::RegisterTestResources();
  std::uint32_t before = GetSysColor(COLOR_BTNFACE);
  Window dialog = CreateDialogParam(uitest::kModule, uitest::kListDialog, kNoWindow, ColourProc, 0);
  // The change reaches the dialog as a queued WM_SYSCOLORCHANGE, which the loop below dispatches;
  // index 3 is refused. The old colour is restored at the end because the setting persists beyond
  // this test.
  EXPECT_TRUE(SetSysColor(COLOR_BTNFACE, 0x123456));
  EXPECT_FALSE(SetSysColor(3, 0x123456));
  Message message;
  while (GetMessage(&message) > 0) DispatchMessage(&message);
  EXPECT_EQ(GetSysColor(COLOR_BTNFACE), 0x123456u);
  EXPECT_EQ(g_colourChanges, std::vector<Window>{dialog});
  SetSysColor(COLOR_BTNFACE, before);
  DestroyWindow(dialog);
}

}  // namespace
