/*
 * Runs a scripted HTTP peer on its own thread. The constructor binds a loopback listener on a
 * system-chosen port, opens a wake pipe and starts Serve. Serve accepts one connection per reply,
 * in order. ServeOne reads the request, stores it under the lock, sends the reply bytes and may
 * then stall or trickle. The destructor writes one byte to the pipe. Every wait also polls the
 * pipe, so that byte wakes any wait and lets the thread be joined.
 */
#include "raw_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

RawServer::RawServer(std::vector<RawReply> replies) : replies_(std::move(replies)) {
  listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  // If bind, listen or getsockname fails, port_ stays 0.
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), size) == 0 && ::listen(listener_, 8) == 0 &&
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
    port_ = ntohs(address.sin_port);
  }
  // Without the pipe the thread could never be woken, so failing to create it aborts.
  if (::pipe(wake_) != 0) std::abort();
  // The thread starts only after every member it reads is set.
  thread_ = std::thread([this] { Serve(); });
}

RawServer::~RawServer() {
  const char stop = 1;
  // Nothing ever reads this byte, so the pipe stays readable and every later wait sees the stop at
  // once.
  if (::write(wake_[1], &stop, 1) != 1) std::abort();
  thread_.join();
  ::close(listener_);
  ::close(wake_[0]);
  ::close(wake_[1]);
}

std::string RawServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<std::string> RawServer::Requests() {
  std::lock_guard<std::mutex> guard(lock_);
  return requests_;
}

bool RawServer::WaitReadable(int fd) {
  // There is no timeout; a failed poll, such as one interrupted by a signal, is simply retried.
  pollfd watch[2] = {{fd, POLLIN, 0}, {wake_[0], POLLIN, 0}};
  while (::poll(watch, 2, -1) < 0) {
  }
  // A stop wins even when fd is readable at the same time.
  return (watch[1].revents & POLLIN) == 0;
}

void RawServer::Serve() {
  for (const RawReply& reply : replies_) {
    if (!WaitReadable(listener_)) return;
    const int connection = ::accept(listener_, nullptr, nullptr);
    if (connection < 0) return;
    ServeOne(connection, reply);
    ::close(connection);
  }
}

// Reads the request header and as much body as its Content-Length gives.
void RawServer::ServeOne(int connection, const RawReply& reply) {
  if (reply.readRequest) {
    std::string request;
    // wanted stays npos until the header ends, then becomes header end + 4 + Content-Length. For
    // example, a blank line at 100 with Content-Length: 10 gives 114.
    size_t wanted = std::string::npos;
    char buffer[65536];
    while (request.size() < wanted && WaitReadable(connection)) {
      const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
      // A return of 0 means the client closed, so a short request is stored as received.
      if (got <= 0) break;
      request.append(buffer, static_cast<size_t>(got));
      const size_t end = request.find("\r\n\r\n");
      if (wanted == std::string::npos && end != std::string::npos) {
        const size_t field = request.find("\r\nContent-Length: ");
        // 18 is the length of "\r\nContent-Length: ". Only that exact spelling counts, and only
        // inside the header; otherwise the body is taken as empty.
        const size_t body = field != std::string::npos && field < end ? std::strtoul(request.c_str() + field + 18, nullptr, 10) : 0;
        wanted = end + 4 + body;
      }
    }
    // Requests is read from the test's thread, so the append is guarded.
    std::lock_guard<std::mutex> guard(lock_);
    requests_.push_back(request);
  }
  // send may write only part of the bytes, so it loops. MSG_NOSIGNAL turns a closed client into an
  // error instead of SIGPIPE.
  for (size_t sent = 0; sent < reply.bytes.size();) {
    const ssize_t put = ::send(connection, reply.bytes.data() + sent, reply.bytes.size() - sent, MSG_NOSIGNAL);
    if (put <= 0) break;
    sent += static_cast<size_t>(put);
  }
  if (reply.stall || reply.trickleMs > 0) {
    pollfd watch = {wake_[0], POLLIN, 0};
    for (;;) {
      // A stall polls with no timeout until the stop. With a trickle, each timeout sends one byte,
      // and a failed send ends it.
      const int woken = ::poll(&watch, 1, reply.trickleMs > 0 ? reply.trickleMs : -1);
      if (woken > 0) break;
      if (woken == 0 && ::send(connection, "t", 1, MSG_NOSIGNAL) != 1) break;
    }
  }
}
