// CVRegistration.dll loaded as HotSync loads it, its entry points found by
// name. The test program shares the library's window system, so an operator
// thread can act on the library's dialogs and look at them.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "handheld_fixture.h"
#include "palm/hotsync/conduit_api.h"
#include "platform/modules.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/messages.h"
#include "platform/ui/operator.h"
#include "platform/ui/system.h"
#include "resources/cvregistration_resources.h"

namespace {

namespace fs = std::filesystem;
namespace ui = platform::ui;

constexpr auto kDialogWait = std::chrono::seconds(20);  // a guard against a hang, not a timing check

// Holds the library's entry points, each symbol looked up by its exported name and cast to the
// function type declared for it.
struct Conduit {
  OpenConduitFn open;
  GetConduitNameFn name;
  GetConduitVersionFn version;
  GetConduitInfoFn info;
  ConfigureConduitFn configure;
  CfgConduitFn cfg;
};

const Conduit& LoadConduit() {
  // The library is loaded once for the whole test program and stays loaded. Every fixture shares
  // the same handles, so any state the library keeps in its globals carries over from test to
  // test.
  static const Conduit conduit = [] {
    platform::ModuleHandle module = platform::ModuleLoad(std::string(CORVANE_BIN) + "/CVRegistration.dll");
    // EXPECT is used because gtest's fatal ASSERT macros work only in functions returning void,
    // and this lambda returns a Conduit.
    EXPECT_NE(module, nullptr);
    auto find = [&](const char* name) { return platform::ModuleSymbol(module, name); };
    return Conduit{reinterpret_cast<OpenConduitFn>(find("OpenConduit")),
                   reinterpret_cast<GetConduitNameFn>(find("GetConduitName")),
                   reinterpret_cast<GetConduitVersionFn>(find("GetConduitVersion")),
                   reinterpret_cast<GetConduitInfoFn>(find("GetConduitInfo")),
                   reinterpret_cast<ConfigureConduitFn>(find("ConfigureConduit")),
                   reinterpret_cast<CfgConduitFn>(find("CfgConduit"))};
  }();
  return conduit;
}

// Returns 0 and ignores its text. The tests need only some non-null callback to tell apart from
// the null case.
int32_t Progress(const char*) { return 0; }

class ConduitEntry : public HandheldTest {
 protected:
  // Each test starts headless with cleared UI records, so the help requests and message boxes read
  // later come only from that test.
  void SetUp() override {
    HandheldTest::SetUp();
    ui::SelectDisplay(ui::DisplayKind::Headless);
    ui::ClearRecords();
  }
  // Every fixture object gets the same static Conduit.
  const Conduit& conduit_ = LoadConduit();
};

// Without a progress callback the call returns -1 and imports nothing. A folder that does not
// exist returns 1, and so does a path at least CONDUIT_PATH_SIZE long. Only the real conduit
// folder returns 0 and imports.
TEST_F(ConduitEntry, OpenConduitImportsTheFolderItIsGiven) {
  const struct {
    const char* name;
    ConduitProgressCallback progress;
    std::string folder;
    int32_t result;
    bool imported;
  } cases[] = {
      {"no progress callback", nullptr, "conduit", -1, false},
      {"folder that does not exist", Progress, "nowhere/", 1, false},
      {"folder with a registration file", Progress, "conduit", 0, true},
      {"path filling the whole field", Progress, std::string(CONDUIT_PATH_SIZE, 'p'), 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The file is rewritten on every pass because an import removes it, and each case must start
    // with it present.
    WriteConduitFile("reg", "1,80,a");
    ConduitSyncProperties properties{};
    properties.syncType = CONDUIT_SYNC_HH_TO_PC;  // the import runs whatever the action
    // Only the "conduit" entry maps to the fixture's conduit folder; any other text is placed
    // under the temporary root.
    const std::string path = c.folder == "conduit" ? conduitFolder_ : root_ + "/" + c.folder;
    // Copying the smaller of the two sizes keeps an overlong path inside the field. The
    // zero-filled properties supply a terminator only when the path is shorter than the field.
    std::memcpy(properties.localPath, path.data(), std::min(path.size(), sizeof properties.localPath));
    EXPECT_EQ(conduit_.open(c.progress, &properties), c.result);
    // An import removes the registration file, so the file's absence is how the test sees that the
    // import ran.
    EXPECT_EQ(fs::exists(ConduitFile("reg")), !c.imported);
  }
  // With the file gone, listing the same folder again still returns 0, and the prefs database
  // holds only the one record written by the earlier import.
  fs::remove(ConduitFile("reg"));
  ConduitSyncProperties empty{};
  std::strcpy(empty.localPath, conduitFolder_.c_str());
  EXPECT_EQ(conduit_.open(Progress, &empty), 0);  // an empty folder is listed fine
  EXPECT_EQ(PrefsRecords().size(), 1u);
}

TEST_F(ConduitEntry, NameAndVersion) {
  char name[64];
  EXPECT_EQ(conduit_.name(name, sizeof name), 0);
  EXPECT_STREQ(name, "Corvane Registration");
  // At most size - 1 characters are copied before the terminator, so 5 gives "Corv". A size of 1
  // leaves no room for even one character, and that returns -1 like a null buffer.
  EXPECT_EQ(conduit_.name(name, 5), 0);
  EXPECT_STREQ(name, "Corv");
  EXPECT_EQ(conduit_.name(name, 1), -1);  // no room for a single character
  EXPECT_EQ(conduit_.name(nullptr, 64), -1);
  EXPECT_EQ(conduit_.version(), 258u);
}

// The table pins the code for each refusal. Type 0 needs a request block with version 1 and the
// right size, and room for the name in the output. Types 1 and 2 ignore the input: they accept an
// output size of 4 and refuse 8 and 2 respectively. Any other type gets its own code.
TEST_F(ConduitEntry, GetConduitInfoResults) {
  ConduitRequestBlock request{};
  request.version = 1;
  request.size = sizeof request;
  ConduitRequestBlock badVersion = request;
  badVersion.version = 2;
  ConduitRequestBlock badSize = request;
  badSize.size = 79;
  const struct {
    const char* name;
    int32_t type;
    void* input;
    bool output;
    bool outputSize;
    uint32_t size;
    int32_t result;
  } cases[] = {
      {"no output buffer", 0, &request, false, true, 64, 4209},
      {"no output size", 0, &request, true, false, 64, 4215},
      {"name without request", 0, nullptr, true, true, 64, 4212},
      {"name with bad version", 0, &badVersion, true, true, 64, 4213},
      {"name with bad size", 0, &badSize, true, true, 64, 4213},
      {"name into one byte", 0, &request, true, true, 1, 4214},
      {"name", 0, &request, true, true, 64, 0},
      {"runtime version, size 8", 1, nullptr, true, true, 8, 4211},
      {"runtime version", 1, nullptr, true, true, 4, 0},
      {"default action, size 2", 2, nullptr, true, true, 2, 4211},
      {"default action", 2, nullptr, true, true, 4, 0},
      {"unknown type", 3, nullptr, true, true, 4, 4208},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    char output[64];
    std::memset(output, 0x5A, sizeof output);
    uint32_t size = c.size;
    EXPECT_EQ(conduit_.info(c.type, c.input, c.output ? output : nullptr, c.outputSize ? &size : nullptr), c.result);
    EXPECT_EQ(size, c.size);  // never updated
  }
  char name[64];
  uint32_t size = sizeof name;
  ASSERT_EQ(conduit_.info(0, &request, name, &size), 0);
  EXPECT_STREQ(name, "Corvane Registration");
  // word starts with all bits set, so each returned value, including type 2's 0, is known to have
  // been written.
  uint32_t word = 0xFFFFFFFF;
  size = sizeof word;
  ASSERT_EQ(conduit_.info(1, nullptr, &word, &size), 0);
  EXPECT_EQ(word, 0x10000000u);
  ASSERT_EQ(conduit_.info(2, nullptr, &word, &size), 0);
  EXPECT_EQ(word, 0u);
}

// A block that passes every check: version 1, full size, a user name and id. newAction and
// preferenceKind start at -5 so a test can see whether the call overwrote them. A zero creator is
// passed in one later test.
ConduitCfgBlock CfgBlock(int32_t permanent, int32_t temporary, uint32_t creator = 0x4356616E) {
  ConduitCfgBlock block{};
  block.version = 1;
  block.size = sizeof block;
  block.creator = creator;
  block.userId = 7;
  std::strcpy(block.userName, "Alice");
  block.permanentAction = permanent;
  block.temporaryAction = temporary;
  block.newAction = -5;
  block.preferenceKind = -5;
  return block;
}

// Refused are: no block, no size pointer, a size of 351 instead of 352, type 1, and version 2.
// When the size and the type are both wrong, the size code comes back, so the size is checked
// before the type.
TEST_F(ConduitEntry, CfgConduitRefusesBadBlocks) {
  ConduitCfgBlock good = CfgBlock(0, 0);
  ConduitCfgBlock badVersion = good;
  badVersion.version = 2;
  const struct {
    const char* name;
    int32_t type;
    ConduitCfgBlock* block;
    bool hasSize;
    uint32_t size;
    int32_t result;
  } cases[] = {
      {"no block", 0, nullptr, true, 352, 4212},
      {"no size", 0, &good, false, 352, 4216},
      {"size 351", 0, &good, true, 351, 4218},
      {"size 351 and type 1", 1, &good, true, 351, 4218},
      {"type 1", 1, &good, true, 352, 4217},
      {"version 2", 0, &badVersion, true, 352, 4219},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    uint32_t size = c.size;
    EXPECT_EQ(conduit_.cfg(c.type, c.block, c.hasSize ? &size : nullptr), c.result);
  }
  EXPECT_EQ(ui::WaitForDialog(0, std::chrono::milliseconds(0)), ui::kNoWindow);  // no dialog was shown
}

// Runs `call` while an operator thread finds dialog `id` and acts on it.
template <typename Call>
auto WithOperator(int id, const std::function<void(ui::Window)>& operate, Call call) {
  // The operator thread starts before call because call opens the dialog and does not return until
  // the operator has closed it.
  std::thread operatorThread([&] {
    const ui::Window dialog = ui::WaitForDialog(id, kDialogWait);
    ASSERT_NE(dialog, ui::kNoWindow);
    operate(dialog);
  });
  // The thread's lambda captures id and operate by reference, so the join must come before
  // returning, while they are still alive.
  const auto result = call();
  operatorThread.join();
  return result;
}

// 256 bytes hold the longest text read here: a 64-character user name plus "'s Current Settings:".
std::string Text(ui::Window dialog, int id) {
  char text[256];
  ui::GetDlgItemText(dialog, id, text, sizeof text);
  return text;
}

// Returns the id of the checked action radio, or 0 when none is checked. The ids from
// kSynchronizeRadio to kDoNothingRadio are taken as consecutive. Two checked buttons fail the
// test.
int CheckedRadio(ui::Window dialog) {
  int checked = 0;
  for (int id = kSynchronizeRadio; id <= kDoNothingRadio; ++id) {
    if (ui::IsDlgButtonChecked(dialog, id) == ui::BST_CHECKED) {
      EXPECT_EQ(checked, 0) << "two radio buttons checked";
      checked = id;
    }
  }
  return checked;
}

// The short form opens with the radio for CONDUIT_SYNC_FAST checked and the default box clear, and
// has no next-action field. On OK it writes the chosen action, and with the box checked it also
// writes a permanent preference kind.
TEST_F(ConduitEntry, ConfigureConduitOkWritesTheChosenAction) {
  ConduitSyncPreference preference{};
  preference.syncType = CONDUIT_SYNC_FAST;
  preference.preferenceKind = 0;
  const int32_t result = WithOperator(kActionDialogShort, [](ui::Window dialog) {
    char caption[64];
    ui::GetWindowText(dialog, caption, sizeof caption);
    EXPECT_STREQ(caption, "Corvane Registration");
    EXPECT_EQ(Text(dialog, kActionGroupBox), "TODO - Put conduit action string here");
    EXPECT_EQ(CheckedRadio(dialog), kSynchronizeRadio);
    EXPECT_EQ(ui::IsDlgButtonChecked(dialog, kSetAsDefaultBox), ui::BST_UNCHECKED);
    EXPECT_EQ(ui::GetDlgItem(dialog, kNextActionField), ui::kNoWindow);  // the short form
    ui::OperatorPress(dialog, kDesktopOverwritesRadio);
    EXPECT_EQ(CheckedRadio(dialog), kDesktopOverwritesRadio);
    ui::OperatorSetCheck(dialog, kSetAsDefaultBox, true);
    ui::OperatorPress(dialog, ui::IDOK);
  }, [&] { return conduit_.configure(&preference); });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(preference.syncType, CONDUIT_SYNC_PC_TO_HH);
  EXPECT_EQ(preference.preferenceKind, CONDUIT_PREF_PERMANENT);
}

// In both the Cancel and close-box passes the radio is changed first. The unchanged bytes and the
// -1 result show that a choice is kept only on OK.
TEST_F(ConduitEntry, ConfigureConduitCancelLeavesThePreferenceAlone) {
  for (const bool byCloseBox : {false, true}) {
    ConduitSyncPreference preference{};
    std::strcpy(preference.path, "kept");
    preference.syncType = CONDUIT_SYNC_HH_TO_PC;
    preference.preferenceKind = 9;
    const ConduitSyncPreference before = preference;
    const int32_t result = WithOperator(kActionDialogShort, [&](ui::Window dialog) {
      ui::OperatorPress(dialog, kDoNothingRadio);
      byCloseBox ? ui::OperatorClose(dialog) : ui::OperatorPress(dialog, ui::IDCANCEL);
    }, [&] { return conduit_.configure(&preference); });
    EXPECT_EQ(result, -1);
    EXPECT_EQ(std::memcmp(&preference, &before, sizeof preference), 0);
  }
}

// The radio follows the temporary action, and the default text follows the permanent action.
// Actions 0 and 1 both show as Synchronize, while 4, 5, 6 and -1 show as Do Nothing. On OK the
// checked radio's action goes to newAction, with the Synchronize radio written as
// CONDUIT_SYNC_FAST, and preferenceKind becomes temporary.
TEST_F(ConduitEntry, CfgConduitShowsTheCurrentSettingsAndTheAction) {
  const struct {
    int32_t permanent;
    int32_t temporary;
    int radio;
    const char* defaultText;
    const char* nextText;
    int32_t newAction;
  } cases[] = {
      {0, 1, kSynchronizeRadio, "Synchronize the files.", "Synchronize the files.", CONDUIT_SYNC_FAST},
      {1, 3, kDesktopOverwritesRadio, "Synchronize the files.", "Desktop overwrites Palm organizer.", 3},
      {3, 2, kHandheldOverwritesRadio, "Desktop overwrites Palm organizer.", "Palm organizer overwrites Desktop.", 2},
      {2, 5, kDoNothingRadio, "Palm organizer overwrites Desktop.", "Do Nothing.", CONDUIT_SYNC_DO_NOTHING},
      {6, 6, kDoNothingRadio, "Do Nothing.", "Do Nothing.", CONDUIT_SYNC_DO_NOTHING},
      {-1, 4, kDoNothingRadio, "Do Nothing.", "Do Nothing.", CONDUIT_SYNC_DO_NOTHING},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.temporary);
    ConduitCfgBlock block = CfgBlock(c.permanent, c.temporary);
    uint32_t size = sizeof block;
    const int32_t result = WithOperator(kActionDialogFull, [&](ui::Window dialog) {
      EXPECT_EQ(CheckedRadio(dialog), c.radio);
      EXPECT_EQ(Text(dialog, kDefaultActionField), c.defaultText);
      EXPECT_EQ(Text(dialog, kNextActionField), c.nextText);
      EXPECT_EQ(Text(dialog, kCurrentSettingsGroup), "Alice's Current Settings:");
      ui::OperatorPress(dialog, ui::IDOK);
    }, [&] { return conduit_.cfg(0, &block, &size); });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(block.newAction, c.newAction);
    EXPECT_EQ(block.preferenceKind, CONDUIT_PREF_TEMPORARY);
  }
}

// With a zero creator the three text fields stay empty, yet the radio still follows the temporary
// action. Cancel here returns 0, unlike ConfigureConduit's -1, and leaves the block unchanged byte
// for byte.
TEST_F(ConduitEntry, CfgConduitCancelAndABlockWithoutCreator) {
  ConduitCfgBlock block = CfgBlock(3, 2, 0);
  std::memset(block.userName, 'u', sizeof block.userName);  // no terminator: never read past
  const ConduitCfgBlock before = block;
  uint32_t size = sizeof block;
  const int32_t result = WithOperator(kActionDialogFull, [](ui::Window dialog) {
    EXPECT_EQ(CheckedRadio(dialog), kHandheldOverwritesRadio);
    for (int id : {kDefaultActionField, kNextActionField, kCurrentSettingsGroup}) EXPECT_EQ(Text(dialog, id), "");
    ui::OperatorPress(dialog, kSynchronizeRadio);
    ui::OperatorPress(dialog, ui::IDCANCEL);
  }, [&] { return conduit_.cfg(0, &block, &size); });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(std::memcmp(&block, &before, sizeof block), 0);

  // A user name filling its field without a terminator is shown with exactly its 64 bytes and
  // nothing after them.
  ConduitCfgBlock longName = CfgBlock(0, 0);
  std::memset(longName.userName, 'u', sizeof longName.userName);
  WithOperator(kActionDialogFull, [](ui::Window dialog) {
    EXPECT_EQ(Text(dialog, kCurrentSettingsGroup), std::string(64, 'u') + "'s Current Settings:");
    ui::OperatorPress(dialog, ui::IDCANCEL);
  }, [&] { return conduit_.cfg(0, &longName, &size); });
}

// The Help button and F1 each produce one help request. Both name hotsync.hlp in the library's
// folder, with a context command and the same topic.
TEST_F(ConduitEntry, HelpOpensHotSyncHelpBesideTheLibrary) {
  ConduitSyncPreference preference{};
  WithOperator(kActionDialogShort, [](ui::Window dialog) {
    ui::OperatorPress(dialog, kHelpButton);
    ui::OperatorKey(dialog, ui::VK_F1, false);
    ui::OperatorPress(dialog, ui::IDCANCEL);
  }, [&] { return conduit_.configure(&preference); });
  const auto requests = ui::RecordedHelpRequests();
  ASSERT_EQ(requests.size(), 2u);
  const fs::path helpFile = fs::path(CORVANE_BIN) / "hotsync.hlp";
  for (const auto& request : requests) {
    EXPECT_EQ(fs::path(request.file), helpFile);
    EXPECT_EQ(request.command, ui::HELP_CONTEXT);
    EXPECT_EQ(request.data, 131471u);
  }
  // HotSync's help file is not installed here, so the operator is told what would open.
  const auto boxes = ui::RecordedMessageBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  // There is one box per request; the first box's text names the file and topic that request
  // carries.
  EXPECT_EQ(boxes[0].text, "Help would open " + requests[0].file + " at topic 131471.");
}

TEST_F(ConduitEntry, PicturesFollowTheButtonFaceColour) {
  ConduitSyncPreference preference{};
  WithOperator(kActionDialogShort, [](ui::Window dialog) {
    // A control without an image yields 0xFFFFFFFF instead of a pixel read through a null image.
    const auto background = [&](int picture) {
      const ui::Bitmap image = ui::GetControlImage(ui::GetDlgItem(dialog, picture));
      return image ? image->pixels.front() : 0xFFFFFFFFu;
    };
    const std::uint32_t face = ui::GetSysColor(ui::COLOR_BTNFACE);
    for (int i = 0; i < kActionCount; ++i) EXPECT_EQ(background(kFirstActionPicture + i), face);
    // After the system colour changes, WM_SYSCOLORCHANGE makes the dialog repaint its pictures
    // with the new face colour. The old colour is restored before closing so later tests start
    // from it.
    ui::SetSysColor(ui::COLOR_BTNFACE, 0x123456);
    ui::SendMessage(dialog, ui::WM_SYSCOLORCHANGE, 0, 0);
    for (int i = 0; i < kActionCount; ++i) EXPECT_EQ(background(kFirstActionPicture + i), 0x123456u);
    ui::SetSysColor(ui::COLOR_BTNFACE, face);
    ui::OperatorPress(dialog, ui::IDCANCEL);
  }, [&] { return conduit_.configure(&preference); });
}

}  // namespace
