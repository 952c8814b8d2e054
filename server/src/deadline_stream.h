// A connection's byte stream for the HTTP library, with deadlines instead
// of a per-read timeout: a request may begin only after an idle wait, but
// must then arrive at a minimum rate, so one byte every few seconds cannot
// hold a connection. Every wait also ends when the service stops.
#pragma once

#include "connection_limits.h"

#include <httplib.h>
#include <openssl/ssl.h>

#include <chrono>
#include <string>

namespace cvserver {

class DeadlineStream : public httplib::Stream {
 public:
  using Clock = std::chrono::steady_clock;
  // wakeFd becomes readable when the service stops. With `tls`, the bytes
  // go through that TLS connection (set up by Handshake).
  DeadlineStream(int sock, const ConnectionLimits& limits, int wakeFd, SSL* tls = nullptr);

  bool is_readable() const override;
  bool is_writable() const override;
  ssize_t read(char* ptr, size_t size) override;
  ssize_t write(const char* ptr, size_t size) override;
  void get_remote_ip_and_port(std::string& ip, int& port) const override;
  void get_local_ip_and_port(std::string& ip, int& port) const override;
  socket_t socket() const override { return sock_; }

  // Waits for the first byte of a request; false when none came in time.
  bool AwaitRequest();
  // The TLS handshake, within the header's bound; false when it failed.
  bool Handshake();
  // Why the connection was given up ("" while nothing went wrong).
  const std::string& failure() const { return failure_; }

 private:
  bool WaitFor(short events, Clock::time_point deadline) const;
  bool TlsWait(int result, Clock::time_point deadline);
  Clock::time_point ReadDeadline() const;

  int sock_;
  ConnectionLimits limits_;
  int wakeFd_;
  SSL* tls_;
  Clock::time_point opened_;
  Clock::time_point firstByte_{};
  bool started_ = false;
  size_t received_ = 0;
  mutable std::string failure_;
};

// The numeric address of either end of a connected socket.
std::string SocketAddress(int sock, bool peer, int* port = nullptr);

}  // namespace cvserver
