// Progress reporting: the message table, the item-name line, failures handed
// to the host and held on screen, and the one place a cancel is noticed.
#include <cstdio>
#include <cstring>

#include "platform/clock.h"
#include "plugin/feature.h"
#include "plugin/host_services.h"
#include "session/engine.h"
#include "session/status_window.h"
#include "syncml/address.h"

char LastItemName[kItemNameSize] = "";
// Starts at 1 so the dialog's first update writes the item-name line even before any name has been
// parsed.
volatile uint8_t ItemNameChanged = 1;
volatile uint8_t CancelFlag = 0;

namespace {

constexpr int kStatusTextSize = 1024;
// How long a failure text stays on screen before the calling session thread goes on.
constexpr uint32_t kFailureHoldMs = 2000;

enum class Progress { None, Sent, Received };

struct StatusMessage {
  const char* text;
  Progress progress;
  bool failure;
};

// Maps a display state to its text, which byte counter drives the bar, and whether it is a
// failure; state 12 and anything above 16 give an empty text and no bar movement.
StatusMessage MessageFor(uint8_t displayState) {
  switch (displayState) {
    case 0: return {"Activating   \t...", Progress::None, false};
    case 1: return {"Connecting  to Corvane", Progress::None, false};
    case 2: return {"Authenticated", Progress::None, false};
    case 3: return {"Synchronization in Progress", Progress::None, false};
    case 4: return {"Synchronization Complete", Progress::None, false};
    case 5: return {"Aborting Synchronization...", Progress::None, true};
    case 6: return {"Not authenticated", Progress::None, true};
    case 7: return {"Connection Not Available", Progress::None, true};
    case 8: return {"Unknown Error", Progress::None, true};
    case 9: return {"Low Memory", Progress::None, true};
    case 10:
    case 16: return {"Sending Message", Progress::Sent, false};
    case 11:
    case 15: return {"Receiving Updates", Progress::Received, false};
    case 13:
    case 14: return {"Downloading Applications", Progress::Received, false};
    default: return {"", Progress::None, false};
  }
}

// Unsigned 32-bit arithmetic, rounded down.
uint32_t Percentage(const SyncSession* session, Progress progress) {
  // Worked example: 512 bytes sent of a 2048-byte content length gives 51200 / 2048 = 25 percent.
  const uint32_t length = static_cast<uint32_t>(session->connection.contentLength);
  if (progress == Progress::Sent) {
    if (session->bytesSent <= 0 || length == 0) return 0;
    return static_cast<uint32_t>(session->bytesSent) * 100u / length;
  }
  if (progress == Progress::Received) {
    if (session->bytesReceived <= 0 || session->connection.contentLength <= 0) return 0;
    return static_cast<uint32_t>(session->bytesReceived) * 100u / length;
  }
  return 0;
}

void NoteItemName(const SyncSession* session) {
  // While downloading (display state 13) the name comes from the download URL, otherwise from the
  // target URI.
  const char* address = session->displayState == kDisplayDownloading ? session->downloadUri : session->targetUri;
  if (address == nullptr) return;
  ItemAddress parsed;
  ParseAddress(address, &parsed);
  // An unchanged name leaves the flag alone, so the window is not asked to rewrite the same line.
  if (std::strncmp(parsed.databaseName, LastItemName, kItemNameSize) == 0) return;
  std::snprintf(LastItemName, kItemNameSize, "%s", parsed.databaseName);
  ItemNameChanged = 1;
}

}  // namespace

void ClearCancelFlag() { CancelFlag = 0; }

// Shows the text for the session's display state and returns 0, or returns kStateAborted (5) once
// Cancel was pressed, after closing the window and marking the session aborted.
int UpdateStatus(SyncSession* session) {
  const StatusMessage message = MessageFor(session->displayState);
  char text[kStatusTextSize];
  std::snprintf(text, sizeof text, "%s", message.text);
  const uint32_t percent = Percentage(session, message.progress);
  HostServices* host = CurrentHost();
  // Failure texts (states 5 to 9) also go to the host as a message.
  if (message.failure && host != nullptr) host->ShowMessage(text);
  NoteItemName(session);
  ShowStatus(session->statusWindow, text, percent);
  // The update is shown before Cancel is looked at, and a cancelled failure skips the hold below.
  if (CancelFlag) {
    CloseStatusWindow(session);
    session->state = kStateAborted;
    return kStateAborted;
  }
  if (message.failure) platform::ClockSleep(kFailureHoldMs);
  return 0;
}
