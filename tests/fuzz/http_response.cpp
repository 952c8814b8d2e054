// The HTTP client reading arbitrary replies from a real loopback peer: every
// read stays within its buffer and its documented results, and a body never
// yields more bytes than the peer sent.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "loopback.h"
#include "net/http_connection.h"
#include "xml/memory.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// Replies are kept small enough to sit whole in the loopback buffers, so the
// peer can write one before the client starts reading.
constexpr size_t kMaxReply = 32 << 10;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static LoopbackListener listener;
  Check(listener.port != 0);
  if (size < 1 || size > kMaxReply) return 0;
  // The first byte chooses the reader's piece size and the request method.
  const int32_t piece = 1 + data[0] % 64 * 97;
  const bool get = (data[0] & 0x80) != 0;
  ++data;
  --size;

  std::string url = "http://127.0.0.1:" + std::to_string(listener.port) + "/f";
  HttpConnection connection;
  std::memset(&connection, 0, sizeof connection);
  connection.url = url.data();
  connection.port = listener.port;
  connection.method = get ? const_cast<char*>("GET") : nullptr;
  Check(HttpConnect(&connection) == 0);
  const int peer = ::accept(listener.fd, nullptr, nullptr);
  Check(peer >= 0);
  if (!get) Check(HttpWrite(&connection, "x", 1) == 1);
  Check(::send(peer, data, size, MSG_NOSIGNAL) == static_cast<ssize_t>(size));
  ::shutdown(peer, SHUT_WR);

  std::vector<unsigned char> buffer(static_cast<size_t>(piece));
  size_t total = 0;
  int32_t got;
  while ((got = HttpRead(&connection, buffer.data(), piece)) > 0) {
    Check(got <= piece);
    total += static_cast<size_t>(got);
    Check(total <= size);
  }
  Check(got == 0 || got == -1);

  ::close(peer);
  HttpClose(&connection);
  MemFree(connection.contentType);
  return 0;
}
