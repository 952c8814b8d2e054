/*
 * Fetches each queued download in turn and writes its result code into the pending Status queued
 * beside it. The display is updated before every fetch. The list is freed afterwards, even when a
 * cancel ends the loop early.
 */
#include "session/download_step.h"

#include "session/engine.h"
#include "session/sync_session.h"
#include "store/download.h"
#include "syncml/compose_util.h"

namespace {

const char* NameOf(const XmlNode* node) {
  return node != nullptr && node->element != nullptr ? node->element->name : nullptr;
}

}  // namespace

// Downloads and their Statuses were queued side by side, so they are walked
// together.
void RunDownloads(SyncSession* session) {
  if (session->downloadList == nullptr) return;
  // The Status list may be missing or shorter than the download list; results are written only
  // while Statuses remain.
  XmlNode* status = session->downloadStatusList != nullptr ? session->downloadStatusList->firstChild : nullptr;
  for (XmlNode* item = session->downloadList->firstChild; item != nullptr; item = item->nextSibling) {
    // The item's first child names the URI to display, while the item's own name is what
    // DownloadFile receives.
    session->downloadUri = NameOf(item->firstChild);
    session->displayState = kDisplayDownloading;
    if (UpdateStatus(session) == kStateAborted) break;
    const uint16_t result = DownloadFile(NameOf(item), session);
    if (status != nullptr) {
      XmlAddNumber("Data", result, nullptr, status);
      status = status->nextSibling;
    }
    session->downloadUri = nullptr;
    // A cancel may be recorded in either field during the fetch.
    if (session->displayState == kStateAborted || session->state == kStateAborted) break;
  }
  // This is also reached after a break, so the list is freed on cancel too.
  session->downloadUri = nullptr;
  XmlFreeTree(session->downloadList);
  session->downloadList = nullptr;
}
