/*
 * Holds the single window-system state and the message queue of each thread that uses it.
 * CurrentQueue creates a thread's queue on first use; a thread_local holder owns it while
 * System::queues keeps a raw pointer to it. When the thread ends, the holder releases waiting
 * senders, removes that thread's windows and unregisters the queue under the mutex. Touch counts
 * each change, wakes waiters on `changed` and calls the display's hook.
 */
#include "platform/ui/state.h"

#include <algorithm>

namespace platform::ui::detail {
namespace {

// Removes the thread's queue and windows when the thread ends, and releases
// senders still waiting on it, so nobody waits for a thread that is gone.
struct QueueHolder {
  std::unique_ptr<ThreadQueue> queue;
  // Runs at thread exit. The queue object itself is freed only after this body, once it is no
  // longer registered.
  ~QueueHolder() {
    if (!queue) return;
    System& sys = Sys();
    std::lock_guard lock(sys.mutex);
    // Senders blocked on this thread are marked done and woken, so they stop waiting on a queue
    // that is going away.
    for (SentMessage* sent : queue->sent) {
      sent->done = true;
      sent->sender->wake.notify_all();
    }
    for (auto it = sys.windows.begin(); it != sys.windows.end();) {
      if (it->second->thread == queue->thread) {
        std::erase(sys.zorder, it->first);
        it = sys.windows.erase(it);
      } else {
        ++it;
      }
    }
    sys.queues.erase(queue->thread);
    Touch(sys);
  }
};

thread_local QueueHolder holder;

}  // namespace

System& Sys() {
  // The system is created on first use and never deleted.
  static System* system = new System;
  return *system;
}

WindowObject* Find(System& sys, Window window) {
  auto it = sys.windows.find(window);
  return it == sys.windows.end() ? nullptr : it->second.get();
}

ThreadQueue& CurrentQueue(System& sys) {
  if (!holder.queue) {
    holder.queue = std::make_unique<ThreadQueue>();
    holder.queue->thread = std::this_thread::get_id();
    // The map only borrows the queue; the thread_local holder owns it.
    sys.queues[holder.queue->thread] = holder.queue.get();
  }
  return *holder.queue;
}

ThreadQueue* QueueOf(System& sys, const WindowObject& window) {
  auto it = sys.queues.find(window.thread);
  return it == sys.queues.end() ? nullptr : it->second;
}

void Touch(System& sys) {
  ++sys.generation;
  sys.changed.notify_all();
  if (!sys.onChange) return;
  // Every handle in zorder must be in the window table, because Find's result is used here without
  // a null check.
  bool shown = std::any_of(sys.zorder.begin(), sys.zorder.end(), [&](Window w) { return Find(sys, w)->visible; });
  // The hook is called with the mutex still held.
  sys.onChange(sys.generation, shown);
}

WindowObject* ControlOf(System& sys, Window dialog, int id) {
  WindowObject* parent = Find(sys, dialog);
  if (!parent) return nullptr;
  // Children missing from the table are skipped; the first match in template order wins.
  for (Window child : parent->children) {
    WindowObject* control = Find(sys, child);
    if (control && control->id == id) return control;
  }
  return nullptr;
}

}  // namespace platform::ui::detail
