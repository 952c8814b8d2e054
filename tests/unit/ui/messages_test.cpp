// Message queues: cross-thread SendMessage, posting, quitting, destroyed
// windows and timers, on the headless display.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "platform/clock.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/messages.h"
#include "test_dialogs.h"

using namespace platform::ui;

namespace {

// Private message numbers above WM_USER: kAsk computes an answer into a Question, and kStop
// destroys the dialog and ends its thread's loop.
constexpr std::uint32_t kAsk = WM_USER + 1;
constexpr std::uint32_t kStop = WM_USER + 2;

// Passed by pointer in lParam. The handler reads in, writes out, and records the id of the thread
// it ran on.
struct Question {
  int in = 0;
  int out = 0;
  std::thread::id handledOn;
};

// For kAsk it sets out = in * 2 + wParam (in 4 with wParam 3 gives 11) and returns 77. For kStop
// it destroys the dialog, posts quit code 5 and returns 1.
LResult EchoProc(Window dialog, std::uint32_t message, WParam wParam, LParam lParam) {
  if (message == kAsk) {
    auto* question = reinterpret_cast<Question*>(lParam);
    question->out = question->in * 2 + static_cast<int>(wParam);
    question->handledOn = std::this_thread::get_id();
    return 77;
  }
  if (message == kStop) {
    DestroyWindow(dialog);
    PostQuitMessage(5);
    return 1;
  }
  return 0;
}

// A thread with one dialog and a message loop; returns the loop's exit code.
struct DialogThread {
  std::promise<Window> created;
  std::thread thread;
  int exitCode = -1;

  // The dialog is created on the new thread, so that thread owns it and pumps its messages; the
  // promise hands the window to the test. Once GetMessage stops returning a positive value,
  // message holds the quit and its wParam is the code passed to PostQuitMessage.
  explicit DialogThread(DialogProc proc) {
    thread = std::thread([this, proc] {
      created.set_value(CreateDialogParam(uitest::kModule, uitest::kListDialog, kNoWindow, proc, 0));
      Message message;
      while (GetMessage(&message) > 0) {
        TranslateMessage(&message);
        DispatchMessage(&message);
      }
      // Written on the worker thread; the test reads it only after join.
      exitCode = static_cast<int>(message.wParam);
    });
  }
};

class MessagesTest : public ::testing::Test {
 protected:
  void SetUp() override { uitest::RegisterTestResources(); }
};

TEST_F(MessagesTest, CrossThreadSendReturnsAfterTheHandlerRanWithParametersBothWays) {
  DialogThread worker(EchoProc);
  Window dialog = worker.created.get_future().get();
  ASSERT_NE(dialog, kNoWindow);
  for (int i = 0; i < 50; ++i) {
    Question question{i, -1, {}};
    // SendMessage blocks until the worker's loop has run EchoProc. That is why question can live
    // on this stack and be checked right away, and handledOn shows the handler ran on the owner's
    // thread.
    LResult result = SendMessage(dialog, kAsk, 3, reinterpret_cast<LParam>(&question));
    EXPECT_EQ(result, 77);
    EXPECT_EQ(question.out, i * 2 + 3);
    EXPECT_EQ(question.handledOn, worker.thread.get_id());
  }
  // kStop is sent, not posted, so its result 1 comes back before the worker reaches the quit
  // posted inside the handler.
  EXPECT_EQ(SendMessage(dialog, kStop, 0, 0), 1);
  worker.thread.join();
  EXPECT_EQ(worker.exitCode, 5);
  EXPECT_FALSE(IsWindow(dialog));
}

// After DestroyWindow the handle is stale. Sending returns 0 without calling the handler, posting
// fails, the child list is gone, and a second destroy fails.
TEST_F(MessagesTest, SendAndPostToADestroyedWindowReturnAtOnce) {
  Window dialog = CreateDialogParam(uitest::kModule, uitest::kListDialog, kNoWindow, EchoProc, 0);
  ASSERT_NE(dialog, kNoWindow);
  Window list = GetDlgItem(dialog, 1000);
  ASSERT_TRUE(DestroyWindow(dialog));
  Question question{1, -1, {}};
  EXPECT_EQ(SendMessage(dialog, kAsk, 0, reinterpret_cast<LParam>(&question)), 0);
  EXPECT_EQ(question.out, -1);
  EXPECT_FALSE(PostMessage(dialog, kAsk, 0, 0));
  EXPECT_FALSE(IsWindow(list));
  EXPECT_EQ(GetDlgItem(dialog, 1000), kNoWindow);
  EXPECT_FALSE(DestroyWindow(dialog));
}

// The owner is busy (not pumping) and then destroys the window or ends:
// a sender that got in before must be released, and no handler runs.
TEST_F(MessagesTest, SenderIsReleasedWhenTheWindowGoesAwayUnhandled) {
  // senderStarted only shows that the sender thread has started, not that SendMessage has been
  // entered. The window may therefore go away before or during the send, and both orders must
  // return 0 without running EchoProc.
  for (bool destroy : {true, false}) {
    std::promise<Window> created;
    std::promise<void> senderStarted;
    std::thread owner([&] {
      Window dialog = CreateDialogParam(uitest::kModule, uitest::kListDialog, kNoWindow, EchoProc, 0);
      created.set_value(dialog);
      senderStarted.get_future().wait();
      if (destroy) DestroyWindow(dialog);
    });  // without destroy, the thread's end takes the window with it
    Window dialog = created.get_future().get();
    Question question{1, -1, {}};
    std::thread sender([&] {
      senderStarted.set_value();
      EXPECT_EQ(SendMessage(dialog, kAsk, 0, reinterpret_cast<LParam>(&question)), 0);
    });
    sender.join();
    owner.join();
    EXPECT_EQ(question.out, -1) << (destroy ? "destroyed" : "thread ended");
    EXPECT_FALSE(IsWindow(dialog));
  }
}

TEST_F(MessagesTest, PostedMessagesArriveInOrderBeforeTheQuit) {
  std::vector<std::uint32_t> seen;
  Window dialog = CreateDialogParam(uitest::kModule, uitest::kListDialog, kNoWindow, EchoProc, 0);
  // A message posted to kNoWindow goes on the calling thread's queue. All three arrive in posting
  // order without being dispatched, and then the quit ends the loop with code 9.
  ASSERT_TRUE(PostMessage(dialog, WM_USER + 10, 0, 0));
  ASSERT_TRUE(PostMessage(kNoWindow, WM_USER + 11, 0, 0));
  ASSERT_TRUE(PostMessage(dialog, WM_USER + 12, 0, 0));
  PostQuitMessage(9);
  Message message;
  while (GetMessage(&message) > 0) seen.push_back(message.message);
  EXPECT_EQ(seen, (std::vector<std::uint32_t>{WM_USER + 10, WM_USER + 11, WM_USER + 12}));
  EXPECT_EQ(message.message, WM_QUIT);
  EXPECT_EQ(message.wParam, 9u);
  // A null message pointer makes GetMessage return -1.
  EXPECT_EQ(GetMessage(nullptr), -1);
  DestroyWindow(dialog);
}

TEST_F(MessagesTest, PrivateMessagesCannotBeSentOrPostedFromOutside) {
  Window dialog = CreateDialogParam(uitest::kModule, uitest::kListDialog, kNoWindow, EchoProc, 0);
  // 0x03F0 carries a code pointer inside the window system; a stray one must
  // not be followed.
  EXPECT_FALSE(PostMessage(dialog, 0x03F0, 0, 12345));
  EXPECT_EQ(SendMessage(dialog, 0x03F0, 0, 12345), 0);
  // A message built by hand with the private number is refused by DispatchMessage as well.
  Message forged{dialog, 0x03F0, 0, 12345};
  EXPECT_EQ(DispatchMessage(&forged), 0);
  DestroyWindow(dialog);
}

// Collects the wParam of each WM_TIMER, which holds the timer's id, in arrival order.
std::vector<WParam> g_ticks;

// After the seventh tick it stops both timers and ends the loop, so the loop below terminates.
LResult TimerProc(Window dialog, std::uint32_t message, WParam wParam, LParam) {
  if (message != WM_TIMER) return 0;
  g_ticks.push_back(wParam);
  if (g_ticks.size() == 7) {
    KillTimer(dialog, 1);
    KillTimer(dialog, 2);
    PostQuitMessage(0);
  }
  return 1;
}

TEST_F(MessagesTest, TimersFireInTheOrderOfTheirPeriods) {
  // Instant mode lets the 150 ms of timer periods run without waiting in real time; Real mode is
  // set again right after the loop.
  platform::ClockSetMode(platform::ClockMode::Instant);
  g_ticks.clear();
  Window dialog = CreateDialogParam(uitest::kModule, uitest::kListDialog, kNoWindow, TimerProc, 0);
  ASSERT_EQ(SetTimer(dialog, 1, 30), 1u);
  ASSERT_EQ(SetTimer(dialog, 2, 50), 2u);
  // Id 0 and a missing window are refused with 0, so 0 never names a timer.
  EXPECT_EQ(SetTimer(dialog, 0, 50), 0u);
  EXPECT_EQ(SetTimer(kNoWindow, 3, 50), 0u);
  Message message;
  while (GetMessage(&message) > 0) DispatchMessage(&message);
  platform::ClockSetMode(platform::ClockMode::Real);
  // Due at 30, 50, 60, 90, 100, 120, 150 (timer 1 is restarted at 120, after timer 2 at 100).
  EXPECT_EQ(g_ticks, (std::vector<WParam>{1, 2, 1, 1, 2, 1, 2}));
  // TimerProc already killed timer 1, so a second KillTimer fails.
  EXPECT_FALSE(KillTimer(dialog, 1));
  DestroyWindow(dialog);
}

}  // namespace
