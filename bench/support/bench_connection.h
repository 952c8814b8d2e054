// One client connection of the HTTP client to a URL, as the benchmarks drive
// it: a GET or a POST of SyncAgent messages, closed and freed at scope end.
#pragma once
#include <cstring>
#include <string>

#include "net/http_connection.h"
#include "xml/memory.h"

struct BenchConnection {
  HttpConnection connection;
  std::string url;
  BenchConnection(const std::string& address, bool get) : url(address) {
    std::memset(&connection, 0, sizeof connection);
    connection.url = url.data();
    connection.port = HttpUrlPort(connection.url);
    connection.method = get ? const_cast<char*>("GET") : nullptr;
    connection.contentType = TextDuplicate("application/vnd.syncml+xml");
  }
  ~BenchConnection() {
    HttpClose(&connection);
    MemFree(connection.contentType);
  }
  BenchConnection(const BenchConnection&) = delete;
  BenchConnection& operator=(const BenchConnection&) = delete;
};
