/*
 * A byte stream for the HTTP library over one accepted socket, optionally through a TLS
 * connection, where every read and write first waits in WaitFor until the socket is ready, a
 * deadline passes or the wake descriptor fires. Reads follow a moving deadline from ReadDeadline:
 * an idle limit before the first byte, then a limit that grows with the bytes received. Each write
 * gets a fresh deadline of its own. On any give-up, failure_ keeps a short reason for the server
 * to log. Handshake must run before the first TLS read or write.
 */
#include "deadline_stream.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace cvserver {

// Returns the numeric host, or "" when either lookup fails; in that case *port is left unchanged.
std::string SocketAddress(int sock, bool peer, int* port) {
  sockaddr_storage address{};
  socklen_t size = sizeof address;
  auto* raw = reinterpret_cast<sockaddr*>(&address);
  if ((peer ? getpeername(sock, raw, &size) : getsockname(sock, raw, &size)) != 0) return {};
  char host[NI_MAXHOST] = {}, service[NI_MAXSERV] = {};
  if (getnameinfo(raw, size, host, sizeof host, service, sizeof service,
                  NI_NUMERICHOST | NI_NUMERICSERV) != 0)
    return {};
  if (port) *port = std::atoi(service);
  return host;
}

// opened_ starts the idle clock that ReadDeadline uses until the first byte arrives.
DeadlineStream::DeadlineStream(int sock, const ConnectionLimits& limits, int wakeFd, SSL* tls)
    : sock_(sock), limits_(limits), wakeFd_(wakeFd), tls_(tls), opened_(Clock::now()) {}

// A TLS step that needs the peer: waits for what it wants, within deadline.
bool DeadlineStream::TlsWait(int result, Clock::time_point deadline) {
  int wants = SSL_get_error(tls_, result);
  if (wants == SSL_ERROR_WANT_READ) return WaitFor(POLLIN, deadline);
  if (wants == SSL_ERROR_WANT_WRITE) return WaitFor(POLLOUT, deadline);
  // Any other result, such as a protocol error or a closed connection, ends the TLS step.
  return false;
}

bool DeadlineStream::Handshake() {
  // A TLS connection's socket does not block: every TLS step that waits for
  // the peer goes through WaitFor and its deadline.
  fcntl(sock_, F_SETFL, fcntl(sock_, F_GETFL) | O_NONBLOCK);
  // The handshake gets one deadline for all its round trips, measured from when it starts.
  auto deadline = Clock::now() + std::chrono::seconds(limits_.headerSeconds);
  for (int rc; (rc = SSL_accept(tls_)) != 1;)
    if (!TlsWait(rc, deadline)) {
      // WaitFor may already have set a more exact reason, such as a stopping service; that reason
      // is kept.
      if (failure_.empty()) failure_ = "TLS handshake failed";
      return false;
    }
  return true;
}

DeadlineStream::Clock::time_point DeadlineStream::ReadDeadline() const {
  if (!started_) return opened_ + std::chrono::seconds(limits_.idleSeconds);
  // Example: headerSeconds 10, minBytesPerSecond 100 and 500 bytes received earn 5000 ms, so the
  // deadline is firstByte_ + 15 s.
  auto earned = std::chrono::milliseconds(received_ * 1000 / limits_.minBytesPerSecond);
  return firstByte_ + std::chrono::seconds(limits_.headerSeconds) + earned;
}

bool DeadlineStream::WaitFor(short events, Clock::time_point deadline) const {
  for (;;) {
    // The time left is recomputed on each pass, so interrupted or sliced polls never stretch the
    // deadline.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) {
      failure_ = events == POLLIN ? (started_ ? "request too slow" : "idle too long")
                                  : "the client did not read the reply";
      return false;
    }
    pollfd fds[2] = {{sock_, events, 0}, {wakeFd_, POLLIN, 0}};
    // The poll is capped at 1000 ms per slice, and the loop goes round again until the deadline.
    int n = poll(fds, 2, static_cast<int>(std::min<int64_t>(left.count(), 1000)));
    if (n < 0 && errno != EINTR) return false;
    if (n <= 0) continue;
    // The wake descriptor is checked first, so a stopping service ends the wait even when data is
    // waiting.
    if (fds[1].revents) {
      failure_ = "the service is stopping";
      return false;
    }
    // revents also carries POLLERR or POLLHUP, so the following recv or send sees the error or the
    // end of stream.
    if (fds[0].revents) return true;
  }
}

bool DeadlineStream::AwaitRequest() { return WaitFor(POLLIN, ReadDeadline()); }

bool DeadlineStream::is_readable() const { return WaitFor(POLLIN, ReadDeadline()); }

bool DeadlineStream::is_writable() const {
  return WaitFor(POLLOUT, Clock::now() + std::chrono::seconds(limits_.writeSeconds));
}

ssize_t DeadlineStream::read(char* ptr, size_t size) {
  ssize_t n;
  if (tls_) {
    int got;
    // SSL_read takes an int, so the size is clamped to INT32_MAX.
    while ((got = SSL_read(tls_, ptr, static_cast<int>(std::min<size_t>(size, INT32_MAX)))) <= 0) {
      // A clean TLS close reads as end of stream, as recv returning 0 would.
      if (SSL_get_error(tls_, got) == SSL_ERROR_ZERO_RETURN) return 0;
      if (!TlsWait(got, ReadDeadline())) return -1;
    }
    n = got;
  } else {
    if (!WaitFor(POLLIN, ReadDeadline())) return -1;
    do n = recv(sock_, ptr, size, 0);
    while (n < 0 && errno == EINTR);
  }
  if (n > 0) {
    // The rate clock starts at the first byte only; later bytes just add to received_.
    if (!started_) firstByte_ = Clock::now();
    started_ = true;
    received_ += static_cast<size_t>(n);
  }
  return n;
}

ssize_t DeadlineStream::write(const char* ptr, size_t size) {
  if (tls_) {
    // One deadline spans every retry of this write.
    auto deadline = Clock::now() + std::chrono::seconds(limits_.writeSeconds);
    int sent;
    while ((sent = SSL_write(tls_, ptr, static_cast<int>(std::min<size_t>(size, INT32_MAX)))) <= 0)
      if (!TlsWait(sent, deadline)) return -1;
    return sent;
  }
  if (!is_writable()) return -1;
  ssize_t n;
  // MSG_NOSIGNAL turns a vanished peer into an EPIPE error instead of SIGPIPE.
  do n = send(sock_, ptr, size, MSG_NOSIGNAL);
  while (n < 0 && errno == EINTR);
  return n;
}

void DeadlineStream::get_remote_ip_and_port(std::string& ip, int& port) const {
  ip = SocketAddress(sock_, true, &port);
}

void DeadlineStream::get_local_ip_and_port(std::string& ip, int& port) const {
  ip = SocketAddress(sock_, false, &port);
}

}  // namespace cvserver
