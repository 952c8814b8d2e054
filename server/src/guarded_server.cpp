#include "guarded_server.h"

#include "deadline_stream.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <thread>

namespace cvserver {

namespace {

// Runs each connection on a thread of its own; shutdown waits for them all.
class ThreadPerConnection : public httplib::TaskQueue {
 public:
  void enqueue(std::function<void()> fn) override {
    {
      std::lock_guard lock(mutex_);
      ++running_;
    }
    auto run = [this, fn] {
      fn();
      std::lock_guard lock(mutex_);
      --running_;
      done_.notify_all();
    };
    try {
      std::thread(run).detach();
    } catch (const std::system_error&) {
      run();  // no thread to be had: served on the accepting thread
    }
  }
  void shutdown() override {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return running_ == 0; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  size_t running_ = 0;
};

// Plain SO_REUSEADDR lets the port be taken again at once after a restart,
// but unlike SO_REUSEPORT never by a second listener while this one lives.
void ExclusivePortOptions(socket_t sock) {
  int yes = 1;
  setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

// After the reply, the rest of a request the service stopped reading (a
// refused login's body) is read and dropped for a moment: closing with
// unread data would reset the connection and lose the reply on its way.
void DrainAfterReply(int sock, int wakeFd) {
  ::shutdown(sock, SHUT_WR);
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  char sink[16384];
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    pollfd fds[2] = {{sock, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    if (left.count() <= 0 || poll(fds, 2, static_cast<int>(left.count())) <= 0 || fds[1].revents) return;
    if (recv(sock, sink, sizeof sink, 0) <= 0) return;
  }
}

constexpr char kBusyReply[] =
    "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";

}  // namespace

GuardedServer::GuardedServer(ConnectionLimits limits, LogFn log, const std::string& tlsCert,
                             const std::string& tlsKey)
    : limits_(limits), log_(std::move(log)), wakeFd_(eventfd(0, EFD_CLOEXEC)),
      wantsTls_(!tlsCert.empty() || !tlsKey.empty()) {
  new_task_queue = [] { return new ThreadPerConnection; };
  set_socket_options(ExclusivePortOptions);
  if (!wantsTls_) return;
  // A client that goes away mid-reply must not kill the service: OpenSSL
  // writes with plain write(), which raises SIGPIPE.
  signal(SIGPIPE, SIG_IGN);
  tls_ = SSL_CTX_new(TLS_server_method());
  if (tls_ && (SSL_CTX_use_certificate_chain_file(tls_, tlsCert.c_str()) != 1 ||
               SSL_CTX_use_PrivateKey_file(tls_, tlsKey.c_str(), SSL_FILETYPE_PEM) != 1 ||
               SSL_CTX_check_private_key(tls_) != 1)) {
    SSL_CTX_free(tls_);
    tls_ = nullptr;
  }
}

bool GuardedServer::is_valid() const { return !wantsTls_ || tls_; }

GuardedServer::~GuardedServer() {
  Shutdown();
  if (wakeFd_ >= 0) close(wakeFd_);
  if (tls_) SSL_CTX_free(tls_);
}

void GuardedServer::WidenBacklog() {
  if (::listen(svr_sock_, static_cast<int>(limits_.total)) != 0) log_("cannot widen the listen backlog");
}

void GuardedServer::Shutdown() {
  uint64_t one = 1;
  if (wakeFd_ >= 0 && ::write(wakeFd_, &one, sizeof one) < 0) log_("cannot wake the connections");
  stop();
}

bool GuardedServer::Admit(const std::string& address, std::string& why) {
  std::lock_guard lock(mutex_);
  if (total_ >= limits_.total) why = "too many connections";
  else if (perAddress_[address] >= limits_.perAddress) why = "too many connections from this address";
  if (!why.empty()) return false;
  ++total_;
  ++perAddress_[address];
  return true;
}

void GuardedServer::Release(const std::string& address) {
  std::lock_guard lock(mutex_);
  --total_;
  if (--perAddress_[address] == 0) perAddress_.erase(address);
}

bool GuardedServer::process_and_close_socket(socket_t sock) {
  SSL* tls = tls_ ? SSL_new(tls_) : nullptr;
  if (tls) SSL_set_fd(tls, sock);
  DeadlineStream stream(sock, limits_, wakeFd_, tls);
  std::string address = SocketAddress(sock, true), why;
  if ((tls_ && !tls) || !Admit(address, why)) {
    log_("connection from " + address + " refused: " + (why.empty() ? "no TLS state" : why));
    if (!tls_) ::send(sock, kBusyReply, sizeof kBusyReply - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
  } else {
    bool closed = false;
    bool answered = stream.AwaitRequest() && (!tls || stream.Handshake()) &&
                    process_request(stream, true, closed, nullptr);
    if (!stream.failure().empty())
      log_("connection from " + address + " dropped: " + stream.failure());
    else if (answered && (!tls || SSL_shutdown(tls) >= 0))
      DrainAfterReply(sock, wakeFd_);
    Release(address);
  }
  if (tls) SSL_free(tls);
  ::shutdown(sock, SHUT_RDWR);
  ::close(sock);
  return true;
}

}  // namespace cvserver
