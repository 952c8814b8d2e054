/*
 * Drives RegImport in this process against the installer fixture. An operator thread finds the
 * import dialog, selects users and presses buttons, while the main thread blocks in RegImport
 * until Close. Afterwards the tests check recorded message boxes, files queued in each user's
 * Install folder, the conduits file and the libraries copied to the desktop folder. Startup
 * failures rebuild the fixture per case; the last test runs the built program as its own process
 * with an operator script.
 */
#include "installer/regimport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

#include "installer/install_files.h"
#include "installer_fixture.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/operator.h"
#include "resources/regimport_resources.h"

namespace {

namespace fs = std::filesystem;
namespace ui = platform::ui;

constexpr auto kDialogWait = std::chrono::seconds(20);  // a guard against a hang, not a timing check
// The exact multi-line text the import's information box must show.
constexpr const char* kInformation =
    "Your registration information will be transferred\n"
    "to your Palm device during your next Hotsync\n"
    "synchronization session.";

class RegImport : public InstallerTest {
 protected:
  // Runs RegImport while an operator on another thread finds dialog 101,
  // hands it to `operate`, then presses Close, as a person at the screen would.
  void RunAndOperate(const std::function<void(ui::Window dialog, ui::Window list)>& operate) {
    // Started before RunWithSource, which does not return while the dialog is open; the operator
    // waits for the dialog to appear.
    std::thread operatorThread([&] {
      const ui::Window dialog = ui::WaitForDialog(kImportDialog, kDialogWait);
      ASSERT_NE(dialog, ui::kNoWindow);
      operate(dialog, ui::GetDlgItem(dialog, kUserList));
      ui::OperatorPress(dialog, kCloseButton);
    });
    RunWithSource(source_);
    // Joined only after RunWithSource returns, so the operator's checks finish before results are
    // read and its [&] captures stay valid.
    operatorThread.join();
  }

  std::vector<std::string> ListItems(ui::Window list) {
    std::vector<std::string> items;
    for (int i = 0; i < ui::ListBoxGetCount(list); ++i) {
      char text[1000];
      ui::ListBoxGetText(list, i, text, sizeof text);
      items.emplace_back(text);
    }
    return items;
  }

  // Sorted file names in the user's Install folder. A missing folder gives an empty list, the same
  // as an empty folder.
  std::vector<std::string> Queued(const std::string& user) {
    std::vector<std::string> names;
    const fs::path install = desktop_ + user + "/Install";
    if (!fs::exists(install)) return names;
    for (const auto& entry : fs::directory_iterator(install)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
};

// Sorted so it compares with Queued, whose directory order is unspecified.
std::vector<std::string> SortedHandheldFiles() {
  std::vector<std::string> names(kHandheldFiles.begin(), kHandheldFiles.end());
  std::sort(names.begin(), names.end());
  return names;
}

// Users are added as Carol, Alice, Bob but listed sorted, so selecting {0, 2} imports Alice and
// Carol and leaves Bob empty.
TEST_F(RegImport, ImportsTheSelectedUsersAndRegistersTheDesktopConduit) {
  for (const char* user : {"Carol", "Alice", "Bob"}) Palm(std::string("user add ") + user);
  RunAndOperate([&](ui::Window dialog, ui::Window list) {
    EXPECT_EQ(ListItems(list), (std::vector<std::string>{"Alice", "Bob", "Carol"}));
    EXPECT_EQ(ui::GetFocus(dialog), list);
    ui::Rect rect;
    ASSERT_TRUE(ui::GetWindowRect(dialog, &rect));
    // Centering with integer division: a 300-wide dialog on a 1024-wide area gives left 362.
    EXPECT_EQ(rect.left, (ui::GetSystemMetrics(ui::SM_CXMAXIMIZED) - (rect.right - rect.left)) / 2);
    EXPECT_EQ(rect.top, (ui::GetSystemMetrics(ui::SM_CYMAXIMIZED) - (rect.bottom - rect.top)) / 2);

    ASSERT_TRUE(ui::OperatorSelect(dialog, kUserList, {0, 2}));
    ASSERT_TRUE(ui::OperatorPress(dialog, kImportButton));
    // Import clears each handled selection (0 means not selected).
    EXPECT_EQ(ui::ListBoxGetSel(list, 0), 0);
    EXPECT_EQ(ui::ListBoxGetSel(list, 2), 0);
    // With nothing selected, Import must add no box; the single box checked at 791 proves it.
    ASSERT_TRUE(ui::OperatorPress(dialog, kImportButton));  // nothing selected any more
  });

  const auto boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, kInformation);
  EXPECT_EQ(boxes[0].caption, "Corvane registration:");
  EXPECT_EQ(boxes[0].type, ui::MB_OK | ui::MB_ICONINFORMATION);
  for (const char* user : {"Alice", "Carol"}) {
    EXPECT_EQ(Queued(user), SortedHandheldFiles()) << user;
    for (const char* file : kHandheldFiles) {
      EXPECT_EQ(ReadFile(desktop_ + user + "/Install/" + file), StandInContents(file));
    }
  }
  EXPECT_TRUE(Queued("Bob").empty());
  // One conduit line, although two users were imported.
  EXPECT_EQ(ReadFile(desktop_ + "conduits"), "CVan,1,CVDesktop.dll,CVDesktop,Corvane.dat,2\n");
  for (const char* library : kDesktopLibraries) {
    EXPECT_EQ(ReadFile(desktop_ + library), StandInContents(library)) << library;
  }
}

// The conduit removed through palm between imports comes back with the second import, which shows
// its own box.
TEST_F(RegImport, EachImportRegistersTheConduitAgain) {
  for (const char* user : {"Alice", "Bob"}) Palm(std::string("user add ") + user);
  RunAndOperate([&](ui::Window dialog, ui::Window) {
    ASSERT_TRUE(ui::OperatorSelect(dialog, kUserList, {0}));
    ASSERT_TRUE(ui::OperatorPress(dialog, kImportButton));
    Palm("conduit remove CVan");
    ASSERT_TRUE(ui::OperatorSelect(dialog, kUserList, {1}));
    ASSERT_TRUE(ui::OperatorPress(dialog, kImportButton));
  });
  EXPECT_EQ(Boxes().size(), 2u);
  EXPECT_EQ(ReadFile(desktop_ + "conduits"), "CVan,1,CVDesktop.dll,CVDesktop,Corvane.dat,2\n");
}

// No users and nothing selected: no box, and the conduits file stays empty.
TEST_F(RegImport, WithoutUsersOrSelectionImportShowsNothing) {
  RunAndOperate([&](ui::Window dialog, ui::Window list) {
    EXPECT_EQ(ui::ListBoxGetCount(list), 0);
    ASSERT_TRUE(ui::OperatorPress(dialog, kImportButton));
  });
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(ReadFile(desktop_ + "conduits"), "");
}

// The first run only closes. After the libraries are overwritten with "older", the second run
// copies them from the source again.
TEST_F(RegImport, SecondRunOverwritesTheInstalledLibraries) {
  Palm("user add Alice");
  RunAndOperate([](ui::Window, ui::Window) {});
  for (const char* library : kDesktopLibraries) WriteFile(desktop_ + library, "older");
  RunAndOperate([](ui::Window dialog, ui::Window) { ui::OperatorClose(dialog); });
  for (const char* library : kDesktopLibraries) {
    EXPECT_EQ(ReadFile(desktop_ + library), StandInContents(library)) << library;
  }
  EXPECT_TRUE(Boxes().empty());
}

// prepare sets up the fault and returns the argument; an empty argument means RegImport runs with
// none.
struct StartupFailure {
  const char* name;
  std::function<std::string()> prepare;  // returns the argument
  std::string message;
};

TEST_F(RegImport, StartupFailuresShowTheirMessageAndEnd) {
  const std::string emptyLibrary = std::string(CORVANE_BIN) + "/HttpLink.dll";
  // HttpLink.dll from the build folder replaces the named library, for the cases where it loads
  // but lacks the exports.
  const auto replaceWithEmptyLibrary = [&](const std::string& name) {
    fs::remove(source_ + name);
    fs::copy_file(emptyLibrary, source_ + name);
  };
  const StartupFailure cases[] = {
      {"no argument", [] { return std::string(); }, "wrong parameters.Quit..."},
      {"no install aide", [&] { fs::remove(source_ + "Instaide.dll"); return source_; },
       "Could not load Instaide.dll.Quit..."},
      {"install aide without its exports",
       [&] { replaceWithEmptyLibrary("Instaide.dll"); return source_; },
       "Could not load Instaide.dll.Quit..."},
      {"no Conduit Manager", [&] { fs::remove(source_ + "CondMgr.dll"); return source_; },
       "Could not load CondMgr.dll.Quit..."},
      {"Conduit Manager without CmInstallConduit",
       [&] { replaceWithEmptyLibrary("CondMgr.dll"); return source_; },
       "Could not load CondMgr.dll.Quit..."},
      {"no Palm Desktop", [&] { fs::remove_all(desktop_); return source_; },
       "Could not locate your Palm Desktop installation folder.Quit..."},
      {"users cannot be read",
       [&] {
         // A directory named users exists but cannot be read as the users file.
         fs::remove(desktop_ + "users");
         fs::create_directory(desktop_ + "users");
         return source_;
       },
       "Failed to retrieve the Hotsync users!"},
      {"source folder too long", [&] { return source_ + std::string(250, 'x') + "/"; },
       "The source folder path is too long.Quit..."},
  };
  for (const StartupFailure& c : cases) {
    SCOPED_TRACE(c.name);
    // TearDown then SetUp give each case a fresh root and cleared boxes, since cases delete or
    // replace files.
    TearDown();
    SetUp();
    const std::string argument = c.prepare();
    if (argument.empty()) {
      const char* argv[] = {"RegImport", nullptr};
      // Even this failure ends with return value 0.
      EXPECT_EQ(RunRegImport(1, argv), 0);
    } else {
      RunWithSource(argument);
    }
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, c.message);
    EXPECT_EQ(boxes[0].caption, "Error");
    EXPECT_EQ(boxes[0].type, ui::MB_OK);
  }
}

// With CVRegistration.dll gone, the copy fails. Libraries copied before it stay, and
// SyncAgent.dll, expected after it, never arrives.
TEST_F(RegImport, ACopyFailureKeepsTheLibrariesCopiedBefore) {
  fs::remove(source_ + "CVRegistration.dll");
  RunWithSource(source_);
  const auto boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Could not copy " + source_ + "CVRegistration.dll");
  EXPECT_EQ(ReadFile(desktop_ + "HttpLink.dll"), StandInContents("HttpLink.dll"));
  EXPECT_EQ(ReadFile(desktop_ + "CVDesktop.dll"), StandInContents("CVDesktop.dll"));
  EXPECT_FALSE(fs::exists(desktop_ + "SyncAgent.dll"));
}

TEST_F(RegImport, APalmDesktopFolderTooLongForTheLibrariesIsRefused) {
  // Palm.exe's path fits the 260-byte buffer; the folder plus a library name does not.
  constexpr size_t kFolderLength = 248;  // + "Palm.exe" fits 259, + "CVRegistration.dll" does not
  // Starting from root_ + "/", the loop adds 101-character segments while more than 101 remain,
  // then pads to exactly 248. For a 21-character root: 22, 123, 224, then 23 'd's and '/' reach
  // 248.
  std::string deep = root_ + "/";
  while (kFolderLength - deep.size() > 101) deep += std::string(100, 'd') + "/";
  deep += std::string(kFolderLength - deep.size() - 1, 'd') + "/";
  ASSERT_EQ(deep.size(), kFolderLength);
  setenv("PALM_DESKTOP", deep.c_str(), 1);
  // Creates the Palm Desktop folder at the deep path now in PALM_DESKTOP.
  Palm("init");
  RunWithSource(source_);
  const auto boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "The Palm Desktop installation folder path is too long.Quit...");
}

}  // namespace

// Runs the built RegImport as a separate process for three paths; std::system returns 0 only for a
// normal exit with code 0.
TEST_F(RegImport, TheProgramEndsWithExitCodeZeroOnEveryPath) {
  Palm("user add Alice");
  const std::string program = std::string(CORVANE_BIN) + "/RegImport";
  const std::string environment = "env PALM_DESKTOP=" + desktop_ + " CORVANE_DISPLAY=headless ";
  const struct {
    const char* name;
    std::string arguments;
    std::string operatorScript;
  } cases[] = {
      {"no argument", "", ""},
      {"missing install aide", root_ + "/nowhere/", ""},
      {"import for Alice", source_, "select 1000 0; press 1; press 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Single quotes keep the script's semicolons inside one variable value instead of letting the
    // shell split commands.
    const std::string command = environment + "CORVANE_OPERATOR='" + c.operatorScript + "' " + program + " " +
                                c.arguments + " </dev/null >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
  }
  // Alice's queue shows the scripted run really imported, not merely exited 0.
  EXPECT_EQ(Queued("Alice"), SortedHandheldFiles());  // the operated run did its work
}
