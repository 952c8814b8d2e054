#include "platform/sockets.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/clock.h"

namespace platform {
namespace {

std::atomic<bool> failStartup{false};

// Handles are descriptors plus one, so that 0 stays "no socket".
int Descriptor(Socket socket) { return socket - 1; }
Socket FromDescriptor(int fd) { return fd + 1; }

bool Transient(int error) { return error == EAGAIN || error == EWOULDBLOCK || error == EINTR; }

}  // namespace

int SocketStartup(int /*version*/) { return failStartup.load() ? -1 : 0; }

void SocketFailStartup(bool fail) { failStartup.store(fail); }

Socket SocketCreate() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_TCP);
  if (fd < 0) return kNoSocket;
  // A message goes out in many small writes and is then answered: with
  // Nagle's algorithm its last write could wait for the peer's delayed
  // acknowledgement (40 ms on Linux) before the server even sees it.
  const int on = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  return FromDescriptor(fd);
}

bool SocketResolve(const char* host, uint32_t* addressNetworkOrder) {
  if (host == nullptr || *host == '\0') return false;
  struct addrinfo hints;
  std::memset(&hints, 0, sizeof hints);
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  struct addrinfo* found = nullptr;
  if (::getaddrinfo(host, nullptr, &hints, &found) != 0 || found == nullptr) return false;
  *addressNetworkOrder = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
  ::freeaddrinfo(found);
  return true;
}

int SocketConnect(Socket socket, uint32_t addressNetworkOrder, uint16_t port) {
  struct sockaddr_in address;
  std::memset(&address, 0, sizeof address);
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = addressNetworkOrder;
  if (::connect(Descriptor(socket), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return 0;
  // Interrupted, the connect goes on in the background like one in progress.
  return errno == EINPROGRESS || errno == EINTR ? 1 : -1;
}

int SocketConnectResult(Socket socket) {
  int error = 0;
  socklen_t size = sizeof error;
  if (::getsockopt(Descriptor(socket), SOL_SOCKET, SO_ERROR, &error, &size) != 0) return -1;
  return error == 0 ? 0 : -1;
}

int64_t SocketSend(Socket socket, const void* data, size_t length) {
  // MSG_NOSIGNAL: a peer that has gone is an error result, not a signal.
  const ssize_t sent = ::send(Descriptor(socket), data, length, MSG_DONTWAIT | MSG_NOSIGNAL);
  if (sent >= 0) return sent;
  return Transient(errno) ? kSocketWouldBlock : kSocketError;
}

int64_t SocketReceive(Socket socket, void* buffer, size_t length) {
  const ssize_t got = ::recv(Descriptor(socket), buffer, length, MSG_DONTWAIT);
  if (got >= 0) return got;
  return Transient(errno) ? kSocketWouldBlock : kSocketError;
}

int SocketWait(Socket socket, SocketReady what, uint32_t statedMs) {
  if (socket <= kNoSocket) return -1;
  struct pollfd watch;
  watch.fd = Descriptor(socket);
  watch.events = what == SocketReady::Read ? POLLIN : POLLOUT;
  watch.revents = 0;
  const WaitLimit limit(statedMs);
  for (;;) {
    const int result = ::poll(&watch, 1, limit.RemainingMs());
    if (result > 0) return (watch.revents & POLLNVAL) ? -1 : 1;
    if (result == 0) {
      limit.Expired();
      return 0;
    }
    if (errno != EINTR) return -1;
  }
}

int SocketShutdown(Socket socket) {
  if (socket <= kNoSocket) return -1;
  return ::shutdown(Descriptor(socket), SHUT_RDWR) == 0 ? 0 : -1;
}

int SocketClose(Socket socket) {
  if (socket <= kNoSocket) return -1;
  return ::close(Descriptor(socket)) == 0 ? 0 : -1;
}

}  // namespace platform
