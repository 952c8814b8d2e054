// Synchronize's use of the host reference, with the feature in this process.
#include <gtest/gtest.h>

#include <cstring>

#include "plugin/feature.h"
#include "plugin/sync_target.h"
#include "test_host.h"

namespace {

TEST(Synchronize, UsesTheGivenHostAndPutsTheEarlierOneBack) {
  SyncFeature feature;
  TestHost earlier, given;
  feature.SetHost(&earlier);
  given.preferencesReadable = false;
  SyncTarget target;
  std::memset(&target, 0, sizeof target);
  target.databaseName = const_cast<char*>("Notes");
  target.lastAnchor = 77;

  EXPECT_FALSE(feature.Synchronize(&given, &target));
  EXPECT_EQ(feature.host(), &earlier);
  EXPECT_EQ(CurrentHost(), &earlier);
  // A failed read: no other call on either host, the Next anchor set anyway.
  EXPECT_EQ(given.otherCalls, 0);
  EXPECT_EQ(earlier.otherCalls, 0);
  const int32_t next = target.nextAnchor, last = target.lastAnchor;
  EXPECT_NE(next, 0);
  EXPECT_EQ(last, 77);
  // The host saw the record preset: marker 0, number1 225.
  int16_t marker, number1;
  std::memcpy(&marker, given.presetSeen, 2);
  std::memcpy(&number1, given.presetSeen + 2, 2);
  EXPECT_EQ(marker, 0);
  EXPECT_EQ(number1, 225);
}

TEST(Synchronize, NewestFeatureServesTheSessions) {
  TestHost first, second;
  SyncFeature* a = new SyncFeature;
  a->SetHost(&first);
  EXPECT_EQ(CurrentFeature, a);
  {
    SyncFeature b;
    b.SetHost(&second);
    EXPECT_EQ(CurrentHost(), &second);
    delete a;  // not the current one: the reference stays
    EXPECT_EQ(CurrentFeature, &b);
  }
  EXPECT_EQ(CurrentFeature, nullptr);
  EXPECT_EQ(CurrentHost(), nullptr);
}

}  // namespace
