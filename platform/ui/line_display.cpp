/*
 * Runs the line display on two background threads that are never joined. WriteLoop sleeps until
 * the system's generation counter moves. Each time it does, WriteChanges builds a snapshot of
 * every visible dialog's caption and control lines, keyed by dialog handle and control id. It
 * writes only the entries that are new or differ from the last snapshot, then keeps the new one.
 * ReadSteps hands each typed line to the operator script runner. Output is converted from the code
 * page to UTF-8 before it is written.
 */
#include "platform/ui/line_display.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "platform/code_page.h"
#include "platform/threads.h"
#include "platform/ui/operator.h"
#include "platform/ui/state.h"
#include "platform/ui/window_state.h"

namespace platform::ui::detail {
namespace {

// Each typed step waits at most five seconds for its dialog.
constexpr std::chrono::seconds kStepLimit{5};

// The lines a control shows; empty for controls without text of their own.
std::string ControlLine(const ControlInfo& control) {
  if (!control.visible) return "";
  switch (control.kind) {
    case ControlKind::StaticText:
      return control.text.empty() ? "" : "  " + control.text;
    case ControlKind::ProgressBar: {
      const int range = control.rangeMax - control.rangeMin;
      // For example, range 0..200 at position 55 gives 55*100/200 = 27, shown as 20%, so the line
      // changes only in 10% steps. An empty or inverted range shows 0%.
      const int percent = range > 0 ? (control.position - control.rangeMin) * 100 / range : 0;
      return "  progress " + std::to_string(percent / 10 * 10) + "%";
    }
    case ControlKind::ListBox: {
      std::string line = "  list " + std::to_string(control.id) + ":";
      for (size_t i = 0; i < control.items.size(); ++i) {
        // Selected items carry a '*' after their index, as in "  list 1000:  0* Red  1 Blue".
        line += "  " + std::to_string(i) + (control.items[i].selected ? "*" : "") + " " + control.items[i].text;
      }
      return line;
    }
    case ControlKind::PushButton:
    case ControlKind::CheckBox:
    case ControlKind::RadioButton: {
      std::string text;
      for (size_t i = 0; i < control.text.size(); ++i) {
        // A '&' is dropped and the character after it kept: "&Yes" shows "Yes" and "&&" shows "&".
        // A trailing '&' stays.
        if (control.text[i] == '&' && i + 1 < control.text.size()) ++i;
        text += control.text[i];
      }
      const char* mark = control.kind == ControlKind::PushButton ? "" : control.check ? " [x]" : " [ ]";
      return "  button " + std::to_string(control.id) + mark + ": " + text;
    }
    default:
      return "";
  }
}

// What was last written per dialog and control, so only changes are written.
using Shown = std::map<std::pair<Window, int>, std::string>;

void WriteChanges(Shown& shown) {
  std::string out;
  Shown now;
  for (const DialogInfo& dialog : ListDialogs()) {
    if (!dialog.visible) continue;
    // The caption uses control id -1 so it shares the map with controls. It is written only when
    // the dialog first appears, not when the caption text later changes.
    const auto captionKey = std::make_pair(dialog.handle, -1);
    now[captionKey] = dialog.caption;
    if (!shown.contains(captionKey)) out += "== " + dialog.caption + " ==\n";
    for (const ControlInfo& control : dialog.controls) {
      const std::string line = ControlLine(control);
      const auto key = std::make_pair(dialog.handle, control.id);
      // Controls with nothing to show stay out of the snapshot, so text they gain later counts as
      // new.
      if (line.empty()) continue;
      now[key] = line;
      const auto before = shown.find(key);
      if (before == shown.end() || before->second != line) out += line + "\n";
    }
  }
  // Replacing the snapshot drops dialogs that vanished; if they appear again, their caption and
  // every line are written again.
  shown = std::move(now);
  if (out.empty()) return;
  const std::string text = platform::CodePageToUtf8(out);
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

void WriteLoop(void*) {
  Shown shown;
  std::uint64_t seen = 0;
  for (;;) {
    {
      System& sys = Sys();
      std::unique_lock lock(sys.mutex);
      // Only the latest generation is remembered, so several changes between wakes give one write.
      // The lock is released before writing.
      sys.changed.wait(lock, [&] { return sys.generation != seen; });
      seen = sys.generation;
    }
    WriteChanges(shown);
  }
}

void ReadSteps(void*) {
  std::string line;
  while (std::getline(std::cin, line)) {
    std::string error;
    // Empty lines are ignored. A failed step's reason goes to stderr and reading continues.
    if (!line.empty() && !RunOperatorScript(line, kStepLimit, &error)) std::fprintf(stderr, "%s\n", error.c_str());
  }
}

bool Start(void (*loop)(void*)) {
  platform::ThreadHandle thread = platform::ThreadStart(loop, nullptr);
  if (!thread) return false;
  // The handle is closed at once; the thread is never joined.
  platform::ThreadClose(thread);  // runs for the life of the process
  return true;
}

}  // namespace

bool StartLineDisplay() {
  if (!Start(WriteLoop)) return false;
  const char* script = std::getenv("CORVANE_OPERATOR");
  // The writer starts first; if it cannot start, the reader is never tried. A non-empty
  // CORVANE_OPERATOR skips the stdin reader entirely.
  return (script != nullptr && *script != '\0') || Start(ReadSteps);
}

}  // namespace platform::ui::detail
