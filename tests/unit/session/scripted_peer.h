// A scripted SyncAgent server on 127.0.0.1: answers each POST with the next
// canned reply (the last one repeats) and records what it received.
#pragma once
#include <httplib.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct ReceivedRequest {
  std::string path;
  std::string contentLength;
  std::string contentType;
  std::string body;
};

class ScriptedPeer {
 public:
  explicit ScriptedPeer(std::vector<std::string> replies) : replies_(std::move(replies)) {
    server_.Post(".*", [this](const httplib::Request& request, httplib::Response& response) {
      std::lock_guard<std::mutex> lock(mutex_);
      received_.push_back({request.target, request.get_header_value("Content-Length"),
                           request.get_header_value("Content-Type"), request.body});
      const size_t index = std::min(received_.size() - 1, replies_.size() - 1);
      response.set_content(replies_[index], "application/vnd.syncml+xml");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // A stop before the accept loop runs would be lost and the join would hang.
    while (!server_.is_running()) std::this_thread::yield();
  }
  ~ScriptedPeer() {
    server_.stop();
    thread_.join();
  }
  int port() const { return port_; }
  std::vector<ReceivedRequest> received() {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
  }

 private:
  httplib::Server server_;
  std::vector<std::string> replies_;
  std::vector<ReceivedRequest> received_;
  std::mutex mutex_;
  std::thread thread_;
  int port_ = 0;
};
