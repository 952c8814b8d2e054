// RegImport in a real terminal: tmux runs the program, the test reads the
// screen and types as a person would.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "installer/install_files.h"
#include "installer_fixture.h"

namespace {

namespace fs = std::filesystem;

constexpr auto kScreenWait = std::chrono::seconds(30);  // a guard against a hang, not a timing check

std::string Shell(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return output;
  char buffer[4096];
  while (size_t got = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, got);
  pclose(pipe);
  return output;
}

class RegImportTerminal : public InstallerTest {
 protected:
  void SetUp() override {
    InstallerTest::SetUp();
    tmux_ = "tmux -L regimport-test-" + std::to_string(getpid()) + " ";
  }
  void TearDown() override {
    Shell(tmux_ + "kill-server 2>/dev/null");
    InstallerTest::TearDown();
  }

  std::string Screen() { return Shell(tmux_ + "capture-pane -p -t regimport"); }

  // Waits until the screen shows `text`; false when it never does.
  bool WaitForScreen(const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + kScreenWait;
    while (std::chrono::steady_clock::now() < deadline) {
      if (Screen().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  void Keys(const std::string& keys) { Shell(tmux_ + "send-keys -t regimport " + keys); }

  std::string tmux_;
};

TEST_F(RegImportTerminal, SelectAUserWithTheKeyboardAndImport) {
  if (Shell("command -v tmux").empty()) GTEST_SKIP() << "tmux is not installed";
  Palm("user add Alice");
  Palm("user add Bob");
  const std::string program = std::string(CORVANE_BIN) + "/RegImport";
  const std::string command = "env PALM_DESKTOP=" + desktop_ + " CORVANE_DISPLAY=terminal " + program + " " +
                              source_ + "; echo RegImport-exit=$?; sleep 600";
  Shell(tmux_ + "new-session -d -s regimport -x 100 -y 30 '" + command + "'");

  ASSERT_TRUE(WaitForScreen("[ ] Bob")) << Screen();
  Keys("Down Space");  // the list has the focus: move to Bob and select him
  ASSERT_TRUE(WaitForScreen("[x] Bob")) << Screen();
  Keys("Enter");  // Import is the default button
  ASSERT_TRUE(WaitForScreen("synchronization session.")) << Screen();
  Keys("Enter");  // OK on the message
  ASSERT_TRUE(WaitForScreen("[ ] Bob")) << Screen();  // handled users are deselected
  Keys("Escape");  // Close
  ASSERT_TRUE(WaitForScreen("RegImport-exit=0")) << Screen();

  EXPECT_EQ(std::distance(fs::directory_iterator(desktop_ + "Bob/Install"), fs::directory_iterator()),
            static_cast<long>(kHandheldFiles.size()));
  EXPECT_TRUE(fs::is_empty(desktop_ + "Alice/Install"));
  EXPECT_EQ(ReadFile(desktop_ + "conduits"), "CVan,1,CVDesktop.dll,CVDesktop,Corvane.dat,2\n");
}

}  // namespace
