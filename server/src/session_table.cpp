#include "session_table.h"

#include <ctime>
#include <random>

namespace cvserver {

namespace {
std::string RandomId() {
  static std::random_device device;
  static std::mt19937_64 generator(device());
  static const char hex[] = "0123456789abcdef";
  std::string id;
  for (int i = 0; i < 16; ++i) id += hex[generator() & 15];
  return id;
}
}  // namespace

void SessionTable::ForgetIdle() {
  std::time_t now = std::time(nullptr);
  std::erase_if(sessions_, [&](const auto& entry) {
    return now - entry.second->lastUsed > idleSeconds_;
  });
}

Session* SessionTable::Open() {
  ForgetIdle();
  if (sessions_.size() >= capacity_) return nullptr;
  std::string id;
  do id = RandomId();
  while (sessions_.count(id));
  auto session = std::make_unique<Session>();
  session->id = id;
  session->lastUsed = std::time(nullptr);
  return (sessions_[id] = std::move(session)).get();
}

Session* SessionTable::Find(const std::string& id) {
  ForgetIdle();
  auto it = sessions_.find(id);
  return it == sessions_.end() ? nullptr : it->second.get();
}

}  // namespace cvserver
