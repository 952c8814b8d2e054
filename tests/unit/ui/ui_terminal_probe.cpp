// Opens the action dialog in the terminal it runs in and reports the result
// on stdout and in the file named by its argument; its process id goes to
// that name plus ".pid" first.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/operator.h"
#include "platform/ui/system.h"
#include "test_dialogs.h"

using namespace platform::ui;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: ui_terminal_probe RESULT_FILE\n");
    return 2;
  }
  std::FILE* pid = std::fopen((std::string(argv[1]) + ".pid").c_str(), "w");
  if (!pid) return 1;
  std::fprintf(pid, "%ld\n", static_cast<long>(getpid()));
  std::fclose(pid);
  uitest::RegisterTestResources();
  std::printf("probe: before the dialog\n");
  std::fflush(stdout);
  // Output written while the dialog is on the screen must not be lost: once
  // the second radio button is chosen (keys reach only a drawn dialog), a
  // line is printed.
  // An operator may open and close the dialog before this thread looks, so it
  // stops looking once the dialog is over.
  std::atomic<bool> over{false};
  std::thread writer([&over] {
    Window dialog = kNoWindow;
    while (dialog == kNoWindow && !over) dialog = WaitForDialog(uitest::kActionDialog, std::chrono::milliseconds(100));
    // Centred on the screen, as the installer places its dialog.
    Rect rect;
    if (GetWindowRect(dialog, &rect)) {
      SetWindowPos(dialog, kNoWindow, (GetSystemMetrics(SM_CXMAXIMIZED) + rect.left - rect.right) / 2,
                   (GetSystemMetrics(SM_CYMAXIMIZED) + rect.top - rect.bottom) / 2, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER);
    }
    for (int i = 0; IsWindow(dialog) && i < 6000; ++i) {
      if (IsDlgButtonChecked(dialog, 405)) {
        std::printf("probe: during the dialog\n");
        std::fflush(stdout);
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
  uitest::ActionChoice choice;
  LResult result = DialogBoxParam(uitest::kModule, uitest::kActionDialog, kNoWindow, uitest::ActionProc,
                                  reinterpret_cast<LParam>(&choice));
  over = true;
  writer.join();
  // A message box after OK, answered in the terminal too.
  int answer = result == 0 ? MessageBox(kNoWindow, "Action chosen.\nKeep it?", "Corvane", MB_OKCANCEL | MB_ICONQUESTION)
                           : 0;
  char line[128];
  std::snprintf(line, sizeof line, "result=%ld action=%d kind=%d box=%d display=%s\n", static_cast<long>(result),
                choice.action, choice.kind, answer,
                CurrentDisplay() == DisplayKind::Terminal ? "terminal"
                : CurrentDisplay() == DisplayKind::Lines  ? "lines"
                                                          : "headless");
  std::printf("probe: %s", line);
  std::FILE* file = std::fopen(argv[1], "w");
  if (!file) return 1;
  std::fputs(line, file);
  std::fclose(file);
  return 0;
}
