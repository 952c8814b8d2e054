// One lock per account: the messages of one user are applied one at a time
// (they share that user's data), while different users never wait on each
// other.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace cvserver {

class UserLocks {
 public:
  std::shared_ptr<std::mutex> For(const std::string& user) {
    std::lock_guard lock(mutex_);
    auto& slot = locks_[user];
    if (!slot) slot = std::make_shared<std::mutex>();
    return slot;
  }

 private:
  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<std::mutex>> locks_;  // bounded by the accounts
};

}  // namespace cvserver
