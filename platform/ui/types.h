// Basic types of the window system: handles, messages, message numbers and
// the other numeric constants the dialogs use. Numbers keep their classic
// Windows values so that texts such as "message 1025" mean what they say.
#pragma once
#include <cstdint>

namespace platform::ui {

// A window (dialog or control). Handles are never reused, so a stale handle
// simply names no window. 0 is no window.
using Window = std::uint32_t;
constexpr Window kNoWindow = 0;

using WParam = std::uintptr_t;
using LParam = std::intptr_t;
using LResult = std::intptr_t;

struct Message {
  Window window = kNoWindow;
  std::uint32_t message = 0;
  WParam wParam = 0;
  LParam lParam = 0;
};

// Screen rectangle in pixels; one character cell of the terminal is 8 x 16
// pixels and one dialog unit is 2 x 2 pixels.
struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

// A dialog procedure: returns non-zero when it handled the message; that
// value is also what SendMessage returns.
using DialogProc = LResult (*)(Window dialog, std::uint32_t message, WParam wParam, LParam lParam);

// Window messages.
constexpr std::uint32_t WM_NULL = 0x0000;
constexpr std::uint32_t WM_DESTROY = 0x0002;
constexpr std::uint32_t WM_CLOSE = 0x0010;
constexpr std::uint32_t WM_QUIT = 0x0012;
constexpr std::uint32_t WM_SYSCOLORCHANGE = 0x0015;
constexpr std::uint32_t WM_HELP = 0x0053;
constexpr std::uint32_t WM_KEYDOWN = 0x0100;
constexpr std::uint32_t WM_CHAR = 0x0102;
constexpr std::uint32_t WM_INITDIALOG = 0x0110;
constexpr std::uint32_t WM_COMMAND = 0x0111;
constexpr std::uint32_t WM_SYSCOMMAND = 0x0112;
constexpr std::uint32_t WM_TIMER = 0x0113;
constexpr std::uint32_t WM_USER = 0x0400;  // first message free for programs

// WM_SYSCOMMAND command.
constexpr WParam SC_CLOSE = 0xF060;

// WM_COMMAND: low word control id, high word notification.
constexpr std::uint16_t BN_CLICKED = 0;
constexpr std::uint16_t LBN_SELCHANGE = 1;
constexpr WParam MakeCommand(int id, std::uint16_t notification) {
  return (static_cast<WParam>(notification) << 16) | (static_cast<WParam>(id) & 0xFFFF);
}
constexpr int CommandId(WParam wParam) { return static_cast<int>(wParam & 0xFFFF); }
constexpr std::uint16_t CommandNotification(WParam wParam) {
  return static_cast<std::uint16_t>((wParam >> 16) & 0xFFFF);
}

// Dialog results and message-box answers.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// Keys carried by WM_KEYDOWN (wParam); lParam is kKeyShift when Shift was held.
constexpr WParam VK_TAB = 0x09;
constexpr WParam VK_RETURN = 0x0D;
constexpr WParam VK_ESCAPE = 0x1B;
constexpr WParam VK_SPACE = 0x20;
constexpr WParam VK_LEFT = 0x25;
constexpr WParam VK_UP = 0x26;
constexpr WParam VK_RIGHT = 0x27;
constexpr WParam VK_DOWN = 0x28;
constexpr WParam VK_F1 = 0x70;
constexpr LParam kKeyShift = 1;

}  // namespace platform::ui
