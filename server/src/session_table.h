// The conversations in progress, found by the id their RespURI carries.
// Ids are 128 random bits from the kernel, so they cannot be guessed; a
// session also stays bound to the account that opened it. A session leaves
// the table as soon as it ends; only idle ones are forgotten by age. Each
// account and each address may hold a bounded number at once: an account
// that opens more loses its oldest, an address over its cap is refused, so
// nobody is locked out by what others did.
#pragma once

#include "session.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace cvserver {

struct SessionLimits {
  size_t perAccount = 4;    // a user docks one handheld at a time; a few to spare
  size_t perAddress = 256;  // many users may share one address (a NAT, a test host)
  int idleSeconds = 900;
};

class SessionTable {
 public:
  explicit SessionTable(SessionLimits limits) : limits_(limits) {}
  // A new session of `user` from `address` with a fresh id, or null (with
  // the reason) when the address holds too many.
  std::shared_ptr<Session> Open(const std::string& user, const std::string& address,
                                std::string& why);
  std::shared_ptr<Session> Find(const std::string& id);
  void Close(const std::string& id);
  size_t size();

 private:
  void ForgetIdle();
  SessionLimits limits_;
  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<Session>> sessions_;
  uint64_t opened_ = 0;
};

// 32 hex digits from getrandom; empty when the kernel gives no randomness.
std::string RandomSessionId();

}  // namespace cvserver
