#include "platform/threads.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <exception>
#include <thread>

namespace platform {
namespace {

// Shared by the thread and its handle, so either may go first.
struct ThreadState {
  std::mutex lock;
  std::condition_variable endedSignal;
  bool ended = false;
};

}  // namespace

struct ThreadRecord {
  std::shared_ptr<ThreadState> state;
  // Joined once its entry has returned, so a waiter that saw the thread end
  // knows it is gone: none is left finishing while its code's module is
  // unloaded or the process exits.
  std::thread thread;
};

ThreadHandle ThreadStart(ThreadEntry entry, void* argument) {
  if (entry == nullptr) return nullptr;
  auto* record = new (std::nothrow) ThreadRecord;
  if (record == nullptr) return nullptr;
  try {
    record->state = std::make_shared<ThreadState>();
    record->thread = std::thread([entry, argument, state = record->state] {
      entry(argument);
      std::lock_guard<std::mutex> guard(state->lock);
      state->ended = true;
      state->endedSignal.notify_all();
    });
  } catch (const std::exception&) {  // no memory or no thread: reported as a null handle
    delete record;
    return nullptr;
  }
  return record;
}

WaitResult ThreadWait(ThreadHandle thread, uint32_t statedMs) {
  if (thread == nullptr) return WaitResult::Failed;
  ThreadState& state = *thread->state;
  const WaitLimit limit(statedMs);
  std::unique_lock<std::mutex> guard(state.lock);
  const auto ended = [&state] { return state.ended; };
  if (limit.Forever()) {
    state.endedSignal.wait(guard, ended);
  } else if (!state.endedSignal.wait_until(guard, limit.Deadline(), ended)) {
    limit.Expired();
    return WaitResult::TimedOut;
  }
  guard.unlock();
  // The entry has returned; what is left of the thread ends at once.
  if (thread->thread.joinable()) thread->thread.join();
  return WaitResult::Done;
}

void ThreadClose(ThreadHandle thread) {
  if (thread == nullptr) return;
  // A thread still running is let go; it keeps its state alive by itself.
  if (thread->thread.joinable()) thread->thread.detach();
  delete thread;
}

}  // namespace platform
