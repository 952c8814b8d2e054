// The conversations in progress, found by the id their RespURI carries.
// Idle ones are forgotten; the table is bounded so a flood of logins cannot
// exhaust the server.
#pragma once

#include "session.h"

#include <map>
#include <memory>
#include <string>

namespace cvserver {

class SessionTable {
 public:
  SessionTable(size_t capacity, int idleSeconds) : capacity_(capacity), idleSeconds_(idleSeconds) {}
  // A new session with a fresh random id, or null when the table is full.
  Session* Open();
  Session* Find(const std::string& id);

 private:
  void ForgetIdle();
  size_t capacity_;
  int idleSeconds_;
  std::map<std::string, std::unique_ptr<Session>> sessions_;
};

}  // namespace cvserver
