// The one clock of the Windows stand-in. Every wait the system states (sleeps,
// the one-second receive retry, the two-second holds, thread and event waits,
// socket readiness waits) is given in "stated" milliseconds and goes through
// here, so tests can switch the clock to instant and run those waits at once.
#pragma once
#include <chrono>
#include <cstdint>

namespace platform {

// A wait limit meaning "until the condition holds, however long".
constexpr uint32_t kWaitForever = 0xFFFFFFFFu;

enum class ClockMode {
  Real,     // stated milliseconds are real milliseconds
  Instant,  // sleeps return at once; limited waits give up after a short grace
};

// Under the instant clock a limited wait still watches its condition for this
// many real milliseconds, so a thread about to end or a reply already on its
// way is still seen; only a wait that would run out is cut short.
constexpr uint32_t kInstantGraceMs = 20;

void ClockSetMode(ClockMode mode);
ClockMode ClockGetMode();

// Stated milliseconds since an arbitrary start. Under the instant clock it
// moves on by the full stated amount of every sleep and every expired wait.
int64_t ClockNowMs();

// Sleeps for a stated number of milliseconds.
void ClockSleep(uint32_t statedMs);

// The real-time bounds of one wait for a condition, limited to a stated
// number of milliseconds (or kWaitForever). The waiter watches its condition
// until Deadline() / RemainingMs() and calls Expired() when it gave up.
class WaitLimit {
 public:
  explicit WaitLimit(uint32_t statedMs);
  bool Forever() const { return statedMs_ == kWaitForever; }
  std::chrono::steady_clock::time_point Deadline() const { return deadline_; }
  // Real milliseconds left, rounded up; -1 for a wait without limit.
  int RemainingMs() const;
  // Under the instant clock, time jumps on so the full stated limit has passed.
  void Expired() const;

 private:
  uint32_t statedMs_;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point deadline_;
};

// Whole seconds from 1970-01-01 00:00:00 to the current local wall-clock time
// (local time, not UTC), as the system's time stamps count them.
int64_t ClockLocalSeconds();

// Tests: pin the local wall-clock reading to a fixed value; unpinned again
// with ClockUnpinLocalSeconds.
void ClockPinLocalSeconds(int64_t seconds);
void ClockUnpinLocalSeconds();

}  // namespace platform
