// The status window pattern: a thread creates a modeless dialog, signals an
// auto-reset event, runs its loop until message 1025 closes the dialog, and
// signals again; the session thread updates it with synchronous messages.
#include <gtest/gtest.h>

#include <atomic>

#include "platform/clock.h"
#include "platform/events.h"
#include "platform/threads.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/window_state.h"
#include "platform/ui/messages.h"
#include "test_dialogs.h"

using namespace platform::ui;

namespace {

constexpr std::uint32_t kCloseStatus = 1025;

constexpr const char* kEventName = "eventclosethread";
// The session waits this long (stated) for the event and for the thread.
constexpr std::uint32_t kThreadWaitMs = 60000;

std::atomic<Window> g_status{kNoWindow};
std::atomic<bool> g_closed{false};
std::atomic<int> g_frames{0};

LResult StatusProc(Window dialog, std::uint32_t message, WParam wParam, LParam lParam) {
  switch (message) {
    case WM_INITDIALOG:
      g_closed = false;
      SetTimer(dialog, 1, 100);
      return 1;
    case WM_CLOSE:
      g_closed = true;
      return 1;
    case WM_TIMER:
      StretchDrawBitmap(GetDlgItem(dialog, 1000), LoadBitmap(uitest::kModule, uitest::kFrameBitmap));
      ++g_frames;
      return 1;
    case WM_USER: {
      char shown[261];
      GetDlgItemText(dialog, 1001, shown, sizeof shown);
      const char* text = reinterpret_cast<const char*>(wParam);
      if (std::string(shown) != text) SetDlgItemText(dialog, 1001, text);
      if (lParam != 200) SetProgressPosition(GetDlgItem(dialog, 1002), static_cast<int>(lParam));
      return 1;
    }
    case kCloseStatus:
      DestroyWindow(dialog);
      PostQuitMessage(0);
      return 1;
  }
  return 0;
}

void StatusThread(void*) {
  platform::EventHandle event = platform::EventOpen(kEventName);
  g_status = CreateDialogParam(uitest::kModule, uitest::kStatusDialog, kNoWindow, StatusProc, 0);
  platform::EventSignal(event);
  Message message;
  while (GetMessage(&message) != 0) {
    TranslateMessage(&message);
    DispatchMessage(&message);
    if (g_closed) break;
  }
  platform::EventSignal(event);
  platform::EventClose(event);
}

// Starts the status thread and waits for its dialog, as the session does.
platform::ThreadHandle OpenStatus(platform::EventHandle event) {
  platform::ThreadHandle thread = platform::ThreadStart(StatusThread, nullptr);
  EXPECT_NE(thread, nullptr);
  EXPECT_EQ(platform::EventWait(event, kThreadWaitMs), platform::WaitResult::Done);
  return thread;
}

// Waits for the second signal and the thread's end.
void AwaitStatusEnd(platform::EventHandle event, platform::ThreadHandle thread) {
  EXPECT_EQ(platform::EventWait(event, kThreadWaitMs), platform::WaitResult::Done);
  EXPECT_EQ(platform::ThreadWait(thread, kThreadWaitMs), platform::WaitResult::Done);
  platform::ThreadClose(thread);
}

TEST(StatusThreadTest, RepeatedOpenUpdateAndClose) {
  uitest::RegisterTestResources();
  platform::EventHandle event = platform::EventCreate(kEventName, false);
  for (int round = 0; round < 25; ++round) {
    platform::ThreadHandle status = OpenStatus(event);
    Window dialog = g_status;
    ASSERT_NE(dialog, kNoWindow);
    std::string text = "Sending Message " + std::to_string(round);
    EXPECT_EQ(SendMessage(dialog, WM_USER, reinterpret_cast<WParam>(text.c_str()), round), 1);
    // The dialog has handled the update by the time SendMessage returns.
    DialogInfo info;
    ASSERT_TRUE(ReadDialogState(dialog, &info));
    EXPECT_TRUE(info.visible);
    EXPECT_EQ(info.controls[1].text, text);
    EXPECT_EQ(info.controls[2].position, round);
    EXPECT_EQ(SendMessage(dialog, WM_USER, reinterpret_cast<WParam>("held"), 200), 1);
    EXPECT_EQ(GetProgressPosition(GetDlgItem(dialog, 1002)), round);
    EXPECT_EQ(SendMessage(dialog, kCloseStatus, 0, 0), 1);
    AwaitStatusEnd(event, status);
    EXPECT_FALSE(IsWindow(dialog));
    // Later updates reach no window and do not block.
    EXPECT_EQ(SendMessage(dialog, WM_USER, reinterpret_cast<WParam>("late"), 1), 0);
  }
  EXPECT_TRUE(ListDialogs().empty());
  platform::EventClose(event);
}

TEST(StatusThreadTest, AnimationTimerDrawsFramesUntilClosedFromTheFrame) {
  uitest::RegisterTestResources();
  platform::EventHandle event = platform::EventCreate(kEventName, false);
  g_frames = 0;
  platform::ThreadHandle status = OpenStatus(event);
  Window dialog = g_status;
  platform::ClockSetMode(platform::ClockMode::Instant);
  // Wait for three ticks through the window system's own queue: each check
  // is a synchronous message handled between timer ticks.
  while (g_frames < 3) SendMessage(dialog, WM_NULL, 0, 0);
  platform::ClockSetMode(platform::ClockMode::Real);
  Bitmap canvas = GetControlCanvas(GetDlgItem(dialog, 1000));
  ASSERT_TRUE(canvas);
  Rect client;
  ASSERT_TRUE(GetClientRect(GetDlgItem(dialog, 1000), &client));
  EXPECT_EQ(canvas->width, client.right);  // 27 x 25 dialog units
  EXPECT_EQ(canvas->height, client.bottom);
  EXPECT_EQ(canvas->width, 54);
  EXPECT_EQ(canvas->pixels.front(), Rgb(255, 0, 0));
  EXPECT_EQ(canvas->pixels.back(), Rgb(0, 0, 255));
  // Closing from the frame sets the flag; the loop ends, the window is the
  // thread's to clean up.
  ASSERT_TRUE(PostMessage(dialog, WM_SYSCOMMAND, SC_CLOSE, 0));
  AwaitStatusEnd(event, status);
  EXPECT_TRUE(g_closed);
  platform::EventClose(event);
}

}  // namespace
