/*
 * Checks platform threads. The entry runs with its argument and is seen to end, and a limited wait
 * times out through the instant clock while the thread blocks on an event. A null entry or handle
 * is refused, and a thread handle can be closed before the thread finishes without stopping it.
 */
#include "platform/threads.h"

#include <gtest/gtest.h>

#include <atomic>

#include "instant_clock.h"
#include "platform/events.h"

namespace {

using platform::WaitResult;

// 42 differs from the starting 0, so reading it proves that the entry ran with this argument.
void SetFlag(void* argument) { static_cast<std::atomic<int>*>(argument)->store(42); }

// Blocks until the test signals the event it is given.
void WaitForRelease(void* argument) {
  // The event handle itself arrives as the thread's void* argument.
  platform::EventWait(static_cast<platform::EventHandle>(argument), platform::kWaitForever);
}

TEST(Threads, RunsTheEntryWithItsArgumentAndIsSeenToEnd) {
  std::atomic<int> flag{0};
  platform::ThreadHandle thread = platform::ThreadStart(SetFlag, &flag);
  ASSERT_NE(thread, nullptr);
  EXPECT_EQ(platform::ThreadWait(thread, platform::kWaitForever), WaitResult::Done);
  EXPECT_EQ(flag.load(), 42);
  // An ended thread answers every later wait at once.
  EXPECT_EQ(platform::ThreadWait(thread, 0), WaitResult::Done);
  platform::ThreadClose(thread);
}

TEST(Threads, LimitedWaitTimesOutUnderTheInstantClockThenSeesTheEnd) {
  InstantClock instant;
  platform::EventHandle release = platform::EventCreate(nullptr, false);
  platform::ThreadHandle thread = platform::ThreadStart(WaitForRelease, release);
  ASSERT_NE(thread, nullptr);
  const int64_t before = platform::ClockNowMs();
  // The thread is blocked on release, so this wait times out, and the instant clock moves by the
  // full 2000 ms instead of waiting.
  EXPECT_EQ(platform::ThreadWait(thread, 2000), WaitResult::TimedOut);
  EXPECT_GE(platform::ClockNowMs() - before, 2000);
  // Signalling release lets the thread return, so the unlimited wait that follows ends with Done.
  platform::EventSignal(release);
  EXPECT_EQ(platform::ThreadWait(thread, platform::kWaitForever), WaitResult::Done);
  platform::ThreadClose(thread);
  platform::EventClose(release);
}

TEST(Threads, BadArgumentsAreRefused) {
  EXPECT_EQ(platform::ThreadStart(nullptr, nullptr), nullptr);
  EXPECT_EQ(platform::ThreadWait(nullptr, 0), WaitResult::Failed);
  platform::ThreadClose(nullptr);
}

TEST(Threads, HandleMayBeClosedWhileTheThreadRuns) {
  platform::EventHandle release = platform::EventCreate("threads-test-release", false);
  platform::EventHandle ended = platform::EventCreate("threads-test-ended", false);
  // The entry gets no argument, so it reaches both events by name and opens its own handles to
  // them. The captureless lambda converts to the plain function pointer that ThreadStart needs.
  platform::ThreadHandle thread = platform::ThreadStart(
      [](void*) {
        platform::EventHandle go = platform::EventOpen("threads-test-release");
        platform::EventHandle done = platform::EventOpen("threads-test-ended");
        platform::EventWait(go, platform::kWaitForever);
        platform::EventSignal(done);
        platform::EventClose(go);
        platform::EventClose(done);
      },
      nullptr);
  ASSERT_NE(thread, nullptr);
  // The handle is closed while the thread is still blocked. The thread's later signal on ended
  // shows that closing did not stop it.
  platform::ThreadClose(thread);
  platform::EventSignal(release);
  // ended was created before the thread started, so the name already existed when the thread
  // opened it.
  EXPECT_EQ(platform::EventWait(ended, platform::kWaitForever), WaitResult::Done);
  platform::EventClose(release);
  platform::EventClose(ended);
}

}  // namespace
