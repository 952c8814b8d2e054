// File downloads into the work folder.
#include "store/download.h"

#include <cstring>
#include <string>

#include "net/http_connection.h"
#include "platform/files.h"
#include "plugin/feature.h"
#include "plugin/host_services.h"
#include "session/engine.h"
#include "session/sync_session.h"
#include "store/work_folder.h"
#include "xml/memory.h"

namespace {

constexpr int32_t kPieceSize = 4096;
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
  MemFree(connection->chunkData);
  MemFree(connection->requestTarget);
}

// A refused request, an empty body or a plain body that stopped before its
// announced length is not the file.
bool BodyComplete(const HttpConnection* connection, int64_t received) {
  if (connection->status != kHttpStatusOk || received == 0) return false;
  return connection->chunked || connection->contentLength <= 0 || received >= connection->contentLength;
}

}  // namespace

int ReceiveToFile(HttpConnection* connection, const char* path) {
  SyncSession* session = connection->owner;
  const platform::FileHandle file = platform::FileOpen(path, platform::FileMode::CreateAlways);
  if (file == platform::kNoFile) return -1;
  unsigned char piece[kPieceSize];
  int64_t written = 0;
  session->connection.contentLength = connection->contentLength;
  session->bytesReceived = 0;
  for (;;) {
    const int32_t count = HttpRead(connection, piece, kPieceSize);
    if (count <= 0) break;
    if (!platform::FileWrite(file, piece, static_cast<size_t>(count))) {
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
  return BodyComplete(connection, written) ? 0 : -1;
}

uint16_t DownloadFile(const char* url, SyncSession* session) {
  HostServices* host = CurrentHost();
  if (url == nullptr || host == nullptr) return kNotDownloaded;
  const char* name = FileNameOf(url);
  std::string path;
  if (!NamesAFile(name) || !LocalPath(name, path)) return kNotDownloaded;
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
    // The host has taken its copy; a file cut short is of no use: neither
    // outlives the session in the work folder.
    platform::FileDelete(path);
  }
  ReleaseConnection(&connection);
  return result;
}
