/*
 * Checks platform events as auto-reset events. A signal stays until one wait takes it, repeated
 * signals do not add up, and a named event is shared by create and open. With several threads
 * waiting, each signal wakes exactly one of them. Under InstantClock, timeouts move the stated
 * time instead of blocking, and null handles and unknown names are refused.
 */
#include "platform/events.h"

#include <gtest/gtest.h>

#include <atomic>

#include "instant_clock.h"
#include "platform/threads.h"

namespace {

using platform::EventHandle;
using platform::WaitResult;

TEST(Events, SignalIsKeptUntilOneWaitTakesIt) {
  InstantClock instant;
  EventHandle event = platform::EventCreate("events-test-keep", false);
  ASSERT_NE(event, nullptr);
  // The wait comes before any signal, so it times out. Under the instant clock it returns at once.
  EXPECT_EQ(platform::EventWait(event, 100), WaitResult::TimedOut);
  platform::EventSignal(event);
  platform::EventSignal(event);  // signals do not add up
  // The two signals became a single one, so the wait after this one times out.
  EXPECT_EQ(platform::EventWait(event, 100), WaitResult::Done);
  EXPECT_EQ(platform::EventWait(event, 100), WaitResult::TimedOut);
  platform::EventClose(event);
}

TEST(Events, InitiallySignalledEventReleasesOneWait) {
  InstantClock instant;
  EventHandle event = platform::EventCreate(nullptr, true);
  // A 0 ms wait only polls, and the initial signal is used up by the first poll.
  EXPECT_EQ(platform::EventWait(event, 0), WaitResult::Done);
  EXPECT_EQ(platform::EventWait(event, 0), WaitResult::TimedOut);
  platform::EventClose(event);
}

TEST(Events, InstantTimeoutMovesTheClockByTheLimit) {
  InstantClock instant;
  EventHandle event = platform::EventCreate(nullptr, false);
  const int64_t before = platform::ClockNowMs();
  EXPECT_EQ(platform::EventWait(event, 2000), WaitResult::TimedOut);
  EXPECT_GE(platform::ClockNowMs() - before, 2000);
  platform::EventClose(event);
}

TEST(Events, SameNameOpensTheSameEventAndCreateKeepsItsState) {
  EventHandle created = platform::EventCreate("eventclosethread", false);
  EventHandle opened = platform::EventOpen("eventclosethread");
  ASSERT_NE(opened, nullptr);
  platform::EventSignal(opened);
  // Creating an existing name returns a handle to the same event without resetting it. The signal
  // given through opened is therefore still pending, even though false is passed here.
  EventHandle again = platform::EventCreate("eventclosethread", false);
  EXPECT_EQ(platform::EventWait(again, 0), WaitResult::Done);
  // The one pending signal was taken through again, so the same event seen through created has
  // nothing left.
  EXPECT_EQ(platform::EventWait(created, 0), WaitResult::TimedOut);
  platform::EventClose(again);
  platform::EventClose(opened);
  platform::EventClose(created);
  // With its last handle gone the name is free again.
  EXPECT_EQ(platform::EventOpen("eventclosethread"), nullptr);
}

TEST(Events, EachSignalReleasesExactlyOneWaitingThread) {
  EventHandle event = platform::EventCreate("events-test-one-each", false);
  std::atomic<int> released{0};
  struct Shared {
    EventHandle event;
    std::atomic<int>* released;
  } shared{event, &released};
  // A lambda without captures converts to the plain function pointer that ThreadStart needs.
  // Shared carries the event and the counter through the void* argument.
  const auto waiter = [](void* argument) {
    auto* s = static_cast<Shared*>(argument);
    if (platform::EventWait(s->event, platform::kWaitForever) == WaitResult::Done) ++*s->released;
  };
  platform::ThreadHandle first = platform::ThreadStart(waiter, &shared);
  platform::ThreadHandle second = platform::ThreadStart(waiter, &shared);
  platform::EventSignal(event);
  // Exactly one of the two ends; the other is still waiting.
  const bool firstEnded = platform::ThreadWait(first, 5000) == WaitResult::Done;
  // Once one thread has ended, the other gets only 50 ms, because it should still be blocked. If
  // the first thread did not end, the second gets the full 5000 ms instead.
  const bool secondEnded = platform::ThreadWait(second, firstEnded ? 50 : 5000) == WaitResult::Done;
  EXPECT_NE(firstEnded, secondEnded);
  EXPECT_EQ(released.load(), 1);
  // The second signal frees the thread still waiting, so both threads can be joined before the
  // event is closed.
  platform::EventSignal(event);
  EXPECT_EQ(platform::ThreadWait(first, platform::kWaitForever), WaitResult::Done);
  EXPECT_EQ(platform::ThreadWait(second, platform::kWaitForever), WaitResult::Done);
  EXPECT_EQ(released.load(), 2);
  platform::ThreadClose(first);
  platform::ThreadClose(second);
  platform::EventClose(event);
}

TEST(Events, NullHandlesAndUnknownNamesAreRefused) {
  EXPECT_EQ(platform::EventOpen("events-test-never-created"), nullptr);
  EXPECT_EQ(platform::EventOpen(nullptr), nullptr);
  // Failed tells a bad handle apart from a timeout. Signal and close with null only have to
  // return.
  EXPECT_EQ(platform::EventWait(nullptr, 0), WaitResult::Failed);
  platform::EventSignal(nullptr);
  platform::EventClose(nullptr);
}

}  // namespace
