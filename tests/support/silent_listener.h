// A loopback listener whose accept queue is full and never served: further
// connects get no answer at all, as from a host that drops our packets.
#pragma once
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "loopback.h"

class SilentListener {
 public:
  SilentListener() {
    // A backlog of 0 holds one connection; the fillers take it and wait
    // unanswered like every later connect.
    if (listener_.port == 0 || ::listen(listener_.fd, 0) != 0) return;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(listener_.port);
    for (int i = 0; i < 3; ++i) {
      const int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
      ::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
      fillers_.push_back(filler);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the queue fills
  }
  ~SilentListener() {
    for (int filler : fillers_) ::close(filler);
  }
  SilentListener(const SilentListener&) = delete;
  SilentListener& operator=(const SilentListener&) = delete;
  uint16_t port() const { return listener_.port; }

 private:
  LoopbackListener listener_;
  std::vector<int> fillers_;
};
