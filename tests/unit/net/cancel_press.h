// The user's Cancel flag as the net layer watches it, pressed from another
// thread after a short while, and unwatched again at the end.
#pragma once
#include <chrono>
#include <cstdint>
#include <thread>

#include "net/http_connection.h"

class CancelPress {
 public:
  explicit CancelPress(int afterMs) {
    HttpWatchCancel(&flag_);
    thread_ = std::thread([this, afterMs] {
      std::this_thread::sleep_for(std::chrono::milliseconds(afterMs));
      pressed_ = std::chrono::steady_clock::now();
      flag_ = 1;
    });
  }
  ~CancelPress() {
    if (thread_.joinable()) thread_.join();
    HttpWatchCancel(nullptr);
  }
  // Real seconds from the press until now.
  double SecondsSincePress() {
    thread_.join();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - pressed_).count();
  }

 private:
  volatile uint8_t flag_ = 0;
  std::chrono::steady_clock::time_point pressed_;
  std::thread thread_;
};

