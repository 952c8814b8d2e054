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

void ReleaseEvents() {
  platform::EventClose(closeThreadEvent);
  platform::EventClose(closeRequest);
  closeThreadEvent = nullptr;
  closeRequest = nullptr;
}

}  // namespace

void OpenStatusWindow(SyncSession* session) {
  closeThreadEvent = platform::EventCreate(kCloseThreadEvent, false);
  closeRequest = platform::EventCreate(nullptr, false);
  if (closeThreadEvent != nullptr && closeRequest != nullptr)
    statusThread = platform::ThreadStart(StatusThread, session);
  if (statusThread == nullptr) {
    ReleaseEvents();
    return;
  }
  platform::EventWait(closeThreadEvent, platform::kWaitForever);
}

void ShowStatus(StatusWindowHandle, const char*, uint32_t) {}

void RequestStatusWindowClose(StatusWindowHandle window) {
  if (window == kStatusWindow) platform::EventSignal(closeRequest);
}

void AwaitStatusThreadEnd() {
  // Nothing would signal once the thread is gone: later closes need no wait.
  if (statusThread == nullptr) return;
  platform::EventWait(closeThreadEvent, kCloseWaitMs);
  const bool ended = platform::ThreadWait(statusThread, kCloseWaitMs) == platform::WaitResult::Done;
  platform::ThreadClose(statusThread);
  statusThread = nullptr;
  // A thread that has not ended may still signal: its events stay.
  if (ended) ReleaseEvents();
}
