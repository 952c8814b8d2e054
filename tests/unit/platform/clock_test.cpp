/*
 * Checks the platform clock. Under InstantClock, sleeps and wait limits move the stated time
 * without really waiting, while real mode actually waits. Local seconds equal UTC plus the zone
 * offset, and they can be pinned and unpinned.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>
#include <time.h>

#include <chrono>

#include "instant_clock.h"

namespace {

using platform::ClockNowMs;

// Reads the steady clock directly, so real elapsed time can be measured apart from ClockNowMs,
// which instant mode moves.
int64_t RealMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

TEST(Clock, InstantSleepMovesStatedTimeWithoutWaiting) {
  InstantClock instant;
  const int64_t realBefore = RealMs();
  const int64_t statedBefore = ClockNowMs();
  platform::ClockSleep(2000);
  platform::ClockSleep(1000);
  EXPECT_GE(ClockNowMs() - statedBefore, 3000);
  // Staying under 1000 real milliseconds shows that the 3000 ms of sleeps never really passed.
  EXPECT_LT(RealMs() - realBefore, 1000);
}

TEST(Clock, RealSleepWaits) {
  const int64_t before = ClockNowMs();
  platform::ClockSleep(30);
  EXPECT_GE(ClockNowMs() - before, 30);
}

TEST(Clock, InstantWaitLimitIsCutToTheGraceAndExpiryMovesTime) {
  InstantClock instant;
  const platform::WaitLimit limit(5000);
  EXPECT_FALSE(limit.Forever());
  // Under instant mode the remaining time is capped at kInstantGraceMs, yet Expired still moves
  // the clock by the rest. With 5000 ms, the clock moves by at least 5000 minus the grace.
  EXPECT_LE(limit.RemainingMs(), static_cast<int>(platform::kInstantGraceMs));
  const int64_t before = ClockNowMs();
  limit.Expired();
  EXPECT_GE(ClockNowMs() - before, 5000 - static_cast<int64_t>(platform::kInstantGraceMs));
}

TEST(Clock, RealWaitLimitKeepsItsLengthAndForeverHasNone) {
  const platform::WaitLimit limit(5000);
  EXPECT_GT(limit.RemainingMs(), 4000);
  const platform::WaitLimit forever(platform::kWaitForever);
  EXPECT_TRUE(forever.Forever());
  EXPECT_EQ(forever.RemainingMs(), -1);
}

TEST(Clock, LocalSecondsAddTheZoneOffsetToUtc) {
  const time_t utc = ::time(nullptr);
  struct tm local;
  ASSERT_NE(::localtime_r(&utc, &local), nullptr);
  // tm_gmtoff is the number of seconds east of UTC, so a zone at UTC+2 adds 7200.
  const int64_t expected = static_cast<int64_t>(utc) + local.tm_gmtoff;
  // The two-second slack covers a second boundary that can fall between the two time reads.
  EXPECT_LE(std::llabs(platform::ClockLocalSeconds() - expected), 2);
}

TEST(Clock, LocalSecondsCanBePinned) {
  platform::ClockPinLocalSeconds(1234567890);
  EXPECT_EQ(platform::ClockLocalSeconds(), 1234567890);
  platform::ClockUnpinLocalSeconds();
  // Once unpinned, the value follows the real clock again, which is far past the pinned number.
  EXPECT_NE(platform::ClockLocalSeconds(), 1234567890);
}

}  // namespace
