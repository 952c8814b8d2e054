// Moving bytes: a message tree streamed into the connection (content files
// inserted in place), and a reply read in pieces and fed to the parser.
#include <cstring>

#include "net/http_connection.h"
#include "plugin/feature.h"
#include "plugin/host_services.h"
#include "session/engine.h"
#include "session/status_window.h"
#include "session/sync_session.h"
#include "store/local_files.h"
#include "xml/memory.h"
#include "xml/xml_parser.h"
#include "xml/xml_serializer.h"

namespace {

constexpr int32_t kReceiveBufferSize = 4096;
constexpr int32_t kFilePieceSize = 4096;
constexpr uint32_t kFreeMemoryFloor = 65536;

int32_t SaturatingAdd(int32_t total, int32_t count) {
  return total > INT32_MAX - count ? INT32_MAX : total + count;
}

int32_t Write(SyncSession* session, const void* bytes, int32_t length) {
  const int32_t written = HttpWrite(&session->connection, bytes, length);
  return written > 0 ? written : 0;
}

void WriteText(SyncSession* session, char* text) {
  if (text == nullptr) return;
  session->bytesSent = SaturatingAdd(session->bytesSent, Write(session, text, static_cast<int32_t>(std::strlen(text))));
}

void WriteOwnedText(SyncSession* session, char* text) {
  WriteText(session, text);
  MemFree(text);
}

bool HandheldLowOnMemory() {
  HostServices* host = CurrentHost();
  return host == nullptr || host->GetFreeMemory() < kFreeMemoryFloor;
}

}  // namespace

int SendTree(XmlNode* node, SyncSession* session) {
  // A node whose tag cannot be written (a holder, or a tag beyond the tag
  // buffer) counts nothing in the announced length: nothing of it is sent.
  char* startTag = XmlStartTag(node->element);
  if (startTag == nullptr) return UpdateStatus(session);
  WriteOwnedText(session, startTag);
  WriteOwnedText(session, XmlValueText(node->element));
  UpdateStatus(session);
  for (XmlNode* child = node->firstChild; child != nullptr; child = child->nextSibling) {
    if (UpdateStatus(session) == kStateAborted) return kStateAborted;
    SendTree(child, session);
  }
  if (node->contentFile != nullptr)
    session->bytesSent = SaturatingAdd(session->bytesSent, SendFileContent(node->contentFile, session));
  WriteOwnedText(session, XmlEndTag(node->element));
  return UpdateStatus(session);
}

int32_t SendFileContent(const char* contentFile, SyncSession* session) {
  if (contentFile == nullptr) return 0;
  char* piece = static_cast<char*>(MemAlloc(kFilePieceSize));
  if (piece == nullptr) return 0;
  int32_t total = 0;
  int32_t offset = 0;
  for (;;) {
    const int32_t count = LocalReadAt(contentFile, offset, piece, kFilePieceSize);
    if (count <= 0) break;
    total = SaturatingAdd(total, Write(session, piece, count));
    if (count > INT32_MAX - offset) break;
    offset += count;
  }
  MemFree(piece);
  LocalDelete(contentFile);
  return total;
}

XmlNode* ReceiveReply(SyncSession* session) {
  char* buffer = static_cast<char*>(MemAlloc(kReceiveBufferSize));
  if (buffer == nullptr) return nullptr;
  std::memset(buffer, 0, kReceiveBufferSize);
  session->bytesReceived = 0;
  session->replyRejected = 0;
  session->replyCut = 0;
  session->finalReceived = 0;
  session->displayState = kStateReceiving;
  session->state = kStateReceiving;
  int32_t count = HttpRead(&session->connection, buffer, kReceiveBufferSize);
  while (count > 0) {
    session->bytesReceived = SaturatingAdd(session->bytesReceived, count);
    const int parsed = XmlParseChunk(buffer, static_cast<uint32_t>(count), &session->reader, session);
    if (session->replyRejected) XmlReleaseParser(&session->reader);
    if (parsed == -1 || session->replyRejected || UpdateStatus(session) == kStateAborted) break;
    if (session->bytesReceived >= session->connection.contentLength && !session->connection.chunked) break;
    std::memset(buffer, 0, kReceiveBufferSize);
    if (HandheldLowOnMemory()) {
      session->state = kStateLowMemory;
      session->displayState = kStateLowMemory;
      UpdateStatus(session);
      break;
    }
    count = HttpRead(&session->connection, buffer, kReceiveBufferSize);
  }
  MemFree(buffer);
  // A read that gave way to Cancel ends the session as cancelled, not as a
  // lost connection.
  if (session->state == kStateReceiving && CancelFlag) UpdateStatus(session);
  // A reply nested deeper than the context stack was not read to its end:
  // what it asked for cannot all have been done.
  if (session->replyRejected && session->state != kStateAborted && session->state != kStateLowMemory) {
    session->state = kStateUnknownError;
    session->displayState = kStateUnknownError;
    UpdateStatus(session);
  }
  // A reply cut off part-way by a peer that closed, failed or fell silent is
  // a lost connection: what never arrived must not let the session count as
  // complete. (A reply with no bytes at all is handled below as before.)
  if (session->bytesReceived > 0 && session->connection.replyCut && session->state != kStateAborted &&
      session->state != kStateLowMemory) {
    session->replyCut = 1;
    session->state = kStateNoConnection;
    session->displayState = kStateNoConnection;
    UpdateStatus(session);
  }
  if (session->bytesReceived > 0) return session->responseRoot;
  session->state = kStateNoConnection;
  UpdateStatus(session);
  return nullptr;
}
