/*
 * Chooses which display the windows appear on, and answers questions about the screen size and the
 * button face colour. The choice becomes fixed at the first EnsureDisplay call. Before that,
 * SelectDisplay may set it, and CurrentDisplay reports either that choice or what automatic
 * detection would pick. Detection honours an environment variable first. It then picks headless
 * unless both standard input and output are terminals, and lines when TERM is missing, empty or
 * "dumb".
 */
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/ui/display_host.h"
#include "platform/ui/geometry.h"
#include "platform/ui/line_display.h"
#include "platform/ui/messages.h"
#include "platform/ui/operator_host.h"
#include "platform/ui/state.h"
#include "platform/ui/system.h"
#include "platform/ui/terminal.h"

namespace platform::ui {
namespace {

// The headless screen is 80 by 24 character cells, expressed in pixels.
constexpr detail::ScreenSize kHeadlessScreen{80 * detail::kCellWidth, 24 * detail::kCellHeight};

struct DisplayChoice {
  std::mutex mutex;
  bool started = false;
  bool chosen = false;
  DisplayKind kind = DisplayKind::Headless;
};

DisplayChoice& Choice() {
  // The object is allocated once and never deleted, so it stays usable during static destruction.
  static DisplayChoice* choice = new DisplayChoice;
  return *choice;
}

DisplayKind AutomaticDisplay() {
  const char* wanted = std::getenv("CORVANE_DISPLAY");
  if (wanted && std::strcmp(wanted, "headless") == 0) return DisplayKind::Headless;
  if (wanted && std::strcmp(wanted, "terminal") == 0) return DisplayKind::Terminal;
  if (wanted && std::strcmp(wanted, "lines") == 0) return DisplayKind::Lines;
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return DisplayKind::Headless;
  const char* term = std::getenv("TERM");
  return term == nullptr || *term == '\0' || std::strcmp(term, "dumb") == 0 ? DisplayKind::Lines
                                                                            : DisplayKind::Terminal;
}

}  // namespace

bool SelectDisplay(DisplayKind kind) {
  DisplayChoice& choice = Choice();
  std::lock_guard lock(choice.mutex);
  // Once the display has started, the choice cannot change. The call only reports whether the
  // running display is the one asked for, and a terminal that fell back to headless counts as
  // headless.
  if (choice.started) return choice.kind == kind;
  choice.chosen = true;
  choice.kind = kind;
  return true;
}

DisplayKind CurrentDisplay() {
  DisplayChoice& choice = Choice();
  std::lock_guard lock(choice.mutex);
  return choice.started || choice.chosen ? choice.kind : AutomaticDisplay();
}

namespace detail {

void EnsureDisplay() {
  DisplayChoice& choice = Choice();
  std::lock_guard lock(choice.mutex);
  if (choice.started) return;
  choice.started = true;
  // An explicit SelectDisplay choice overrides detection.
  if (!choice.chosen) choice.kind = AutomaticDisplay();
  // A terminal that cannot be used falls back to headless.
  if (choice.kind == DisplayKind::Terminal && !StartTerminal()) choice.kind = DisplayKind::Headless;
  if (choice.kind == DisplayKind::Lines && !StartLineDisplay()) choice.kind = DisplayKind::Headless;
  // The operator script starts for every display except the terminal, including after a failed
  // terminal has fallen back to headless.
  if (choice.kind != DisplayKind::Terminal) {
    const char* script = std::getenv("CORVANE_OPERATOR");
    if (script && *script) StartOperatorScript(script);
  }
}

ScreenSize CurrentScreenSize() {
  // Only the terminal reports its real size; every other display reports the fixed headless size.
  return CurrentDisplay() == DisplayKind::Terminal ? TerminalScreenSize() : kHeadlessScreen;
}

}  // namespace detail

int GetSystemMetrics(int index) {
  detail::ScreenSize screen = detail::CurrentScreenSize();
  switch (index) {
    case SM_CXSCREEN:
    case SM_CXMAXIMIZED:
      return screen.width;
    case SM_CYSCREEN:
    case SM_CYMAXIMIZED:
      return screen.height;
    default:
      return 0;
  }
}

std::uint32_t GetSysColor(int index) {
  detail::System& sys = detail::Sys();
  std::lock_guard lock(sys.mutex);
  return index == COLOR_BTNFACE ? sys.buttonFace : 0;
}

bool SetSysColor(int index, std::uint32_t colour) {
  if (index != COLOR_BTNFACE) return false;
  std::vector<Window> dialogs;
  {
    detail::System& sys = detail::Sys();
    std::lock_guard lock(sys.mutex);
    // Only the low 24 bits are kept.
    sys.buttonFace = colour & 0xFFFFFF;
    // The dialog list is copied so that WM_SYSCOLORCHANGE can be posted after the lock is
    // released.
    dialogs = sys.zorder;
  }
  for (Window dialog : dialogs) PostMessage(dialog, WM_SYSCOLORCHANGE, 0, 0);
  return true;
}

}  // namespace platform::ui
