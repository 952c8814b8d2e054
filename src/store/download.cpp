// File downloads into the work folder.
#include "store/download.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "net/http_connection.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "plugin/feature.h"
#include "plugin/host_services.h"
#include "session/engine.h"
#include "session/sync_session.h"
#include "store/work_folder.h"
#include "xml/memory.h"

namespace {

// The body is read a piece at a time, each piece written to the file and
// shown in the status window. Pieces start at 4 KiB and double while they
// arrive within kQuickMs (a fast network: a read and a write per 4 KiB cost
// more than the download itself), up to 256 KiB; a piece that takes longer
// than kSlowMs halves the next, so on a slow link the window still moves
// every few tenths of a second.
constexpr int32_t kFirstPiece = 4096;
constexpr int32_t kLargestPiece = 256 * 1024;
constexpr int64_t kQuickMs = 20;
constexpr int64_t kSlowMs = 200;

int32_t NextPieceSize(int32_t size, int64_t tookMs) {
  if (tookMs < kQuickMs && size < kLargestPiece) return size * 2;
  if (tookMs > kSlowMs && size > kFirstPiece) return size / 2;
  return size;
}
constexpr uint16_t kDownloaded = 200;
constexpr uint16_t kNotDownloaded = 400;

// Everything after the last "/" or "\".
const char* FileNameOf(const char* url) {
  const char* name = url;
  for (const char* c = url; *c != '\0'; ++c)
    if (*c == '/' || *c == '\\') name = c + 1;
  return name;
}

// "." and ".." name folders, not files.
bool NamesAFile(const char* name) {
  return *name != '\0' && std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0;
}

void ReleaseConnection(HttpConnection* connection) {
  MemFree(connection->url);
  MemFree(connection->method);
  MemFree(connection->contentType);
  MemFree(connection->requestTarget);
}

// The file is whole only when the reply said so: a chunked body up to its
// last chunk, a plain one of exactly its Content-Length. A refused request,
// an empty body, or one the peer cut off is not the file.
bool BodyComplete(const HttpConnection* connection, int64_t received, bool bodyEnded) {
  if (connection->status != kHttpStatusOk || received == 0 || connection->replyCut) return false;
  if (connection->chunked) return bodyEnded;
  return received == connection->contentLength;
}

// Downloads of the plug-in's life are numbered, so a file never lands on the
// session's own work files (status-map, temporary item files), the host's
// files in the same folder, or another download; the URL's name stays at the
// end for the host.
std::string WorkFileName(const char* urlName) {
  static uint32_t downloads = 0;
  char prefix[24];
  std::snprintf(prefix, sizeof prefix, "DL%u-", ++downloads);
  return prefix + std::string(urlName);
}

}  // namespace

int ReceiveToFile(HttpConnection* connection, const char* path) {
  SyncSession* session = connection->owner;
  const platform::FileHandle file = platform::FileOpen(path, platform::FileMode::CreateAlways);
  if (file == platform::kNoFile) return -1;
  std::vector<unsigned char> piece(kLargestPiece);
  int32_t pieceSize = kFirstPiece;
  int64_t written = 0;
  bool bodyEnded = false;
  session->connection.contentLength = connection->contentLength;
  session->bytesReceived = 0;
  for (;;) {
    const int64_t startedMs = platform::ClockNowMs();
    const int32_t count = HttpRead(connection, piece.data(), pieceSize);
    bodyEnded = count < 0;
    if (count <= 0) break;
    pieceSize = NextPieceSize(pieceSize, platform::ClockNowMs() - startedMs);
    if (!platform::FileWrite(file, piece.data(), static_cast<size_t>(count))) {
      platform::FileClose(file);
      return -1;
    }
    written += count;
    session->bytesReceived = written > INT32_MAX ? INT32_MAX : static_cast<int32_t>(written);
    session->connection.contentLength = connection->contentLength;
    if (UpdateStatus(session) == kStateAborted) {
      platform::FileClose(file);
      return kStateAborted;
    }
  }
  platform::FileClose(file);
  UpdateStatus(session);
  return BodyComplete(connection, written, bodyEnded) ? 0 : -1;
}

uint16_t DownloadFile(const char* url, SyncSession* session) {
  HostServices* host = CurrentHost();
  if (url == nullptr || host == nullptr) return kNotDownloaded;
  const char* name = FileNameOf(url);
  std::string path;
  if (!NamesAFile(name) || !LocalPath(WorkFileName(name).c_str(), path)) return kNotDownloaded;
  HttpConnection connection;
  std::memset(&connection, 0, sizeof connection);
  connection.url = TextDuplicate(url);
  connection.method = TextDuplicate("GET");
  connection.port = HttpUrlPort(url);
  connection.owner = session;
  uint16_t result = kNotDownloaded;
  if (connection.url != nullptr && connection.method != nullptr && HttpConnect(&connection) == 0) {
    session->bytesReceived = 0;
    if (ReceiveToFile(&connection, path.c_str()) == 0 && host->InstallFile(path.c_str()) == 0)
      result = kDownloaded;
    HttpClose(&connection);
    // The host has installed it or refused it; either way nothing of it is
    // kept, least of all a partial file.
    platform::FileDelete(path);
  }
  ReleaseConnection(&connection);
  return result;
}
