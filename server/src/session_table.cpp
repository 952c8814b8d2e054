/*
 * Keeps the open sessions in a map keyed by random id, all under one mutex that Open, Find, Close
 * and size each take. Open and Find first drop idle sessions. Open then applies the per-address
 * and per-account caps and adds a session with a fresh id and a rising serial, which marks the
 * oldest session of an account.
 */
#include "session_table.h"

#include <sys/random.h>

#include <cerrno>
#include <ctime>

namespace cvserver {

std::string RandomSessionId() {
  unsigned char bytes[16];
  size_t got = 0;
  // getrandom may return fewer bytes than asked or be interrupted by a signal, so the loop retries
  // on EINTR and fills the rest; any other failure gives an empty id.
  while (got < sizeof bytes) {
    ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return {};
    got += static_cast<size_t>(n);
  }
  static const char hex[] = "0123456789abcdef";
  std::string id;
  for (unsigned char b : bytes) {
    id += hex[b >> 4];
    id += hex[b & 15];
  }
  return id;
}

void SessionTable::ForgetIdle() {
  std::time_t now = std::time(nullptr);
  std::erase_if(sessions_, [&](const auto& entry) {
    // The caller must hold mutex_. With idleSeconds 900, a session last used 900 seconds ago stays
    // and one used 901 seconds ago goes.
    return now - entry.second->lastUsed > limits_.idleSeconds;
  });
}

std::shared_ptr<Session> SessionTable::Open(const std::string& user, const std::string& address,
                                            std::string& why) {
  std::lock_guard lock(mutex_);
  ForgetIdle();
  size_t fromAddress = 0;
  std::shared_ptr<Session> oldestOfUser;
  size_t ofUser = 0;
  for (const auto& [id, s] : sessions_) {
    if (s->address == address) ++fromAddress;
    if (s->user != user) continue;
    ++ofUser;
    if (!oldestOfUser || s->serial < oldestOfUser->serial) oldestOfUser = s;
  }
  if (fromAddress >= limits_.perAddress) {
    why = "too many conversations from " + address;
    return nullptr;
  }
  // Only the single oldest session by serial is dropped: with the default cap of 4 and 4 open, the
  // new session makes 4 again.
  if (ofUser >= limits_.perAccount) {
    oldestOfUser->log.Write("session " + oldestOfUser->id + " given up: " + user +
                            " opened a newer one");
    sessions_.erase(oldestOfUser->id);
  }
  auto session = std::make_shared<Session>();
  do session->id = RandomSessionId();
  while (!session->id.empty() && sessions_.count(session->id));
  if (session->id.empty()) {
    why = "no randomness for a session id";
    return nullptr;
  }
  session->user = user;
  session->address = address;
  session->lastUsed = std::time(nullptr);
  session->serial = ++opened_;
  sessions_[session->id] = session;
  return session;
}

std::shared_ptr<Session> SessionTable::Find(const std::string& id) {
  std::lock_guard lock(mutex_);
  ForgetIdle();
  auto it = sessions_.find(id);
  return it == sessions_.end() ? nullptr : it->second;
}

void SessionTable::Close(const std::string& id) {
  std::lock_guard lock(mutex_);
  sessions_.erase(id);
}

size_t SessionTable::size() {
  std::lock_guard lock(mutex_);
  return sessions_.size();
}

}  // namespace cvserver
