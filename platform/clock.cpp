/*
 * Holds the one clock: a mode, the stated time gained by instant sleeps and expired waits, and an
 * optional pinned wall-clock reading, all behind one mutex. ClockNowMs adds that gain to the real
 * steady time since first use, so under the instant clock stated time still moves on by the full
 * amount of every skipped wait. WaitLimit bounds the real time a waiter watches its condition, and
 * its Expired call credits the stated time that was not really spent.
 */
#include "platform/clock.h"

#include <time.h>

#include <chrono>
#include <mutex>
#include <thread>

namespace platform {
namespace {

using Steady = std::chrono::steady_clock;

struct ClockState {
  std::mutex lock;
  ClockMode mode = ClockMode::Real;
  int64_t jumpedMs = 0;  // stated time added by instant sleeps and expired waits
  bool pinned = false;
  int64_t pinnedSeconds = 0;
};

ClockState& State() {
  static ClockState state;
  return state;
}

int64_t RealNowMs() {
  // Taken on the first call, so real time counts from the clock's first use.
  static const Steady::time_point start = Steady::now();
  return std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now() - start).count();
}

}  // namespace

void ClockSetMode(ClockMode mode) {
  std::lock_guard<std::mutex> guard(State().lock);
  State().mode = mode;
}

ClockMode ClockGetMode() {
  std::lock_guard<std::mutex> guard(State().lock);
  return State().mode;
}

int64_t ClockNowMs() {
  std::lock_guard<std::mutex> guard(State().lock);
  return RealNowMs() + State().jumpedMs;
}

void ClockSleep(uint32_t statedMs) {
  {
    std::lock_guard<std::mutex> guard(State().lock);
    if (State().mode == ClockMode::Instant) {
      // Returns without sleeping, but ClockNowMs still moves on by the whole stated amount.
      State().jumpedMs += statedMs;
      return;
    }
  }
  // The lock is released before sleeping, so other threads can read or change the clock meanwhile.
  std::this_thread::sleep_for(std::chrono::milliseconds(statedMs));
}

WaitLimit::WaitLimit(uint32_t statedMs) : statedMs_(statedMs), start_(Steady::now()) {
  uint32_t realMs = statedMs;
  // Under the instant clock a stated 5000 ms gets a real deadline 20 ms away, while kWaitForever
  // is never shortened.
  if (statedMs != kWaitForever && ClockGetMode() == ClockMode::Instant && realMs > kInstantGraceMs) {
    realMs = kInstantGraceMs;
  }
  deadline_ = Forever() ? Steady::time_point::max() : start_ + std::chrono::milliseconds(realMs);
}

int WaitLimit::RemainingMs() const {
  if (Forever()) return -1;
  const auto left = deadline_ - Steady::now();
  if (left <= Steady::duration::zero()) return 0;
  // Rounding up means 0.3 ms left reports 1, not 0, because 0 would read as already expired.
  return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

void WaitLimit::Expired() const {
  if (Forever()) return;
  const int64_t spent =
      std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now() - start_).count();
  std::lock_guard<std::mutex> guard(State().lock);
  // With 5000 stated and 20 real ms spent, 4980 is added, so stated time shows the full limit as
  // passed.
  if (State().mode == ClockMode::Instant && statedMs_ > spent) State().jumpedMs += statedMs_ - spent;
}

int64_t ClockLocalSeconds() {
  {
    std::lock_guard<std::mutex> guard(State().lock);
    if (State().pinned) return State().pinnedSeconds;
  }
  const time_t now = ::time(nullptr);
  struct tm local;
  // If local time cannot be worked out, the UTC count is returned unchanged.
  if (::localtime_r(&now, &local) == nullptr) return static_cast<int64_t>(now);
  // The offset east of UTC turns the UTC count into a count of local seconds.
  return static_cast<int64_t>(now) + local.tm_gmtoff;
}

void ClockPinLocalSeconds(int64_t seconds) {
  std::lock_guard<std::mutex> guard(State().lock);
  State().pinned = true;
  State().pinnedSeconds = seconds;
}

void ClockUnpinLocalSeconds() {
  std::lock_guard<std::mutex> guard(State().lock);
  State().pinned = false;
}

}  // namespace platform
