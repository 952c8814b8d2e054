// A cpp-httplib server on 127.0.0.1, listening on its own thread for as long
// as the object lives.
#pragma once
#include <httplib.h>

#include <string>
#include <thread>

class HttplibPeer {
 public:
  explicit HttplibPeer(httplib::Server& server) : server_(server) {
    // Bound and listening on return, so clients may connect at once.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~HttplibPeer() {
    server_.stop();
    thread_.join();
  }
  int Port() const { return port_; }
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  httplib::Server& server_;
  int port_ = 0;
  std::thread thread_;
};
