// A raw-socket HTTP peer on 127.0.0.1 for replies no library would send. It
// serves one scripted reply per connection, in order, on its own thread, and
// keeps the exact bytes of every request it read.
#pragma once
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct RawReply {
  std::string bytes;    // sent as they stand after the request was read
  bool stall = false;   // keep the connection open (silent) until the server stops
  bool readRequest = true;  // false: never read from the connection at all
  int trickleMs = 0;        // then one more byte every so often until the server stops
};

class RawServer {
 public:
  explicit RawServer(std::vector<RawReply> replies);
  ~RawServer();
  uint16_t Port() const { return port_; }
  std::string Url(const std::string& path = "/") const;
  // The requests read so far, each as received (header and body).
  std::vector<std::string> Requests();

 private:
  void Serve();
  void ServeOne(int connection, const RawReply& reply);
  bool WaitReadable(int fd);  // false once the server is stopping

  std::vector<RawReply> replies_;
  int listener_ = -1;
  int wake_[2] = {-1, -1};
  uint16_t port_ = 0;
  std::mutex lock_;
  std::vector<std::string> requests_;
  std::thread thread_;
};
