// Peak resident memory while a reply of 64 MiB is received in 4,096-byte
// pieces and fed to the reply parser, as the session does: endless nested
// elements, and one Data element of 64 MiB, each as a plain body and as a
// chunked one (chunks of 4 KiB, or one chunk of the whole size). The client
// runs in a child process so that its peak is its own; a reply without
// a body gives the baseline. Reports, never asserts.
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "loopback.h"
#include "net/http_connection.h"
#include "xml/xml_parser.h"

namespace {

constexpr size_t kMiB = 1024 * 1024;
constexpr size_t kBodySize = 64 * kMiB;
constexpr int32_t kPiece = 4096;

enum class Framing { Plain, SmallChunks, OneChunk };

struct Case {
  const char* name;
  std::string head;     // the body's first bytes
  std::string pattern;  // then this, repeated up to the body size
  std::string tail;     // and these last
  Framing framing;
  size_t size;
};

bool SendAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t put = ::send(fd, data, size, MSG_NOSIGNAL);
    if (put <= 0) return false;
    data += put;
    size -= static_cast<size_t>(put);
  }
  return true;
}

bool SendChunk(int fd, const std::string& data, Framing framing) {
  if (framing != Framing::SmallChunks) return SendAll(fd, data.data(), data.size());
  char line[32];
  const int length = std::snprintf(line, sizeof line, "%zx\r\n", data.size());
  return SendAll(fd, line, static_cast<size_t>(length)) && SendAll(fd, data.data(), data.size()) &&
         SendAll(fd, "\r\n", 2);
}

// Serves the case's reply on one accepted connection, generated as it goes.
void Serve(int listener, const Case& c) {
  const int fd = ::accept(listener, nullptr, nullptr);
  if (fd < 0) return;
  char request[4096];
  ::recv(fd, request, sizeof request, 0);
  std::string header = "HTTP/1.1 200 OK\r\n";
  if (c.framing == Framing::Plain) header += "Content-Length: " + std::to_string(c.size) + "\r\n\r\n";
  else header += "Transfer-Encoding: chunked\r\n\r\n";
  if (c.framing == Framing::OneChunk) {
    char line[32];
    std::snprintf(line, sizeof line, "%zx\r\n", c.size);
    header += line;
  }
  bool ok = SendAll(fd, header.data(), header.size());
  size_t sent = 0;
  size_t repeated = 0;
  std::string piece;
  while (ok && sent < c.size) {
    piece.clear();
    if (sent == 0) piece = c.head;
    const size_t left = c.size - c.tail.size() - sent - piece.size();
    for (size_t i = 0; i < left && i < 65536; ++i) piece += c.pattern[repeated++ % c.pattern.size()];
    if (sent + piece.size() + c.tail.size() == c.size) piece += c.tail;
    ok = SendChunk(fd, piece, c.framing);
    sent += piece.size();
  }
  if (ok && c.framing == Framing::OneChunk) ok = SendAll(fd, "\r\n", 2);
  if (ok && c.framing != Framing::Plain) SendAll(fd, "0\r\n\r\n", 5);
  ::shutdown(fd, SHUT_WR);
  while (::recv(fd, request, sizeof request, 0) > 0) {
  }
  ::close(fd);
}

struct Outcome {
  long peakKiB = 0;
  double seconds = 0;
  int exitCode = -1;  // 0: read whole and parsed, 1: the parser refused it, 2: no connection
};

// The client: reads the reply in pieces and parses them without a receiver.
[[noreturn]] void ReceiveInChild(uint16_t port) {
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/";
  HttpStartup();
  HttpConnection connection;
  std::memset(&connection, 0, sizeof connection);
  connection.url = const_cast<char*>(url.c_str());
  connection.port = port;
  connection.method = const_cast<char*>("GET");
  if (HttpConnect(&connection) != 0) _exit(2);
  XmlParser parser{};
  char buffer[kPiece];
  int32_t got;
  int code = 0;
  while ((got = HttpRead(&connection, buffer, kPiece)) > 0) {
    if (XmlParseChunk(buffer, static_cast<uint32_t>(got), &parser, nullptr) < 0) code = 1;
  }
  HttpClose(&connection);
  XmlReleaseParser(&parser);
  _exit(code);
}

Outcome Run(const Case& c) {
  LoopbackListener listener;
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) ReceiveInChild(listener.port);
  Serve(listener.fd, c);
  Outcome outcome;
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  outcome.peakKiB = usage.ru_maxrss;
  outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

}  // namespace

int main() {
  const Case cases[] = {
      {"baseline: empty body", "", " ", "", Framing::Plain, 0},
      {"nested <a>, plain", "", "<a>", "", Framing::Plain, kBodySize},
      {"nested <a>, 4 KiB chunks", "", "<a>", "", Framing::SmallChunks, kBodySize},
      {"one Data element, plain", "<Data>", "d", "</Data>", Framing::Plain, kBodySize},
      {"one Data element, 4 KiB chunks", "<Data>", "d", "</Data>", Framing::SmallChunks, kBodySize},
      {"one Data element, one chunk", "<Data>", "d", "</Data>", Framing::OneChunk, kBodySize},
  };
  std::printf("%-34s %12s %9s  %s\n", "reply (64 MiB, read in 4 KiB)", "peak RSS", "seconds", "outcome");
  for (const Case& c : cases) {
    const Outcome outcome = Run(c);
    static const char* const kOutcomes[] = {"read whole", "refused by the parser", "no connection"};
    std::printf("%-34s %8.1f MiB %9.2f  %s\n", c.name, static_cast<double>(outcome.peakKiB) / 1024.0, outcome.seconds,
                outcome.exitCode >= 0 && outcome.exitCode <= 2 ? kOutcomes[outcome.exitCode] : "crashed");
    std::fflush(stdout);
  }
  return 0;
}
