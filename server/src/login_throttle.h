// Slows down password guessing: after a few failed logins for one account,
// or from one address, further attempts for it are refused unchecked for a
// window that doubles with every failure (up to a cap). A successful login
// clears the account's and the address's count.
#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <string>

namespace cvserver {

struct ThrottleLimits {
  int freeFailures = 3;                        // failures before any waiting
  std::chrono::milliseconds firstWait{1000};   // doubled with each further failure
  std::chrono::milliseconds longestWait{60000};
};

class LoginThrottle {
 public:
  using Clock = std::chrono::steady_clock;
  explicit LoginThrottle(ThrottleLimits limits = {}) : limits_(limits) {}
  // How long `key` must still wait; zero when an attempt may be checked.
  std::chrono::milliseconds Wait(const std::string& key);
  // Records a failed attempt; returns the wait it now imposes.
  std::chrono::milliseconds Failed(const std::string& key);
  void Succeeded(const std::string& key);

 private:
  struct Entry {
    int failures = 0;
    Clock::time_point until{};
  };
  void Prune(Clock::time_point now);
  ThrottleLimits limits_;
  std::mutex mutex_;
  std::map<std::string, Entry> entries_;
};

}  // namespace cvserver
