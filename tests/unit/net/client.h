// A client connection as the session or the file download sets one up, for
// the tests, with the owned texts released at the end.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "net/http_connection.h"
#include "xml/memory.h"

struct TestClient {
  HttpConnection connection;
  std::string url;

  // A SyncAgent POST as the session fills it.
  static constexpr const char* kSyncType = "application/vnd.syncml+xml";

  explicit TestClient(std::string address, bool get = false) : url(std::move(address)) {
    std::memset(&connection, 0, sizeof connection);
    connection.url = url.data();
    connection.port = HttpUrlPort(connection.url);
    if (get) {
      connection.method = const_cast<char*>("GET");
    } else {
      connection.accept = const_cast<char*>(kSyncType);
      connection.acceptLanguage = const_cast<char*>("en-us");
      connection.contentType = TextDuplicate(kSyncType);
    }
  }
  ~TestClient() {
    HttpClose(&connection);
    MemFree(connection.contentType);
    MemFree(connection.requestTarget);
  }

  // Sends a POST body in one write, announcing its length first.
  int32_t Post(const std::string& body) {
    connection.contentLength = static_cast<int32_t>(body.size());
    return HttpWrite(&connection, body.data(), connection.contentLength);
  }

  // Reads the body in pieces until a read gives 0 or -1; *last gets that result.
  std::string ReadBody(int32_t piece = 4096, int32_t* last = nullptr) {
    std::string body;
    std::string buffer(static_cast<size_t>(piece), '\0');
    int32_t got;
    while ((got = HttpRead(&connection, buffer.data(), piece)) > 0) {
      EXPECT_LE(got, piece);
      body.append(buffer.data(), static_cast<size_t>(got));
    }
    if (last != nullptr) *last = got;
    return body;
  }
};
