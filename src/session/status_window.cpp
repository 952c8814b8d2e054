// The status thread and its dialog. The thread makes the dialog, signals
// "eventclosethread", runs the dialog's message loop until the dialog is
// closed, and signals again as it ends.
#include "session/status_window.h"

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/events.h"
#include "platform/threads.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/messages.h"
#include "resources/syncagent_resources.h"

namespace ui = platform::ui;

namespace {

constexpr uint32_t kCloseWaitMs = 2000;
constexpr uint32_t kCloseRequest = ui::WM_USER + 1;
constexpr uint32_t kShowPendingPercent = ui::WM_USER + 2;
constexpr ui::WParam kAnimationTimer = 1;
constexpr unsigned kAnimationPeriodMs = 100;
constexpr uint32_t kKeepPosition = 200;
constexpr int kStatusTextCapacity = 261;

// Bitmap ids in the order they are shown; 111, 121, 131, 141 and 151 are not.
constexpr int kFrames[] = {156, 102, 103, 104, 105, 106, 107, 108, 109, 110, 112, 113, 114,
                           115, 116, 117, 118, 119, 120, 122, 123, 124, 125, 126, 127, 128,
                           129, 130, 132, 133, 134, 135, 136, 137, 138, 139, 140, 142, 143,
                           144, 145, 146, 147, 148, 149, 150, 152, 153, 154, 155};
constexpr int kFrameCount = sizeof kFrames / sizeof kFrames[0];
static_assert(kFrameCount == 50);

// What the window was last told, so that repeating it can be skipped.
struct ToldStatus {
  StatusWindowHandle window = ui::kNoWindow;
  std::string text;
  uint32_t percent = 0;
};
ToldStatus told;

// A change of the percentage alone is handed over without waiting for the
// window: a transfer changes it a hundred times or more, and each wait is a
// thread switch each way. The latest such percentage waits here, and one
// posted kShowPendingPercent at a time tells the window to show it; when
// several come while the window is busy, it shows the latest. Any other
// update is sent and waited for as before, and takes the place of what
// waits here, so the window never goes back to an older percentage.
constexpr uint32_t kNothingPending = UINT32_MAX;
std::atomic<uint32_t> pendingPercent{kNothingPending};
std::atomic<bool> showPendingPosted{false};

platform::EventHandle closeThreadEvent = nullptr;
platform::ThreadHandle statusThread = nullptr;
volatile uint8_t dialogClosed = 0;
int frameIndex = 0;

void DrawNextFrame(ui::Window dialog) {
  ui::StretchDrawBitmap(ui::GetDlgItem(dialog, kAnimationControl),
                        ui::LoadBitmap(kSyncAgentModule, kFrames[frameIndex]));
  frameIndex = (frameIndex + 1) % kFrameCount;
}

void ShowText(ui::Window dialog, const char* text, uint32_t percent) {
  char shown[kStatusTextCapacity] = {};
  ui::GetDlgItemText(dialog, kStatusTextControl, shown, sizeof shown);
  if (text != nullptr && std::string(shown) != text) ui::SetDlgItemText(dialog, kStatusTextControl, text);
  if (ItemNameChanged) {
    ItemNameChanged = 0;
    ui::SetDlgItemText(dialog, kItemNameControl, LastItemName);
  }
  if (percent != kKeepPosition) ui::SetProgressPosition(ui::GetDlgItem(dialog, kProgressControl), percent);
}

void ShowPendingPercent(ui::Window dialog) {
  showPendingPosted = false;  // before the take: a percentage left after it posts again
  const uint32_t percent = pendingPercent.exchange(kNothingPending);
  if (percent != kNothingPending && percent != kKeepPosition)
    ui::SetProgressPosition(ui::GetDlgItem(dialog, kProgressControl), percent);
}

void StatusThread(void* argument) {
  auto* session = static_cast<SyncSession*>(argument);
  const ui::Window dialog = ui::CreateDialogParam(kSyncAgentModule, kStatusDialog, ui::kNoWindow, StatusDialogProc, 0);
  session->statusWindow = dialog;
  platform::EventSignal(closeThreadEvent);
  if (dialog != ui::kNoWindow) {
    ui::Message message;
    while (ui::GetMessage(&message) > 0) {
      ui::TranslateMessage(&message);
      ui::DispatchMessage(&message);
      if (dialogClosed) break;
    }
  }
  platform::EventSignal(closeThreadEvent);
}

void ReleaseEvent() {
  platform::EventClose(closeThreadEvent);
  closeThreadEvent = nullptr;
}

}  // namespace

ui::LResult StatusDialogProc(ui::Window dialog, uint32_t message, ui::WParam wParam, ui::LParam lParam) {
  switch (message) {
    case ui::WM_INITDIALOG:
      dialogClosed = 0;
      ui::SetTimer(dialog, kAnimationTimer, kAnimationPeriodMs);
      return 1;
    case ui::WM_CLOSE:
    case ui::WM_QUIT:
      dialogClosed = 1;
      return 1;
    case ui::WM_COMMAND:
      if (ui::CommandId(wParam) != kCancelButton) return 0;
      CancelFlag = 1;  // the session closes the window at its next update
      return 1;
    case ui::WM_TIMER:
      DrawNextFrame(dialog);
      return 1;
    case ui::WM_USER:
      ShowText(dialog, reinterpret_cast<const char*>(wParam), static_cast<uint32_t>(lParam));
      return 1;
    case kShowPendingPercent:
      ShowPendingPercent(dialog);
      return 1;
    case kCloseRequest:
      ui::DestroyWindow(dialog);
      ui::PostQuitMessage(0);
      return 1;
    default:
      return 0;
  }
}

void OpenStatusWindow(SyncSession* session) {
  told = ToldStatus{};  // a new window, even under a recycled handle, starts blank
  pendingPercent = kNothingPending;
  showPendingPosted = false;
  closeThreadEvent = platform::EventCreate(kCloseThreadEvent, false);
  if (closeThreadEvent != nullptr) statusThread = platform::ThreadStart(StatusThread, session);
  if (statusThread == nullptr) {
    ReleaseEvent();
    return;
  }
  platform::EventWait(closeThreadEvent, platform::kWaitForever);
}

void ShowStatus(StatusWindowHandle window, const char* text, uint32_t percent) {
  if (window == ui::kNoWindow) return;
  // Every round trip to the window thread costs a thread switch each way; an
  // update that would change nothing on screen is not sent.
  const bool unchanged = window == told.window && text != nullptr && told.text == text && percent == told.percent &&
                         !ItemNameChanged;
  if (unchanged) return;
  const bool percentOnly = window == told.window && text != nullptr && told.text == text && !ItemNameChanged;
  told = {window, text != nullptr ? text : "", percent};
  if (percentOnly) {
    pendingPercent = percent;
    if (!showPendingPosted.exchange(true) && !ui::PostMessage(window, kShowPendingPercent, 0, 0))
      showPendingPosted = false;
    return;
  }
  pendingPercent = kNothingPending;
  ui::SendMessage(window, ui::WM_USER, reinterpret_cast<ui::WParam>(text), percent);
}

void RequestStatusWindowClose(StatusWindowHandle window) {
  if (window != ui::kNoWindow) ui::PostMessage(window, kCloseRequest, 0, 0);
}

void AwaitStatusThreadEnd() {
  // Nothing would signal once the thread is gone: later closes need no wait.
  if (statusThread == nullptr) return;
  platform::EventWait(closeThreadEvent, kCloseWaitMs);
  const bool ended = platform::ThreadWait(statusThread, kCloseWaitMs) == platform::WaitResult::Done;
  platform::ThreadClose(statusThread);
  statusThread = nullptr;
  // A thread that has not ended may still signal: its event stays.
  if (ended) ReleaseEvent();
}
