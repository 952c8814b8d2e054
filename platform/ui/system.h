// System services around the dialogs: the display, screen metrics, system
// colours, message boxes and help.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/types.h"

namespace platform::ui {

// headless: nothing drawn, state observable, an operator acts on dialogs.
// terminal: dialogs drawn in the terminal and driven from the keyboard.
// lines: as headless, and what the dialogs show is written as plain lines;
// each line read from stdin is an operator step.
enum class DisplayKind { Headless, Terminal, Lines };

// Chosen at the first window: CORVANE_DISPLAY=headless|terminal|lines,
// otherwise, when stdin and stdout are terminals, terminal if it can draw
// (TERM set and not "dumb") and lines if not, else headless. SelectDisplay
// decides before that; false once a display is running.
bool SelectDisplay(DisplayKind kind);
DisplayKind CurrentDisplay();

constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CXMAXIMIZED = 61;
constexpr int SM_CYMAXIMIZED = 62;
// Pixels (a character cell is 8 x 16); 0 for an unknown index. The headless
// screen is 640 x 384, a terminal's is its size in cells.
int GetSystemMetrics(int index);

constexpr int COLOR_BTNFACE = 15;
std::uint32_t GetSysColor(int index);  // 0xRRGGBB; 0 for an unknown index
// Changes a system colour and posts WM_SYSCOLORCHANGE to every dialog.
bool SetSysColor(int index, std::uint32_t colour);

// Message box types: buttons in the low 4 bits, icon, default button.
constexpr std::uint32_t MB_OK = 0x0;
constexpr std::uint32_t MB_OKCANCEL = 0x1;
constexpr std::uint32_t MB_ABORTRETRYIGNORE = 0x2;
constexpr std::uint32_t MB_YESNOCANCEL = 0x3;
constexpr std::uint32_t MB_YESNO = 0x4;
constexpr std::uint32_t MB_RETRYCANCEL = 0x5;
constexpr std::uint32_t MB_ICONERROR = 0x10;
constexpr std::uint32_t MB_ICONQUESTION = 0x20;
constexpr std::uint32_t MB_ICONWARNING = 0x30;
constexpr std::uint32_t MB_ICONINFORMATION = 0x40;
constexpr std::uint32_t MB_DEFBUTTON2 = 0x100;
constexpr std::uint32_t MB_DEFBUTTON3 = 0x200;

// Shows a modal message box (caption "Error" when empty) and returns the
// button chosen (IDOK, ...). Headless, "caption: text" goes to stderr, and
// the box is recorded and answered with the operator's queued answer, else
// its default button.
int MessageBox(Window owner, const std::string& text, const std::string& caption, std::uint32_t type);

struct MessageBoxRecord {
  Window owner = kNoWindow;
  std::string text;
  std::string caption;
  std::uint32_t type = 0;
  int answer = 0;
};
std::vector<MessageBoxRecord> RecordedMessageBoxes();

constexpr std::uint32_t HELP_CONTEXT = 0x0001;
// Opens help: records the request and, in a terminal, names the file and
// topic in a box. False when the help file does not exist.
bool WinHelp(Window owner, const std::string& file, std::uint32_t command, std::uintptr_t data);

struct HelpRequest {
  Window owner = kNoWindow;
  std::string file;
  std::uint32_t command = 0;
  std::uintptr_t data = 0;
};
std::vector<HelpRequest> RecordedHelpRequests();

// Tests: forgets the recorded message boxes and help requests.
void ClearRecords();

}  // namespace platform::ui
