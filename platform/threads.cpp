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
};

ThreadHandle ThreadStart(ThreadEntry entry, void* argument) {
  if (entry == nullptr) return nullptr;
  auto* record = new (std::nothrow) ThreadRecord;
  if (record == nullptr) return nullptr;
  try {
    record->state = std::make_shared<ThreadState>();
    std::thread([entry, argument, state = record->state] {
      entry(argument);
      std::lock_guard<std::mutex> guard(state->lock);
      state->ended = true;
      state->endedSignal.notify_all();
    }).detach();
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
    return WaitResult::Done;
  }
  if (state.endedSignal.wait_until(guard, limit.Deadline(), ended)) return WaitResult::Done;
  limit.Expired();
  return WaitResult::TimedOut;
}

void ThreadClose(ThreadHandle thread) { delete thread; }

}  // namespace platform
