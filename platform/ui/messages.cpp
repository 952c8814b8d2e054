/*
 * Implements per-thread message queues over one shared System guarded by its mutex. GetMessage
 * loops, taking in turn a message sent from another thread, a posted message, a pending quit, then
 * the earliest timer, and sleeps on the queue's wake condition when none is ready. SendToWindow
 * parks a SentMessage on the receiver's sent list and waits, serving its own sent list meanwhile
 * so two threads sending to each other still progress. Posting, quitting and timers only change
 * queue state under the mutex and notify wake. ForgetWindowMessages purges a destroyed window's
 * entries and releases its waiting senders.
 */
#include <algorithm>
#include <cctype>

#include "platform/clock.h"
#include "platform/ui/dispatch.h"
#include "platform/ui/messages.h"
#include "platform/ui/state.h"

namespace platform::ui {
namespace {

using detail::SentMessage;
using detail::System;
using detail::ThreadQueue;
using detail::Timer;

// Periods below this are raised, so SetTimer with 0 or 5 ms still ticks every 10 ms.
constexpr std::int64_t kMinimumPeriodMs = 10;
// A timer that fell this far behind (a stalled thread) starts afresh instead
// of catching up tick by tick.
constexpr std::int64_t kCatchUpLimitMs = 1000;
// Under the instant clock a timer does not wait for its time, but the thread
// still pauses this long (real time) first, so an idle animation cannot spin.
constexpr auto kInstantTimerPause = std::chrono::milliseconds(1);

// Handles one message sent from another thread, if any; the mutex is
// released while the window runs.
bool ServeSentMessage(ThreadQueue& queue, std::unique_lock<std::mutex>& lock) {
  // The mutex is released around CallWindow so the window procedure can itself send, post or set
  // timers. The SentMessage lives on the sender's stack, and the sender does not return until done
  // is set.
  if (queue.sent.empty()) return false;
  SentMessage* sent = queue.sent.front();
  queue.sent.pop_front();
  lock.unlock();
  const Message& m = sent->message;
  LResult result = detail::CallWindow(m.window, m.message, m.wParam, m.lParam);
  lock.lock();
  sent->result = result;
  sent->done = true;
  // Wakes the sender's own queue so its wait loop sees done.
  sent->sender->wake.notify_all();
  return true;
}

Timer* EarliestTimer(ThreadQueue& queue) {
  // Equal due times are ordered by order, which is renewed each time a timer fires, so such timers
  // take turns.
  auto it = std::min_element(queue.timers.begin(), queue.timers.end(), [](const Timer& a, const Timer& b) {
    return a.dueMs != b.dueMs ? a.dueMs < b.dueMs : a.order < b.order;
  });
  return it == queue.timers.end() ? nullptr : &*it;
}

}  // namespace

int GetMessage(Message* message) {
  if (!message) return -1;
  System& sys = detail::Sys();
  std::unique_lock lock(sys.mutex);
  ThreadQueue& queue = detail::CurrentQueue(sys);
  for (;;) {
    if (ServeSentMessage(queue, lock)) continue;
    if (!queue.posted.empty()) {
      *message = queue.posted.front();
      queue.posted.pop_front();
      // An explicitly posted WM_QUIT also returns 0. The quit flag is read only once posted is
      // empty, so a PostQuitMessage waits behind earlier posts.
      return message->message == WM_QUIT ? 0 : 1;
    }
    if (queue.quit) {
      queue.quit = false;
      *message = Message{kNoWindow, WM_QUIT, static_cast<WParam>(queue.quitCode), 0};
      return 0;
    }
    Timer* timer = EarliestTimer(queue);
    if (!timer) {
      // After any wake the loop starts over, since a sent or posted message or a new timer may
      // have arrived.
      queue.wake.wait(lock);
      continue;
    }
    // Timers keep their own schedule (due + period), so they fire in the
    // order of their due times however fast the thread runs.
    std::int64_t now = platform::ClockNowMs();
    bool instant = platform::ClockGetMode() == platform::ClockMode::Instant;
    if (timer->dueMs > now) {
      if (!instant) {
        queue.wake.wait_for(lock, std::chrono::milliseconds(timer->dueMs - now));
        continue;
      }
      queue.wake.wait_for(lock, kInstantTimerPause);
      // Under the instant clock anything that arrived during the pause goes first. The earliest
      // timer is then looked up again, because the timer list may have changed while unlocked, and
      // it fires without waiting for its due time.
      if (!queue.posted.empty() || !queue.sent.empty() || queue.quit) continue;
      timer = EarliestTimer(queue);
      if (!timer) continue;
    }
    *message = Message{timer->window, WM_TIMER, timer->id, 0};
    timer->dueMs += timer->periodMs;
    // For example, with period 100, due 1000 and now 3500: due becomes 1100, which is below 2500,
    // so it restarts at 3600. The instant clock never restarts.
    if (!instant && timer->dueMs < now - kCatchUpLimitMs) timer->dueMs = now + timer->periodMs;
    timer->order = sys.nextTimerOrder++;
    return 1;
  }
}

bool TranslateMessage(const Message* message) {
  if (!message || message->message != WM_KEYDOWN) return false;
  int key = static_cast<int>(message->wParam);
  if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) {
    bool shift = (message->lParam & kKeyShift) != 0;
    // A shifted key keeps its capital; otherwise the letter is lowered, and digits are unchanged
    // by tolower. Any WM_KEYDOWN returns true, even without a WM_CHAR.
    int character = shift ? key : std::tolower(key);
    PostMessage(message->window, WM_CHAR, static_cast<WParam>(character), 0);
  }
  return true;
}

LResult DispatchMessage(const Message* message) {
  // Thread messages (no window) and the private run-on-thread message are not dispatched and give
  // 0.
  if (!message || message->window == kNoWindow || message->message == detail::kRunOnThread) return 0;
  return detail::CallWindow(message->window, message->message, message->wParam, message->lParam);
}

LResult SendMessage(Window window, std::uint32_t message, WParam wParam, LParam lParam) {
  // The private message carries a pointer: only the window system sends it.
  if (message == detail::kRunOnThread) return 0;
  return detail::SendToWindow(window, message, wParam, lParam);
}

namespace detail {

LResult SendToWindow(Window window, std::uint32_t message, WParam wParam, LParam lParam) {
  System& sys = detail::Sys();
  std::unique_lock lock(sys.mutex);
  detail::WindowObject* target = detail::Find(sys, window);
  if (!target) return 0;
  // A send on the window's own thread calls the window directly, without queueing.
  if (target->thread == std::this_thread::get_id()) {
    lock.unlock();
    return detail::CallWindow(window, message, wParam, lParam);
  }
  ThreadQueue* receiver = detail::QueueOf(sys, *target);
  if (!receiver) return 0;
  ThreadQueue& own = detail::CurrentQueue(sys);
  // sent stays on this frame. The loop below returns only after done is set, by the receiver or by
  // ForgetWindowMessages.
  SentMessage sent;
  sent.message = Message{window, message, wParam, lParam};
  sent.sender = &own;
  receiver->sent.push_back(&sent);
  receiver->wake.notify_all();
  // While waiting, messages sent to this thread are handled, so mutual sends between two threads
  // complete.
  while (!sent.done) {
    if (ServeSentMessage(own, lock)) continue;
    own.wake.wait(lock);
  }
  return sent.result;
}

}  // namespace detail

bool PostMessage(Window window, std::uint32_t message, WParam wParam, LParam lParam) {
  if (message == detail::kRunOnThread) return false;
  System& sys = detail::Sys();
  std::lock_guard lock(sys.mutex);
  ThreadQueue* queue = nullptr;
  if (window == kNoWindow) {
    queue = &detail::CurrentQueue(sys);
  } else if (detail::WindowObject* target = detail::Find(sys, window)) {
    queue = detail::QueueOf(sys, *target);
  }
  if (!queue) return false;
  queue->posted.push_back(Message{window, message, wParam, lParam});
  queue->wake.notify_all();
  return true;
}

// A flag, not a queued message, so it comes after posted messages. A second call before GetMessage
// takes it only replaces the code.
void PostQuitMessage(int exitCode) {
  System& sys = detail::Sys();
  std::lock_guard lock(sys.mutex);
  ThreadQueue& queue = detail::CurrentQueue(sys);
  queue.quit = true;
  queue.quitCode = exitCode;
}

WParam SetTimer(Window window, WParam id, unsigned milliseconds) {
  if (id == 0) return 0;
  System& sys = detail::Sys();
  std::lock_guard lock(sys.mutex);
  detail::WindowObject* target = detail::Find(sys, window);
  ThreadQueue* queue = target ? detail::QueueOf(sys, *target) : nullptr;
  if (!queue) return 0;
  // The first tick is due one full period from now.
  std::int64_t period = std::max<std::int64_t>(milliseconds, kMinimumPeriodMs);
  Timer timer{window, id, period, platform::ClockNowMs() + period, sys.nextTimerOrder++};
  auto same = std::find_if(queue->timers.begin(), queue->timers.end(),
                           [&](const Timer& t) { return t.window == window && t.id == id; });
  // An existing timer with the same window and id gets the new schedule in place, so there are
  // never duplicates.
  if (same != queue->timers.end()) {
    *same = timer;
  } else {
    queue->timers.push_back(timer);
  }
  // Wakes a GetMessage that may be sleeping toward a later timer so it can recompute its wait.
  queue->wake.notify_all();
  return id;
}

bool KillTimer(Window window, WParam id) {
  System& sys = detail::Sys();
  std::lock_guard lock(sys.mutex);
  detail::WindowObject* target = detail::Find(sys, window);
  ThreadQueue* queue = target ? detail::QueueOf(sys, *target) : nullptr;
  if (!queue) return false;
  // True only when a matching timer was removed.
  return std::erase_if(queue->timers, [&](const Timer& t) { return t.window == window && t.id == id; }) > 0;
}

namespace detail {

void ForgetWindowMessages(System& sys, const WindowObject& window) {
  ThreadQueue* queue = QueueOf(sys, window);
  if (!queue) return;
  // Senders of purged messages are marked done without a result being stored, so their
  // SendToWindow returns whatever result held.
  std::erase_if(queue->sent, [&](SentMessage* sent) {
    if (sent->message.window != window.handle) return false;
    sent->done = true;
    sent->sender->wake.notify_all();
    return true;
  });
  std::erase_if(queue->posted, [&](const Message& m) { return m.window == window.handle; });
  std::erase_if(queue->timers, [&](const Timer& t) { return t.window == window.handle; });
}

}  // namespace detail
}  // namespace platform::ui
