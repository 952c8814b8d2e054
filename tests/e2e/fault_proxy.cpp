/*
 * Runs a loopback HTTP proxy between the client and the service that injects one planned fault. A
 * background thread accepts one connection at a time, reads the whole request, forwards it over a
 * new connection to the upstream port, and answers the client with the reply passed on, rewritten
 * or replaced according to the FaultPlan. Each POST gets a number in exchanges_. A plan hits its
 * own exchange, and persistent faults also hit every later one. plan_, exchanges_, upstream_,
 * holding_, replySizes_ and listener_ changes are guarded by lock_, and one byte on the wake pipe
 * both stops Serve and ends a Hold.
 */
#include "tests/e2e/fault_proxy.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace e2e {

namespace {

// Each wait for readable data gives up after this much silence.
constexpr int kIdleMs = 30000;
// Bytes no XML parser takes for a message, NUL included.
constexpr char kGarbage[] = "\x00\xff\x13<\x80\x01garbage\xfe";

// Returns true only when poll reports the descriptor ready. A timeout or an error gives false.
bool WaitReadable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, kIdleMs) == 1;
}

void SendAll(int fd, const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    // MSG_NOSIGNAL makes a closed peer return an error rather than raise SIGPIPE in the test
    // process. On any error the rest of the bytes is dropped.
    const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += static_cast<size_t>(n);
  }
}

// A request: its header, then as many body bytes as Content-Length says.
std::string ReadRequest(int fd) {
  std::string data;
  char buffer[4096];
  size_t headerEnd = std::string::npos;
  size_t wanted = 0;
  for (;;) {
    if (headerEnd == std::string::npos) {
      headerEnd = data.find("\r\n\r\n");
      if (headerEnd != std::string::npos) {
        headerEnd += 4;
        const size_t at = data.find("Content-Length:");
        // The 15 skips "Content-Length:". The header counts only when it lies before the blank
        // line, and without it the body is taken as empty. For a 100-byte header and a length of
        // 50, the function returns once 150 bytes have arrived.
        wanted = at != std::string::npos && at < headerEnd ? std::strtoul(data.c_str() + at + 15, nullptr, 10) : 0;
      }
    }
    if (headerEnd != std::string::npos && data.size() >= headerEnd + wanted) return data;
    // After 30 s of silence, or when the peer closes, whatever has arrived is returned.
    if (!WaitReadable(fd)) return data;
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return data;
    data.append(buffer, static_cast<size_t>(n));
  }
}

// Every descriptor is closed on exec, so the programs the tests start (the
// service, palm) never hold the proxy's ports open.
int Connect(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// The service closes after each reply (one request per connection).
std::string Forward(int port, const std::string& request) {
  const int fd = Connect(port);
  if (fd < 0) return "";
  SendAll(fd, request);
  std::string reply;
  char buffer[4096];
  // Reading ends when upstream closes or stays silent for kIdleMs, so a reply is complete only
  // because the service closes after it.
  while (WaitReadable(fd)) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    reply.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return reply;
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  // The search resumes after the inserted text, so a replacement that contains `from` is never
  // replaced again.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// Removes every element named tag, with its contents.
void RemoveElements(std::string& text, const std::string& tag) {
  // The search restarts at the same offset because the erase pulls the following text back to it.
  // "<Final/>" is removed up to its '>', and "<Anchor>…</Anchor>" up to the end of the closing
  // tag, whose length is the tag plus 3. When neither form is found, the loop stops.
  for (size_t at = text.find("<" + tag); at != std::string::npos; at = text.find("<" + tag, at)) {
    const size_t selfClosed = text.find("/>", at);
    const size_t close = text.find("</" + tag + ">", at);
    const size_t open = text.find('>', at);
    if (open != std::string::npos && selfClosed == open - 1) {
      text.erase(at, open + 1 - at);
    } else if (close != std::string::npos) {
      text.erase(at, close + tag.size() + 3 - at);
    } else {
      return;
    }
  }
}

// Anchor values written as milliseconds: three zeros more.
void WidenAnchors(std::string& body) {
  for (const char* tag : {"<Last>", "<Next>"}) {
    // Both tags are 6 characters long, so the value starts at at + 6. A non-empty value gets "000"
    // before its next '<', so 42 becomes 42000.
    for (size_t at = body.find(tag); at != std::string::npos; at = body.find(tag, at + 1)) {
      const size_t end = body.find('<', at + 6);
      if (end != std::string::npos && end > at + 6) body.insert(end, "000");
    }
  }
}

std::string Response(const std::string& status, const std::string& type, const std::string& body) {
  return "HTTP/1.1 " + status + "\r\nContent-Type: " + type + "\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n\r\n" + body;
}

// The reply with its body rewritten and its length fixed; unchanged when it
// is not a plain SyncAgent reply.
std::string Rewrite(const std::string& reply, Fault fault, const std::string& from, const std::string& to) {
  const size_t headerEnd = reply.find("\r\n\r\n");
  // A reply without a blank line, or one whose header says chunked, is passed on byte for byte.
  if (headerEnd == std::string::npos || reply.find("chunked") < headerEnd) return reply;
  std::string body = reply.substr(headerEnd + 4);
  // The service's address in the body is replaced by the proxy's, so the addresses in the reply
  // name the proxy.
  ReplaceAll(body, from, to);
  if (body.find("<SyncAgent") != std::string::npos) {
    if (fault == Fault::OmitFinal) RemoveElements(body, "Final");
    if (fault == Fault::NoAnchors) RemoveElements(body, "Anchor");
    if (fault == Fault::WideAnchors) WidenAnchors(body);
    if (fault == Fault::DeepNesting) {
      std::string nest;
      // Twenty empty nested Sync pairs go right after the 10-character "<SyncBody>".
      for (int i = 0; i < 20; ++i) nest += "<Sync>";
      for (int i = 0; i < 20; ++i) nest += "</Sync>";
      const size_t at = body.find("<SyncBody>");
      if (at != std::string::npos) body.insert(at + 10, nest);
    }
  }
  // The original headers are dropped and rebuilt around the new body length.
  return Response("200 OK", "application/vnd.syncml+xml", body);
}

bool Persistent(Fault fault) {
  // These faults apply to their exchange and to every later one. All the others apply only once.
  return fault == Fault::OmitFinal || fault == Fault::WideAnchors || fault == Fault::NoAnchors;
}

}  // namespace

FaultProxy::FaultProxy(int upstreamPort) : upstream_(upstreamPort) {
  // When the pipe cannot be made, the proxy neither listens nor starts its thread.
  if (::pipe2(wake_, O_CLOEXEC) != 0) return;
  if (Listen()) Start();
}

FaultProxy::~FaultProxy() {
  Stop();
  if (listener_ >= 0) ::close(listener_);
  for (int fd : wake_)
    if (fd >= 0) ::close(fd);
}

bool FaultProxy::Listen() {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int yes = 1;
  ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // With port_ at 0 the system picks a free port, which getsockname reads back. Heal later binds
  // the same number again, and SO_REUSEADDR allows that while old connections linger.
  address.sin_port = htons(static_cast<uint16_t>(port_));
  socklen_t size = sizeof address;
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(listener_, 8) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    ::close(listener_);
    listener_ = -1;
    return false;
  }
  port_ = ntohs(address.sin_port);
  return true;
}

// The thread uses this object, so it has to be joined before the object goes, which the destructor
// does through Stop.
void FaultProxy::Start() { thread_ = std::thread([this] { Serve(); }); }

void FaultProxy::Stop() {
  if (!thread_.joinable()) return;
  const char byte = 0;
  if (::write(wake_[1], &byte, 1) != 1) return;
  thread_.join();
}

void FaultProxy::Arm(const FaultPlan& plan) {
  std::lock_guard<std::mutex> guard(lock_);
  plan_ = plan;
  exchanges_ = 0;
  replySizes_.clear();
  // Refusing the first exchange has to happen at once, since no earlier exchange exists for
  // ServeOne to shut the port after. Once the listener is shut down, accept fails in Serve, which
  // then closes it.
  if (plan.fault == Fault::Refuse && plan.exchange <= 1 && listener_ >= 0) {
    ::shutdown(listener_, SHUT_RDWR);
  }
}

void FaultProxy::Heal() {
  // Stop runs before lock_ is taken because the thread it joins takes lock_ itself, and holding
  // lock_ here could deadlock. Stop's wake byte also ends a Hold.
  Stop();
  std::lock_guard<std::mutex> guard(lock_);
  plan_ = FaultPlan{};
  exchanges_ = 0;
  if (listener_ >= 0) ::close(listener_);
  listener_ = -1;
  // The listener is reopened on the same port number, so the client's registration keeps pointing
  // at the proxy.
  if (Listen()) Start();
}

void FaultProxy::Retarget(int upstreamPort) {
  std::lock_guard<std::mutex> guard(lock_);
  upstream_ = upstreamPort;
}

bool FaultProxy::Holding() {
  std::lock_guard<std::mutex> guard(lock_);
  return holding_;
}

std::vector<size_t> FaultProxy::ReplySizes() {
  std::lock_guard<std::mutex> guard(lock_);
  return replySizes_;
}

void FaultProxy::Serve() {
  for (;;) {
    pollfd polls[2] = {{wake_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
    // Without a listener only the wake pipe is watched. A failed poll is simply retried.
    if (::poll(polls, listener_ >= 0 ? 2 : 1, -1) <= 0) continue;
    if (polls[0].revents != 0) {
      char byte;
      (void)!::read(wake_[0], &byte, 1);
      return;
    }
    if (polls[1].revents == 0) continue;
    const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) {
      // A refused port: nobody is accepted until Heal.
      std::lock_guard<std::mutex> guard(lock_);
      ::close(listener_);
      listener_ = -1;
      continue;
    }
    // Connections are served one after another. A second client waits in the backlog while this
    // one runs, a Hold included.
    ServeOne(client);
  }
}

void FaultProxy::ServeOne(int client) {
  const std::string request = ReadRequest(client);
  const bool post = request.rfind("POST", 0) == 0;
  FaultPlan plan;
  int exchange = 0;
  int upstream = 0;
  {
    std::lock_guard<std::mutex> guard(lock_);
    // POSTs are numbered from 1 after Arm. Other requests are forwarded but never counted and
    // never hit.
    if (post) exchange = ++exchanges_;
    plan = plan_;
    upstream = upstream_;
  }
  // The request goes upstream before the fault is chosen, so the service sees every request even
  // when the client gets a fault.
  const std::string reply = Forward(upstream, request);
  if (post) {
    std::lock_guard<std::mutex> guard(lock_);
    replySizes_.push_back(reply.size());
  }
  // With exchange 2 and OmitFinal, POST 1 passes untouched while POSTs 2 and 3 lose Final. With
  // Reset, only POST 2 is hit.
  const bool hit = post && (exchange == plan.exchange || (Persistent(plan.fault) && exchange > plan.exchange));
  const Fault fault = hit ? plan.fault : Fault::None;
  const std::string from = "127.0.0.1:" + std::to_string(upstream);
  const std::string to = "127.0.0.1:" + std::to_string(port_);
  switch (fault) {
    case Fault::Reset: {
      // A zero linger time makes the close below send a reset instead of an orderly shutdown.
      const linger abort{1, 0};
      ::setsockopt(client, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
      break;
    }
    case Fault::Close: break;
    case Fault::Status500: SendAll(client, Response("500 Internal Server Error", "text/plain", "")); break;
    case Fault::Status503: SendAll(client, Response("503 Service Unavailable", "text/plain", "busy\n")); break;
    case Fault::Html:
      SendAll(client, Response("200 OK", "text/html", "<html><body><h1>Welcome</h1><p>Sign in</p></body></html>"));
      break;
    case Fault::Garbage:
      SendAll(client, Response("200 OK", "application/octet-stream", std::string(kGarbage, sizeof kGarbage - 1)));
      break;
    case Fault::Empty: SendAll(client, Response("200 OK", "application/vnd.syncml+xml", "")); break;
    case Fault::CutAt: {
      const std::string whole = Rewrite(reply, Fault::None, from, to);
      // cutAt counts bytes of the whole response, headers included. With 0, a 1000-byte response
      // and a fraction of 0.5 send the first 500 bytes.
      const size_t cut = plan.cutAt != 0 ? plan.cutAt : static_cast<size_t>(whole.size() * plan.cutFraction);
      SendAll(client, whole.substr(0, cut));
      break;
    }
    case Fault::Hold: {
      {
        std::lock_guard<std::mutex> guard(lock_);
        holding_ = true;
      }
      // Until Heal wakes the proxy; the wake byte is left for Serve.
      pollfd wake{wake_[0], POLLIN, 0};
      while (::poll(&wake, 1, -1) != 1) {
      }
      std::lock_guard<std::mutex> guard(lock_);
      holding_ = false;
      break;
    }
    // Rewrite applies only the faults it knows. For None and any fault without a case here, it
    // just fixes the addresses and the length.
    default: SendAll(client, Rewrite(reply, fault, from, to)); break;
  }
  // The port stops listening before the exchange that is to be refused.
  if (plan.fault == Fault::Refuse && post && exchange + 1 == plan.exchange) {
    // For Refuse at exchange 3, the port is shut once POST 2 has been answered.
    std::lock_guard<std::mutex> guard(lock_);
    ::shutdown(listener_, SHUT_RDWR);
  }
  ::close(client);
}

}  // namespace e2e
