// Modal dialogs driven by the operator (script and calls) on the headless
// display: results, control state, message boxes and help.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/window_state.h"
#include "platform/ui/operator.h"
#include "platform/ui/system.h"
#include "test_dialogs.h"

using namespace platform::ui;
using namespace std::chrono_literals;

namespace {

// Bounds every operator script and dialog wait, so a stuck case fails instead of blocking the test
// run.
constexpr auto kLimit = 30s;

// Clearing the records empties the recorded message boxes and help requests, so each test counts
// only its own.
class ModalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    uitest::RegisterTestResources();
    ClearRecords();
  }
};

// Gives the script, the radio button checked at start, the expected DialogBoxParam result, and the
// action and kind ActionProc stores in ActionChoice; both are -1 when the dialog is cancelled.
struct ActionCase {
  const char* script;
  int initialRadio;
  LResult result;
  int action;
  int kind;
};

TEST_F(ModalTest, OperatorScriptDrivesTheActionDialog) {
  const ActionCase cases[] = {
      {"wait 300; press 406; tick 411; press 1", 404, 0, 2, 1},
      {"wait 300\npress 405\npress 1", 404, 0, 3, 2},
      {"wait 300; tick 411; untick 411; press 1", 406, 0, 2, 2},
      {"wait 300; press 2", 404, 1, -1, -1},
      {"wait 300; close", 404, 1, -1, -1},
      {"wait 300; key esc", 404, 1, -1, -1},
      // Keyboard: the first radio button has the focus, arrows walk the group,
      // Enter presses the default button.
      {"wait 300; key down; key down; key enter", 404, 0, 2, 2},
      {"wait 300; key n; key a; key enter", 404, 0, 6, 1},
      {"wait 300; key tab; key tab; key tab; key tab; key space; key shift-tab; key space; key enter", 404, 0, 6, 1},
  };
  for (const ActionCase& c : cases) {
    uitest::ActionChoice choice;
    choice.initialRadio = c.initialRadio;
    // std::launch::async runs the script on its own thread while DialogBoxParam runs the modal
    // loop on this one. get() waits for that thread and returns its error text, empty on success.
    auto operatorRun = std::async(std::launch::async, [&] {
      std::string error;
      bool ok = RunOperatorScript(c.script, kLimit, &error);
      return ok ? std::string() : error;
    });
    // choice stays valid for ActionProc because DialogBoxParam returns only after the dialog has
    // ended.
    LResult result = DialogBoxParam(uitest::kModule, uitest::kActionDialog, GetForegroundWindow(),
                                    uitest::ActionProc, reinterpret_cast<LParam>(&choice));
    EXPECT_EQ(operatorRun.get(), "") << c.script;
    EXPECT_EQ(result, c.result) << c.script;
    EXPECT_EQ(choice.action, c.action) << c.script;
    EXPECT_EQ(choice.kind, c.kind) << c.script;
  }
  // No dialog is left once each DialogBoxParam has returned.
  EXPECT_TRUE(ListDialogs().empty());
}

TEST_F(ModalTest, HelpButtonAndHelpKeyRecordTheRequest) {
  uitest::ActionChoice choice;
  // The Help button 9 and the help step each record one request; the null error pointer means the
  // failure text is not wanted.
  auto operatorRun = std::async(std::launch::async, [] { return RunOperatorScript("wait 300; press 9; help; press 2", kLimit, nullptr); });
  EXPECT_EQ(DialogBoxParam(uitest::kModule, uitest::kActionDialog, kNoWindow, uitest::ActionProc,
                           reinterpret_cast<LParam>(&choice)),
            1);
  EXPECT_TRUE(operatorRun.get());
  std::vector<HelpRequest> help = RecordedHelpRequests();
  ASSERT_EQ(help.size(), 2u);
  for (const HelpRequest& request : help) {
    EXPECT_EQ(request.file, "/nonexistent/hotsync.hlp");
    EXPECT_EQ(request.command, HELP_CONTEXT);
    EXPECT_EQ(request.data, 131471u);
  }
  // Without a window WinHelp fails.
  EXPECT_FALSE(WinHelp(kNoWindow, "/nonexistent/hotsync.hlp", HELP_CONTEXT, 1));
}

// A user list as the installer shows it.
std::vector<std::string> g_imported;

// On WM_INITDIALOG it fills the list with three names and gives it the focus. On OK it deselects
// and collects every selected item in list order, then shows one message box if anything was
// imported. Button 2 and the close command end the dialog with 2. Because OK clears the selection,
// a second OK imports nothing and shows no box.
LResult ListProc(Window dialog, std::uint32_t message, WParam wParam, LParam) {
  if (message == WM_INITDIALOG) {
    Window list = GetDlgItem(dialog, 1000);
    for (const char* name : {"Carol", "alice", "Bob"}) ListBoxAddString(list, name);
    SetFocus(list);
    return 0;
  }
  if (message == WM_COMMAND && wParam == IDOK) {
    Window list = GetDlgItem(dialog, 1000);
    int count = ListBoxGetCount(list);
    int imported = 0;
    for (int i = 0; i < count; ++i) {
      if (ListBoxGetSel(list, i) <= 0) continue;
      ListBoxSetSel(list, false, i);
      // The buffer has five bytes to spare beyond the text, so the copy and its zero fit; resize
      // then trims it to the count ListBoxGetText returns.
      std::string name(static_cast<size_t>(ListBoxGetTextLength(list, i)) + 5, '\0');
      name.resize(static_cast<size_t>(ListBoxGetText(list, i, name.data(), static_cast<int>(name.size()))));
      g_imported.push_back(name);
      ++imported;
    }
    // The box is recorded and answered without a person, so the handler returns and the script
    // goes on.
    if (imported > 0) MessageBox(dialog, "Imported", "Corvane registration:", MB_OK | MB_ICONINFORMATION);
    return 1;
  }
  if (message == WM_COMMAND && wParam == 2) return EndDialog(dialog, 2);
  if (message == WM_SYSCOMMAND && wParam == SC_CLOSE) return EndDialog(dialog, 2);
  return 0;
}

TEST_F(ModalTest, ListDialogImportsTheSelectedUsersInSortedOrder) {
  struct Case {
    const char* script;
    std::vector<std::string> imported;
    size_t boxes;
  };
  // The sorted list is alice, Bob, Carol, so "select 1000 0,2" picks alice and Carol. The second
  // "press 1" finds nothing selected and shows no box, which leaves one box in all.
  const Case cases[] = {
      {"wait 200; select 1000 0,2; press 1; press 1; press 2", {"alice", "Carol"}, 1},
      {"wait 200; press 1; close", {}, 0},
      {"wait 200; sleep 50; select 1000 1; press 1; sleep 10; close", {"Bob"}, 1},
      {"wait 200; key down; key space; key up; key space; key down; key space; key enter; close", {"alice"}, 1},
      {"wait 200; key c; key space; key enter; select 1000 1; key enter; close", {"Carol", "Bob"}, 2},
  };
  for (const Case& c : cases) {
    g_imported.clear();
    ClearRecords();
    std::promise<DialogInfo> shown;
    auto operatorRun = std::async(std::launch::async, [&] {
      std::string error;
      if (!RunOperatorScript(c.script, kLimit, &error)) return error;
      return std::string();
    });
    // Every case ends the dialog with 2, through press 2 or close.
    EXPECT_EQ(DialogBoxParam(uitest::kModule, uitest::kListDialog, kNoWindow, ListProc, 0), 2) << c.script;
    EXPECT_EQ(operatorRun.get(), "") << c.script;
    EXPECT_EQ(g_imported, c.imported) << c.script;
    std::vector<MessageBoxRecord> boxes = RecordedMessageBoxes();
    ASSERT_EQ(boxes.size(), c.boxes) << c.script;
    for (const MessageBoxRecord& box : boxes) {
      EXPECT_EQ(box.caption, "Corvane registration:");
      EXPECT_EQ(box.type, MB_OK | MB_ICONINFORMATION);
      EXPECT_EQ(box.answer, IDOK);
    }
  }
}

TEST_F(ModalTest, OperatorScriptErrorsAreReported) {
  const std::pair<const char*, const char*> cases[] = {
      {"jump 1", "unknown step"},
      {"press", "bad arguments"},
      {"press x1", "bad arguments"},
      {"select 1000 0,,2", "bad arguments"},
      {"select 1000 5", "the dialog has no such control"},
      {"press 4242", "the dialog has no such control"},
      {"key hyper", "bad key"},
      {"answer maybe", "bad answer"},
      {"sleep", "bad arguments"},
      {"sleep -5", "bad arguments"},
      {"syscolor 12345", "bad colour"},
      {"wait 999", "no such dialog in the foreground"},
  };
  // The script stops at its first bad step, so the appended "press 2" never runs. The helper
  // thread then presses 2 itself so DialogBoxParam returns for the next case.
  for (const auto& c : cases) {
    const char* script = c.first;
    const char* reason = c.second;
    std::string error;
    bool ok = true;
    auto run = std::async(std::launch::async, [&] {
      // Waiting for dialog 200 first means each step runs against an open dialog, so each error
      // comes from the step being tested.
      WaitForDialog(200, kLimit);
      // The 200 ms limit makes the "wait 999" case give up quickly.
      ok = RunOperatorScript(std::string(script) + "; press 2", 200ms, &error);
      // A failed script leaves the dialog open: close it for the next case.
      OperatorPress(WaitForDialog(200, kLimit), 2);
    });
    EXPECT_EQ(DialogBoxParam(uitest::kModule, uitest::kListDialog, kNoWindow, ListProc, 0), 2) << script;
    run.get();
    EXPECT_FALSE(ok) << script;
    EXPECT_NE(error.find(reason), std::string::npos) << script << ": " << error;
  }
}

// Without an owner, the box is printed to standard error as "Error: text" and recorded with
// caption "Error". A queued answer is used only when it is one of the box's buttons; otherwise the
// default button answers, and MB_DEFBUTTON2 makes that No.
TEST_F(ModalTest, MessageBoxesAreRecordedAndAnswered) {
  struct Case {
    std::uint32_t type;
    std::vector<int> queued;
    int answer;
  };
  const Case cases[] = {
      {MB_OK, {}, IDOK},
      {MB_YESNO, {}, IDYES},
      {MB_YESNO | MB_DEFBUTTON2, {}, IDNO},
      {MB_YESNOCANCEL, {IDCANCEL}, IDCANCEL},
      {MB_OKCANCEL, {IDYES}, IDOK},  // not one of its buttons: default
      {MB_RETRYCANCEL | MB_DEFBUTTON3, {}, IDCANCEL},
  };
  for (const Case& c : cases) {
    ClearRecords();
    for (int answer : c.queued) QueueMessageBoxAnswer(answer);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBox(kNoWindow, "text", "", c.type), c.answer) << c.type;
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Error: text\n");
    std::vector<MessageBoxRecord> boxes = RecordedMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Error");
    EXPECT_EQ(boxes[0].text, "text");
    EXPECT_EQ(boxes[0].answer, c.answer);
  }
}

// EndDialog inside WM_INITDIALOG makes DialogBoxParam return -1 without entering its loop. An
// unknown template id or module also returns -1, and no dialog is left behind.
TEST_F(ModalTest, EndDialogDuringInitialisationSkipsTheLoop) {
  auto proc = [](Window dialog, std::uint32_t message, WParam, LParam) -> LResult {
    return message == WM_INITDIALOG ? EndDialog(dialog, -1) : 0;
  };
  EXPECT_EQ(DialogBoxParam(uitest::kModule, uitest::kListDialog, kNoWindow, proc, 0), -1);
  EXPECT_EQ(DialogBoxParam(uitest::kModule, 4242, kNoWindow, proc, 0), -1);
  EXPECT_EQ(DialogBoxParam("missing.dll", uitest::kListDialog, kNoWindow, proc, 0), -1);
  EXPECT_TRUE(ListDialogs().empty());
}

// The operator thread reads the owner's and the dialog's state while the modal dialog runs, then
// presses 2. The owner is disabled during the dialog and enabled again after it.
TEST_F(ModalTest, ModalDialogDisablesItsOwnerAndCentresByMetrics) {
  Window owner = CreateDialogParam(uitest::kModule, uitest::kStatusDialog, kNoWindow, nullptr, 0);
  ASSERT_NE(owner, kNoWindow);
  // The newly created modeless owner becomes the foreground window.
  EXPECT_EQ(GetForegroundWindow(), owner);
  auto operatorRun = std::async(std::launch::async, [&] {
    Window dialog = WaitForDialog(uitest::kActionDialog, kLimit);
    DialogInfo ownerInfo, info;
    ReadDialogState(owner, &ownerInfo);
    ReadDialogState(dialog, &info);
    OperatorPress(dialog, 2);
    return std::make_pair(ownerInfo, info);
  });
  uitest::ActionChoice choice;
  EXPECT_EQ(DialogBoxParam(uitest::kModule, uitest::kActionDialog, owner, uitest::ActionProc,
                           reinterpret_cast<LParam>(&choice)),
            1);
  auto [ownerInfo, info] = operatorRun.get();
  EXPECT_FALSE(ownerInfo.enabled);
  EXPECT_TRUE(info.modal);
  // 240 x 96 units plus the frame, centred on the 640 x 384 headless screen.
  int width = 240 * 2 + 16, height = 96 * 2 + 32;
  // With 2 pixels per unit and a 16 by 32 frame the dialog is 496 x 224, so on a 640 x 384 screen
  // left = (640 - 496) / 2 = 72 and top = (384 - 224) / 2 = 80.
  EXPECT_EQ(info.rect.left, (GetSystemMetrics(SM_CXMAXIMIZED) - width) / 2);
  EXPECT_EQ(info.rect.top, (GetSystemMetrics(SM_CYMAXIMIZED) - height) / 2);
  EXPECT_EQ(info.rect.right - info.rect.left, width);
  DialogInfo after;
  ASSERT_TRUE(ReadDialogState(owner, &after));
  EXPECT_TRUE(after.enabled);
  DestroyWindow(owner);
}

}  // namespace
