/*
 * Checks that reseeding repeats the same sequence and that every value stays within 0 to
 * kRandomMax.
 */
#include "platform/random.h"

#include <gtest/gtest.h>

namespace {

TEST(Random, FollowsTheRuntimeSequenceAndRestartsWithItsSeed) {
  platform::RandomSeed(1);
  const int expected[] = {41, 18467, 6334, 26500, 19169};
  for (int value : expected) EXPECT_EQ(platform::RandomNext(), value);
  // Seeding with 1 again restarts at the first value of the list above.
  platform::RandomSeed(1);
  EXPECT_EQ(platform::RandomNext(), 41);
}

TEST(Random, StaysInItsRange) {
  platform::RandomSeed(0xDEADBEEF);
  for (int i = 0; i < 1000; ++i) {
    const int value = platform::RandomNext();
    ASSERT_GE(value, 0);
    ASSERT_LE(value, platform::kRandomMax);
  }
}

}  // namespace
