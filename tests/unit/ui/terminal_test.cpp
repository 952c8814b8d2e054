// The terminal display in a real terminal: a tmux session runs the probe
// program, keys are sent to it, and the pane and the result are read back.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Generous: the machine may be busy; the test polls and stops early.
constexpr auto kPatience = 60s;

std::string Shell(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return output;
  std::array<char, 4096> buffer;
  size_t count;
  while ((count = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) output.append(buffer.data(), count);
  pclose(pipe);
  return output;
}

class TmuxSession {
 public:
  TmuxSession() : socket_("corvane-ui-" + std::to_string(getpid()) + "-" + std::to_string(++sessions_)) {}
  ~TmuxSession() { Shell(Tmux() + " kill-server 2>/dev/null"); }
  std::string Tmux() const { return "tmux -L " + socket_ + " -f /dev/null"; }
  bool Start(const std::string& command) {
    std::string start = Tmux() + " new-session -d -s probe -x 90 -y 30 '" + command + "' 2>&1";
    return Shell(start).empty();
  }
  void Keys(const std::string& keys) { Shell(Tmux() + " send-keys -t probe " + keys); }
  std::string Pane() { return Shell(Tmux() + " capture-pane -p -t probe 2>/dev/null"); }
  void Resize(int columns, int rows) {
    Shell(Tmux() + " resize-window -t probe -x " + std::to_string(columns) + " -y " + std::to_string(rows));
  }
  // Polls the pane until `ready` holds for it, or gives up after kPatience.
  bool WaitUntil(const std::function<bool(const std::string&)>& ready) {
    auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < deadline) {
      if (ready(Pane())) return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }
  // Polls the pane until it holds every text.
  bool WaitFor(const std::vector<std::string>& texts) {
    return WaitUntil([&](const std::string& pane) {
      bool all = true;
      for (const std::string& text : texts) all = all && pane.find(text) != std::string::npos;
      return all;
    });
  }

 private:
  static inline int sessions_ = 0;
  std::string socket_;
};

std::string ReadFile(const std::string& path) {
  std::ifstream file(path);
  std::stringstream contents;
  contents << file.rdbuf();
  return contents.str();
}

// Runs the probe in the session, then reports whether the terminal was left
// in raw mode.
bool StartProbe(TmuxSession& tmux, const std::string& result, const std::string& environment = "") {
  std::remove(result.c_str());
  std::remove((result + ".pid").c_str());
  return tmux.Start("unset CORVANE_DISPLAY CORVANE_OPERATOR; " + environment + " " UI_TERMINAL_PROBE " " + result +
                    "; if stty -a | tr \" \" \"\\n\" | grep -qx -e -echo -e -icanon;"
                    " then echo probe: terminal left raw; else echo probe: terminal restored; fi;"
                    " echo probe: finished; sleep 600");
}

const std::vector<std::string> kDialogShown = {"Change HotSync Action", "(*) Synchronize the files",
                                               "[ ] Set as default"};

TEST(TerminalTest, DialogInARealTerminalIsDrivenByKeys) {
  if (Shell("command -v tmux").empty()) GTEST_SKIP() << "tmux is not installed";
  std::string result = ::testing::TempDir() + "ui_probe_result_" + std::to_string(getpid());
  TmuxSession tmux;
  ASSERT_TRUE(StartProbe(tmux, result));
  ASSERT_TRUE(tmux.WaitFor(kDialogShown)) << tmux.Pane();
  tmux.Keys("Down");  // the focused radio group moves on: Desktop overwrites handheld
  // The probe then prints a line, which shows behind the dialog.
  ASSERT_TRUE(tmux.WaitFor({"(*) Desktop overwrites handheld", "( ) Synchronize the files",
                            "probe: during the dialog"}))
      << tmux.Pane();
  tmux.Keys("a");  // mnemonic of "Set &as default"
  ASSERT_TRUE(tmux.WaitFor({"[x] Set as default"})) << tmux.Pane();
  tmux.Keys("Enter");  // the default button, OK
  // Then a message box: OK is the default and has the focus; Tab, Enter
  // presses Cancel.
  ASSERT_TRUE(tmux.WaitFor({"Corvane", "Action chosen.", "Keep it?", "[ OK ]", "[ Cancel ]"})) << tmux.Pane();
  tmux.Keys("Tab");
  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.WaitFor({"probe: finished"})) << tmux.Pane();
  EXPECT_EQ(ReadFile(result), "result=0 action=3 kind=1 box=2 display=terminal\n");
  // The terminal is back to normal: the program's own lines are readable and
  // the dialog is gone.
  std::string pane = tmux.Pane();
  EXPECT_NE(pane.find("probe: before the dialog\nprobe: during the dialog\nprobe: result=0"), std::string::npos)
      << pane;
  EXPECT_NE(pane.find("probe: result=0 action=3 kind=1 box=2 display=terminal"), std::string::npos) << pane;
  EXPECT_EQ(pane.find("Change HotSync Action"), std::string::npos) << pane;
  EXPECT_NE(pane.find("probe: terminal restored"), std::string::npos) << pane;
  std::remove(result.c_str());
  std::remove((result + ".pid").c_str());
}

TEST(TerminalTest, TerminalIsRestoredWhenASignalEndsTheProgram) {
  if (Shell("command -v tmux").empty()) GTEST_SKIP() << "tmux is not installed";
  std::string result = ::testing::TempDir() + "ui_probe_signal_" + std::to_string(getpid());
  TmuxSession tmux;
  ASSERT_TRUE(StartProbe(tmux, result));
  ASSERT_TRUE(tmux.WaitFor(kDialogShown)) << tmux.Pane();
  tmux.Keys("Down");
  ASSERT_TRUE(tmux.WaitFor({"probe: during the dialog"})) << tmux.Pane();
  long pid = std::stol(ReadFile(result + ".pid"));
  ASSERT_GT(pid, 1);
  ASSERT_EQ(kill(static_cast<pid_t>(pid), SIGTERM), 0);
  ASSERT_TRUE(tmux.WaitFor({"probe: finished"})) << tmux.Pane();
  std::string pane = tmux.Pane();
  EXPECT_NE(pane.find("probe: before the dialog\nprobe: during the dialog\n"), std::string::npos) << pane;
  EXPECT_NE(pane.find("probe: terminal restored"), std::string::npos) << pane;
  EXPECT_EQ(pane.find("Change HotSync Action"), std::string::npos) << pane;
  EXPECT_EQ(ReadFile(result), "");  // it never got to write a result
  std::remove((result + ".pid").c_str());
}

struct Frame {
  int left = -1, top = -1, width = 0, height = 0;
};

// A pane's line as one entry per character cell (each a UTF-8 sequence).
std::vector<std::string> Cells(const std::string& line) {
  std::vector<std::string> cells;
  for (char c : line) {
    if ((static_cast<unsigned char>(c) & 0xC0) == 0x80 && !cells.empty()) {
      cells.back() += c;
    } else {
      cells.emplace_back(1, c);
    }
  }
  return cells;
}

// The box whose top line holds the caption, in character cells of the pane.
Frame FrameOf(const std::string& pane, const std::string& caption) {
  Frame frame;
  std::istringstream lines(pane);
  std::string line;
  for (int row = 0; std::getline(lines, line); ++row) {
    const std::vector<std::string> cells = Cells(line);
    if (frame.top == -1) {
      const size_t corner = line.find("\u250c\u2500 " + caption);
      if (corner == std::string::npos) continue;
      frame.top = row;
      frame.left = static_cast<int>(Cells(line.substr(0, corner)).size());
      for (size_t x = frame.left + 1; x < cells.size() && frame.width == 0; ++x) {
        if (cells[x] == "\u2510") frame.width = static_cast<int>(x) - frame.left + 1;
      }
    } else if (frame.height == 0 && static_cast<int>(cells.size()) > frame.left && cells[frame.left] == "\u2514") {
      frame.height = row - frame.top + 1;
    }
  }
  return frame;
}

// Centred on a screen of that size, to within a cell.
bool CentredOn(const Frame& frame, int columns, int rows) {
  return frame.top >= 0 && frame.height > 0 && std::abs(2 * frame.left + frame.width - columns) <= 2 &&
         std::abs(2 * frame.top + frame.height - rows) <= 2;
}

TEST(TerminalTest, DialogStaysInViewAndCentredWhenTheTerminalIsResized) {
  if (Shell("command -v tmux").empty()) GTEST_SKIP() << "tmux is not installed";
  std::string result = ::testing::TempDir() + "ui_probe_resize_" + std::to_string(getpid());
  TmuxSession tmux;
  ASSERT_TRUE(StartProbe(tmux, result));
  const std::string caption = "Change HotSync Action";
  ASSERT_TRUE(tmux.WaitUntil([&](const std::string& pane) { return CentredOn(FrameOf(pane, caption), 90, 30); }))
      << tmux.Pane();
  const Frame size = FrameOf(tmux.Pane(), caption);

  // Smaller than the dialog: its top-left corner, caption and first lines show.
  tmux.Resize(size.width - 10, size.height - 4);
  ASSERT_TRUE(tmux.WaitUntil([&](const std::string& pane) {
    const Frame frame = FrameOf(pane, caption);
    return frame.left == 0 && frame.top == 0 && pane.find("(*) Synchronize the files") != std::string::npos;
  })) << tmux.Pane();
  // Larger again: centred on the new size.
  tmux.Resize(120, 40);
  ASSERT_TRUE(tmux.WaitUntil([&](const std::string& pane) { return CentredOn(FrameOf(pane, caption), 120, 40); }))
      << tmux.Pane();

  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.WaitFor({"Keep it?"})) << tmux.Pane();
  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.WaitFor({"probe: finished"})) << tmux.Pane();
  EXPECT_EQ(ReadFile(result), "result=0 action=0 kind=2 box=1 display=terminal\n");
  std::remove(result.c_str());
  std::remove((result + ".pid").c_str());
}

// A terminal that cannot draw: the dialog comes as plain lines, and lines
// typed are operator steps.
TEST(TerminalTest, DumbTerminalGetsPlainLinesAndTakesTypedSteps) {
  if (Shell("command -v tmux").empty()) GTEST_SKIP() << "tmux is not installed";
  std::string result = ::testing::TempDir() + "ui_probe_dumb_" + std::to_string(getpid());
  TmuxSession tmux;
  ASSERT_TRUE(StartProbe(tmux, result, "TERM=dumb"));
  ASSERT_TRUE(tmux.WaitFor({"== Change HotSync Action ==", "button 404 [x]: Synchronize the files",
                            "button 405 [ ]: Desktop overwrites handheld", "button 1: OK"}))
      << tmux.Pane();
  tmux.Keys("'press 405' Enter");
  ASSERT_TRUE(tmux.WaitFor({"button 405 [x]: Desktop overwrites handheld", "probe: during the dialog"}))
      << tmux.Pane();
  tmux.Keys("'press 1' Enter");
  ASSERT_TRUE(tmux.WaitFor({"probe: finished"})) << tmux.Pane();
  EXPECT_EQ(ReadFile(result), "result=0 action=3 kind=2 box=1 display=lines\n");
  const std::string pane = tmux.Pane();
  EXPECT_NE(pane.find("probe: terminal restored"), std::string::npos) << pane;
  std::remove(result.c_str());
  std::remove((result + ".pid").c_str());
}

}  // namespace
