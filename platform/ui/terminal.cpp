// The terminal display. While a dialog is visible the terminal is in raw
// mode on its alternate screen, so the program's own output on the normal
// screen stays as it was; what the program writes meanwhile is kept, shown
// behind the dialogs, and put on the normal screen when the terminal is put
// back: when the last dialog goes, at exit, and on fatal signals.
#include "platform/ui/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "platform/threads.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/geometry.h"
#include "platform/ui/key_decoder.h"
#include "platform/ui/messages.h"
#include "platform/ui/output_capture.h"
#include "platform/ui/placement.h"
#include "platform/ui/screen.h"
#include "platform/ui/state.h"

namespace platform::ui::detail {
namespace {

constexpr int kFatalSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL};
constexpr char kEnterScreen[] = "\x1b[?1049h\x1b[?25l\x1b[2J";
constexpr char kLeaveScreen[] = "\x1b[0m\x1b[?25h\x1b[?1049l";

// Shared with the signal handlers, so plain values only.
termios g_saved;
std::atomic<int> g_active{0};  // raw mode and alternate screen on
// Never take the screen again. With g_drawing it forms a handshake with the
// signal handler: the display thread raises g_drawing before it looks at
// g_exiting, the handler raises g_exiting before it looks at g_drawing, so
// the display cannot take the screen back behind the handler's back.
std::atomic<int> g_exiting{0};
std::atomic<int> g_drawing{0};
static_assert(std::atomic<int>::is_always_lock_free);
std::uint64_t g_hiddenAt = 0;       // change that hid the last dialog
ScreenSize g_laidOutFor;            // the screen size of the last picture (display thread only)
TerminalStyle g_style;              // set before the display thread starts
int g_terminal = -1;  // the terminal itself, whatever stdout is meanwhile
int g_wakeRead = -1;
int g_wakeWrite = -1;
struct sigaction g_previous[NSIG];

std::mutex& ScreenMutex() {
  static std::mutex* mutex = new std::mutex;
  return *mutex;
}

void WriteAll(const char* data, size_t size) {
  while (size > 0) {
    ssize_t written = write(g_terminal, data, size);
    if (written <= 0) return;
    data += written;
    size -= static_cast<size_t>(written);
  }
}

// Async-signal-safe.
void Restore() {
  if (!g_active) return;
  g_active = 0;
  WriteAll(kLeaveScreen, sizeof kLeaveScreen - 1);
  tcsetattr(STDIN_FILENO, TCSANOW, &g_saved);
  CaptureStop(g_terminal);
}

void OnFatalSignal(int signal) {
  g_exiting = 1;
  // Waits (bounded: the handler may have interrupted the drawing itself)
  // until the display thread has finished what it was drawing.
  for (int i = 0; i < 100 && g_drawing; ++i) poll(nullptr, 0, 1);  // 1 ms, async-signal-safe
  Restore();
  sigaction(signal, &g_previous[signal], nullptr);
  raise(signal);
}

void OnResize(int) {
  char byte = 'r';
  [[maybe_unused]] ssize_t ignored = write(g_wakeWrite, &byte, 1);
}

void AtExit() {
  std::lock_guard lock(ScreenMutex());
  g_exiting = 1;
  Restore();
}

// Called with the window system's mutex held. When the last dialog goes the
// screen is given back at once, so output the program writes next lands on
// the normal screen.
void OnChange(std::uint64_t generation, bool anyShown) {
  if (!anyShown) {
    std::lock_guard lock(ScreenMutex());
    Restore();
    g_hiddenAt = generation;
  }
  char byte = 'x';
  [[maybe_unused]] ssize_t ignored = write(g_wakeWrite, &byte, 1);
}

void Enter() {
  // What the program wrote before belongs on the normal screen.
  std::fflush(stdout);
  std::fflush(stderr);
  termios raw = g_saved;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  g_active = 1;
  WriteAll(kEnterScreen, sizeof kEnterScreen - 1);
  CaptureStart();
}

// The program's latest lines, at the bottom of the screen behind the dialogs.
void DrawOutput(Screen& screen) {
  std::string tail = CaptureTail(screen.rows());
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= tail.size() && !tail.empty()) {
    size_t end = tail.find('\n', start);
    std::string line = tail.substr(start, end == std::string::npos ? std::string::npos : end - start);
    std::erase(line, '\r');
    lines.push_back(line);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  int top = screen.rows() - static_cast<int>(lines.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    screen.Write(0, top + static_cast<int>(i), lines[i], screen.columns(), false);
  }
}

std::uint64_t CurrentGeneration() {
  System& sys = Sys();
  std::lock_guard lock(sys.mutex);
  return sys.generation;
}

// After a resize, a dialog that was centred on the old screen is centred on
// the new one; true when one moved.
bool Recentre(const std::vector<DialogInfo>& dialogs, ScreenSize size) {
  const ScreenSize before = g_laidOutFor;
  g_laidOutFor = size;
  if (before.width == 0 || (before.width == size.width && before.height == size.height)) return false;
  bool moved = false;
  for (const DialogInfo& dialog : dialogs) {
    if (!dialog.visible || !IsCentred(dialog.rect, before)) continue;
    const Rect centred = Centred(dialog.rect, size);
    moved = SetWindowPos(dialog.handle, kNoWindow, centred.left, centred.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER) || moved;
  }
  return moved;
}

// Takes the screen while dialogs are shown and draws them. A picture taken
// before the last dialog went away is stale and must not take the screen back.
void Refresh() {
  const ScreenSize size = TerminalScreenSize();
  std::uint64_t generation = CurrentGeneration();
  std::vector<DialogInfo> dialogs = ListDialogs();
  // Moving windows takes the window system's lock, so it happens before the
  // screen's (which the window system takes while holding its own).
  if (Recentre(dialogs, size)) {
    generation = CurrentGeneration();
    dialogs = ListDialogs();
  }
  bool shown = std::any_of(dialogs.begin(), dialogs.end(), [](const DialogInfo& d) { return d.visible; });
  std::lock_guard lock(ScreenMutex());
  g_drawing = 1;
  if (g_exiting || !shown || g_hiddenAt > generation) {
    g_drawing = 0;
    return;
  }
  if (!g_active) Enter();
  Screen screen(size.width / kCellWidth, size.height / kCellHeight);
  DrawOutput(screen);
  DrawVisibleDialogs(screen, dialogs);
  std::string frame = ToAnsi(screen, g_style);
  WriteAll(frame.data(), frame.size());
  g_drawing = 0;
}

void ReadKeys() {
  char buffer[256];
  ssize_t count = read(STDIN_FILENO, buffer, sizeof buffer);
  if (count <= 0) return;
  Window target = GetForegroundWindow();
  for (const KeyPress& press : DecodeKeys(std::string_view(buffer, static_cast<size_t>(count)))) {
    PostMessage(target, WM_KEYDOWN, press.key, press.shift ? kKeyShift : 0);
  }
}

void Loop(void*) {
  for (;;) {
    Refresh();
    int output;
    {
      std::lock_guard lock(ScreenMutex());
      output = g_active ? CaptureFd() : -1;
    }
    pollfd fds[3] = {{g_wakeRead, POLLIN, 0}, {output, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    // Keys are read only while a dialog is shown; otherwise they are the program's.
    int count = output != -1 ? 3 : 1;
    if (poll(fds, static_cast<nfds_t>(count), -1) < 0) continue;
    if (fds[0].revents & POLLIN) {
      char drain[256];
      while (read(g_wakeRead, drain, sizeof drain) > 0) {
      }
    }
    if (count == 3 && (fds[1].revents & (POLLIN | POLLHUP))) {
      std::lock_guard lock(ScreenMutex());
      g_drawing = 1;
      if (!g_exiting) CaptureDrain();
      g_drawing = 0;
    }
    if (count == 3 && (fds[2].revents & POLLIN)) ReadKeys();
  }
}

void InstallHandlers() {
  for (int signal : kFatalSignals) {
    struct sigaction action {};
    action.sa_handler = OnFatalSignal;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, &g_previous[signal]);
  }
  struct sigaction resize {};
  resize.sa_handler = OnResize;
  resize.sa_flags = SA_RESTART;
  sigemptyset(&resize.sa_mask);
  sigaction(SIGWINCH, &resize, nullptr);
}

}  // namespace

bool StartTerminal() {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return false;
  if (tcgetattr(STDIN_FILENO, &g_saved) != 0) return false;
  int wake[2];
  g_terminal = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
  if (g_terminal == -1) return false;
  if (pipe2(wake, O_NONBLOCK | O_CLOEXEC) != 0) return false;
  g_wakeRead = wake[0];
  g_wakeWrite = wake[1];
  g_style = TerminalStyleFromEnvironment();
  platform::ThreadHandle thread = platform::ThreadStart(Loop, nullptr);
  if (!thread) return false;
  platform::ThreadClose(thread);  // runs for the life of the process
  InstallHandlers();
  std::atexit(AtExit);
  System& sys = Sys();
  std::lock_guard lock(sys.mutex);
  sys.onChange = OnChange;
  return true;
}

ScreenSize TerminalScreenSize() {
  winsize size{};
  if (ioctl(g_terminal != -1 ? g_terminal : STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) {
    size.ws_col = 80;
    size.ws_row = 24;
  }
  return ScreenSize{size.ws_col * kCellWidth, size.ws_row * kCellHeight};
}

}  // namespace platform::ui::detail
