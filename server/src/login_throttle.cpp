/*
 * Tracks failed login attempts per key and turns repeated failures into a wait that doubles each
 * time, up to a cap. Failed records a failure and sets the entry's wait time. Wait reports how
 * long is left. Succeeded forgets the key. One mutex guards the map, and the map is pruned once it
 * grows past a fixed size.
 */
#include "login_throttle.h"

#include <algorithm>
#include <cstdint>

namespace cvserver {

namespace {
constexpr size_t kPruneAbove = 10000;  // entries kept before stale ones are dropped
}

std::chrono::milliseconds LoginThrottle::Wait(const std::string& key) {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(key);
  Clock::time_point now = Clock::now();
  if (it == entries_.end() || it->second.until <= now) return std::chrono::milliseconds(0);
  // Rounded up, so 0.4 ms left reports 1 ms rather than the zero that would allow an attempt.
  return std::chrono::ceil<std::chrono::milliseconds>(it->second.until - now);
}

std::chrono::milliseconds LoginThrottle::Failed(const std::string& key) {
  std::lock_guard lock(mutex_);
  Clock::time_point now = Clock::now();
  if (entries_.size() > kPruneAbove) Prune(now);
  Entry& e = entries_[key];
  ++e.failures;
  if (e.failures <= limits_.freeFailures) return std::chrono::milliseconds(0);
  // With the defaults (3 free, 1000 ms first, 60000 ms cap), the 4th failure waits 1000 ms and the
  // 5th waits 2000 ms. The 10th would be 64000 ms, so it is capped to 60000. Limiting doublings to
  // 20 keeps the shift far from overflow.
  int doublings = std::min(e.failures - limits_.freeFailures - 1, 20);
  std::chrono::milliseconds wait = std::min<std::chrono::milliseconds>(
      limits_.firstWait * (int64_t{1} << doublings), limits_.longestWait);
  e.until = now + wait;
  return wait;
}

void LoginThrottle::Succeeded(const std::string& key) {
  std::lock_guard lock(mutex_);
  entries_.erase(key);
}

// Entries whose window has passed long ago say nothing worth the memory.
void LoginThrottle::Prune(Clock::time_point now) {
  // An entry is kept while its wait runs and for longestWait after it ends.
  std::erase_if(entries_, [&](const auto& e) { return e.second.until + limits_.longestWait < now; });
}

}  // namespace cvserver
