/*
 * Implements named auto-reset events. Each handle is a heap EventRecord holding a shared pointer
 * to the event's state: a flag, a mutex and a condition variable. Named states are found through a
 * registry of weak pointers, so a state lives exactly as long as some handle holds it. Creating or
 * opening a name reaches its live state. A signal sets the flag and wakes one waiter, a successful
 * wait clears it, and closing a handle drops its share and prunes names whose state has gone.
 */
#include "platform/events.h"

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>

namespace platform {
namespace {

struct EventState {
  std::mutex lock;
  std::condition_variable signal;
  bool signalled = false;
};

// Names of the events that have an open handle.
struct EventRegistry {
  std::mutex lock;
  std::map<std::string, std::weak_ptr<EventState>> byName;
};

EventRegistry& Registry() {
  static EventRegistry registry;
  return registry;
}

}  // namespace

struct EventRecord {
  std::shared_ptr<EventState> state;
};

EventHandle EventCreate(const char* name, bool initiallySignalled) {
  try {
    // Plain new is used here, because the bad_alloc handler below turns an allocation failure into
    // a null handle.
    auto* record = new EventRecord;
    if (name == nullptr || *name == '\0') {
      record->state = std::make_shared<EventState>();
      record->state->signalled = initiallySignalled;
      return record;
    }
    EventRegistry& registry = Registry();
    std::lock_guard<std::mutex> guard(registry.lock);
    // operator[] inserts an empty slot for an unknown name, and locking that slot gives null,
    // which leads to a fresh state.
    std::weak_ptr<EventState>& slot = registry.byName[name];
    record->state = slot.lock();
    // A fresh or expired slot gets a new state with the requested flag, but an event that is still
    // live keeps its current flag.
    if (!record->state) {
      record->state = std::make_shared<EventState>();
      record->state->signalled = initiallySignalled;
      slot = record->state;
    }
    return record;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

EventHandle EventOpen(const char* name) {
  if (name == nullptr || *name == '\0') return nullptr;
  EventRegistry& registry = Registry();
  std::lock_guard<std::mutex> guard(registry.lock);
  const auto found = registry.byName.find(name);
  if (found == registry.byName.end()) return nullptr;
  std::shared_ptr<EventState> state = found->second.lock();
  // A name whose state has gone counts as not found.
  if (!state) return nullptr;
  auto* record = new (std::nothrow) EventRecord;
  if (record != nullptr) record->state = std::move(state);
  return record;
}

void EventSignal(EventHandle event) {
  if (event == nullptr) return;
  EventState& state = *event->state;
  std::lock_guard<std::mutex> guard(state.lock);
  state.signalled = true;
  // notify_one suits auto-reset: only one waiter can take the single flag anyway.
  state.signal.notify_one();
}

WaitResult EventWait(EventHandle event, uint32_t statedMs) {
  if (event == nullptr) return WaitResult::Failed;
  EventState& state = *event->state;
  const WaitLimit limit(statedMs);
  std::unique_lock<std::mutex> guard(state.lock);
  // The predicate covers spurious wakeups and a signal sent before the wait began, which stays
  // kept in the flag.
  const auto signalled = [&state] { return state.signalled; };
  if (limit.Forever()) {
    state.signal.wait(guard, signalled);
  } else if (!state.signal.wait_until(guard, limit.Deadline(), signalled)) {
    // Under the instant clock this credits the rest of the stated limit to ClockNowMs.
    limit.Expired();
    return WaitResult::TimedOut;
  }
  state.signalled = false;  // auto-reset: this waiter takes the signal
  return WaitResult::Done;
}

void EventClose(EventHandle event) {
  if (event == nullptr) return;
  EventRegistry& registry = Registry();
  std::lock_guard<std::mutex> guard(registry.lock);
  // Reset under the registry lock, so the expiry sweep below already sees this handle's share
  // gone.
  event->state.reset();
  // Forget names whose last handle has gone, so a later create starts afresh.
  std::erase_if(registry.byName, [](const auto& entry) { return entry.second.expired(); });
  delete event;
}

}  // namespace platform
