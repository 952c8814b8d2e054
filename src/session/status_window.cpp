// The status thread. It makes its window, signals "eventclosethread", runs
// until asked to close, and signals again as it ends.
#include "session/status_window.h"

#include "platform/events.h"
#include "platform/threads.h"

namespace {

constexpr uint32_t kCloseWaitMs = 2000;
// The one window the status thread keeps.
constexpr StatusWindowHandle kStatusWindow = 1;

platform::EventHandle closeThreadEvent = nullptr;
platform::EventHandle closeRequest = nullptr;
platform::ThreadHandle statusThread = nullptr;

void StatusThread(void* argument) {
  auto* session = static_cast<SyncSession*>(argument);
  session->statusWindow = kStatusWindow;
  platform::EventSignal(closeThreadEvent);
  platform::EventWait(closeRequest, platform::kWaitForever);
  platform::EventSignal(closeThreadEvent);
}

}  // namespace

void OpenStatusWindow(SyncSession* session) {
  if (closeThreadEvent == nullptr) closeThreadEvent = platform::EventCreate(kCloseThreadEvent, false);
  if (closeRequest == nullptr) closeRequest = platform::EventCreate(nullptr, false);
  if (closeThreadEvent == nullptr || closeRequest == nullptr) return;
  statusThread = platform::ThreadStart(StatusThread, session);
  if (statusThread != nullptr) platform::EventWait(closeThreadEvent, platform::kWaitForever);
}

void ShowStatus(StatusWindowHandle, const char*, uint32_t) {}

void RequestStatusWindowClose(StatusWindowHandle window) {
  if (window == kStatusWindow) platform::EventSignal(closeRequest);
}

void AwaitStatusThreadEnd() {
  // Nothing would signal once the thread is gone: later closes need no wait.
  if (statusThread == nullptr) return;
  platform::EventWait(closeThreadEvent, kCloseWaitMs);
  platform::ThreadWait(statusThread, kCloseWaitMs);
  platform::ThreadClose(statusThread);
  statusThread = nullptr;
}
