// Message boxes and help requests: shown in a terminal, recorded always.
#include <algorithm>
#include <cstdio>
#include <deque>
#include <mutex>

#include "platform/files.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/operator.h"
#include "platform/ui/system.h"

namespace platform::ui {
namespace {

// Shared recordings: every message box with its answer, every help request, and answers queued for
// headless boxes, all under the mutex.
struct Records {
  std::mutex mutex;
  std::vector<MessageBoxRecord> boxes;
  std::vector<HelpRequest> help;
  std::deque<int> answers;
};

Records& TheRecords() {
  // Allocated once and never deleted here, so the records outlive static destruction.
  static Records* records = new Records;
  return *records;
}

struct BoxButton {
  int id;
  const char* text;
};

std::vector<BoxButton> ButtonsOf(std::uint32_t type) {
  // The low four bits pick the button set; any other value gets OK alone.
  switch (type & 0xF) {
    case MB_OKCANCEL:
      return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
    case MB_ABORTRETRYIGNORE:
      return {{IDABORT, "&Abort"}, {IDRETRY, "&Retry"}, {IDIGNORE, "&Ignore"}};
    case MB_YESNOCANCEL:
      return {{IDYES, "&Yes"}, {IDNO, "&No"}, {IDCANCEL, "Cancel"}};
    case MB_YESNO:
      return {{IDYES, "&Yes"}, {IDNO, "&No"}};
    case MB_RETRYCANCEL:
      return {{IDRETRY, "&Retry"}, {IDCANCEL, "Cancel"}};
    default:
      return {{IDOK, "OK"}};
  }
}

size_t DefaultButtonIndex(std::uint32_t type, size_t count) {
  // DEFBUTTON3 is tested first, and the index is clamped to the buttons present. For example,
  // MB_YESNO with DEFBUTTON3 wants 2 and gets 1, which is No.
  size_t wanted = (type & MB_DEFBUTTON3) ? 2 : (type & MB_DEFBUTTON2) ? 1 : 0;
  return std::min(wanted, count - 1);
}

// Any button ends the box with its id; Esc (IDCANCEL) on a box with only OK
// means OK.
LResult BoxProc(Window dialog, std::uint32_t message, WParam wParam, LParam) {
  if (message != WM_COMMAND) return 0;
  int id = CommandId(wParam);
  // A command whose id is one of this box's buttons ends the box with that id; other commands
  // return 1.
  if (GetDlgItem(dialog, id) != kNoWindow) return EndDialog(dialog, id);
  // Only the OK-only box reaches this: in OK/Cancel, Cancel is a button and was caught above.
  if (id == IDCANCEL && GetDlgItem(dialog, IDOK) != kNoWindow && GetDlgItem(dialog, IDNO) == kNoWindow &&
      GetDlgItem(dialog, IDRETRY) == kNoWindow) {
    return EndDialog(dialog, IDOK);
  }
  return 1;
}

// A box sized to its text, in dialog units (4 per column, 8 per line).
int ShowBox(Window owner, const std::string& text, const std::string& caption, std::uint32_t type) {
  std::vector<BoxButton> buttons = ButtonsOf(type);
  int lines = 1;
  int widest = static_cast<int>(caption.size()) + 4;
  int column = 0;
  for (char c : text) {
    if (c == '\n') {
      ++lines;
      column = 0;
    } else {
      // widest ends as the longest text line, but never less than the caption length plus 4.
      widest = std::max(widest, ++column);
    }
  }
  constexpr int kButtonColumns = 12;
  // For example, widest 30 with two buttons gives max(30, 24) + 4 = 34 columns (136 units), kept
  // within 20..76.
  int columns = std::clamp(std::max(widest, static_cast<int>(buttons.size()) * kButtonColumns) + 4, 20, 76);
  DialogTemplate box;
  box.caption = caption;
  box.cx = columns * 4;
  box.cy = (lines + 4) * 8;
  box.style = kModalFrame | kPopup | kCaption | kSystemMenu | kCentred;
  box.controls.push_back({-1, ControlKind::StaticText, text, 8, 8, box.cx - 16, lines * 8, 0});
  // Buttons are centred: 34 columns with two buttons gives (34-24)/2*4 = 20 units of margin, and
  // buttons sit 48 units apart.
  int left = (columns - static_cast<int>(buttons.size()) * kButtonColumns) / 2 * 4;
  size_t chosen = DefaultButtonIndex(type, buttons.size());
  for (size_t i = 0; i < buttons.size(); ++i) {
    std::uint32_t style = i == chosen ? std::uint32_t{kDefaultButton} : 0u;
    box.controls.push_back({buttons[i].id, ControlKind::PushButton, buttons[i].text,
                            left + static_cast<int>(i) * kButtonColumns * 4, (lines + 2) * 8, 40, 8, style});
  }
  // The default button comes first in the Tab order so that it starts focused.
  std::rotate(box.controls.begin() + 1, box.controls.begin() + 1 + static_cast<long>(chosen),
              box.controls.begin() + 1 + static_cast<long>(chosen) + 1);
  return static_cast<int>(DialogBoxIndirectParam(box, "", owner, BoxProc, 0));
}

}  // namespace

int MessageBox(Window owner, const std::string& text, const std::string& caption, std::uint32_t type) {
  std::string title = caption.empty() ? "Error" : caption;
  std::vector<BoxButton> buttons = ButtonsOf(type);
  int answer;
  // Only a terminal shows the box. Otherwise the answer is the default button, unless the next
  // queued answer is one of this box's buttons. A queued answer that does not match is still
  // consumed.
  if (CurrentDisplay() == DisplayKind::Terminal) {
    answer = ShowBox(owner, text, title, type);
  } else {
    // Shown nowhere else: the text goes to stderr so unattended runs still say it.
    std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
    answer = buttons[DefaultButtonIndex(type, buttons.size())].id;
    Records& records = TheRecords();
    std::lock_guard lock(records.mutex);
    if (!records.answers.empty()) {
      int queued = records.answers.front();
      records.answers.pop_front();
      if (std::any_of(buttons.begin(), buttons.end(), [&](const BoxButton& b) { return b.id == queued; })) {
        answer = queued;
      }
    }
  }
  Records& records = TheRecords();
  std::lock_guard lock(records.mutex);
  // Boxes are recorded on every display.
  records.boxes.push_back(MessageBoxRecord{owner, text, title, type, answer});
  return answer;
}

std::vector<MessageBoxRecord> RecordedMessageBoxes() {
  Records& records = TheRecords();
  std::lock_guard lock(records.mutex);
  return records.boxes;
}

void QueueMessageBoxAnswer(int answer) {
  Records& records = TheRecords();
  std::lock_guard lock(records.mutex);
  records.answers.push_back(answer);
}

bool WinHelp(Window owner, const std::string& file, std::uint32_t command, std::uintptr_t data) {
  {
    Records& records = TheRecords();
    std::lock_guard lock(records.mutex);
    // The request is recorded before the file check, so a missing file is still recorded and
    // returns false.
    records.help.push_back(HelpRequest{owner, file, command, data});
  }
  if (!FileExists(file)) return false;
  if (CurrentDisplay() == DisplayKind::Terminal) {
    // Only HELP_CONTEXT adds the topic number to the text.
    std::string topic = command == HELP_CONTEXT ? "\nTopic " + std::to_string(data) : "";
    ShowBox(owner, file + topic, "Help", MB_OK | MB_ICONINFORMATION);
  }
  return true;
}

std::vector<HelpRequest> RecordedHelpRequests() {
  Records& records = TheRecords();
  std::lock_guard lock(records.mutex);
  return records.help;
}

void ClearRecords() {
  Records& records = TheRecords();
  std::lock_guard lock(records.mutex);
  records.boxes.clear();
  records.help.clear();
  records.answers.clear();
}

}  // namespace platform::ui
