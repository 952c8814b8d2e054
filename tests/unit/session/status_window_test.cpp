// The status window in this process: the real status thread and dialog on
// the headless display, acted on by the operator as a person would.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <set>
#include <string>
#include <thread>

#include "platform/clock.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/dispatch.h"
#include "platform/ui/messages.h"
#include "platform/ui/operator.h"
#include "platform/ui/system.h"
#include "plugin/feature.h"
#include "resources/syncagent_resources.h"
#include "session/engine.h"
#include "session/status_window.h"
#include "test_host.h"
#include "xml/memory.h"

namespace {

namespace ui = platform::ui;

class StatusWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ui::SelectDisplay(ui::DisplayKind::Headless);
    ui::RegisterResources(SyncAgentResources());
    platform::ClockSetMode(platform::ClockMode::Instant);
  }
  void SetUp() override {
    feature.SetHost(&host);
    session = SessionSlot();
    std::memset(static_cast<void*>(session), 0, sizeof *session);
    ClearCancelFlag();
    OpenStatusWindow(session);
    dialog = session->statusWindow;
    ASSERT_NE(dialog, ui::kNoWindow);
  }
  void TearDown() override {
    CloseStatusWindow(session);
    ClearCancelFlag();
    MemFree(session->targetUri);
    std::memset(static_cast<void*>(session), 0, sizeof *session);
  }
  std::string ControlText(int id) {
    char text[300] = {};
    ui::GetDlgItemText(dialog, id, text, sizeof text);
    return text;
  }
  int Position() { return ui::GetProgressPosition(ui::GetDlgItem(dialog, kProgressControl)); }
  // A percentage alone reaches the window without the session waiting for
  // it: the bar is read once the window has taken it (or after 10 s).
  int SettledPosition(int expected) {
    for (int waited = 0; Position() != expected && waited < 10000; ++waited)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return Position();
  }
  // Waits until the window has handled every message posted to it so far:
  // a posted text, once shown, came after all of them. The text is changed.
  void Flush() {
    ui::PostMessage(dialog, ui::WM_USER, reinterpret_cast<ui::WParam>("flushed"), 200);
    for (int waited = 0; ControlText(kStatusTextControl) != "flushed" && waited < 10000; ++waited)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  TestHost host;
  SyncFeature feature;
  SyncSession* session = nullptr;
  ui::Window dialog = ui::kNoWindow;
};

TEST_F(StatusWindow, ShowsTheMessagePercentageAndItemName) {
  struct Case {
    uint8_t displayState;
    int32_t sent, received, length;
    const char* text;
    int percent;
  };
  const Case cases[] = {
      {0, 0, 0, 0, "Activating   \t...", 0},         {10, 512, 0, 2048, "Sending Message", 25},
      {16, 2048, 0, 2048, "Sending Message", 100},     {10, 512, 0, 0, "Sending Message", 0},
      {15, 0, 3000, 4000, "Receiving Updates", 75},    {11, 0, 3000, 0, "Receiving Updates", 0},
      {13, 0, 1, 3, "Downloading Applications", 33},   {3, 50, 50, 100, "Synchronization in Progress", 0},
      {12, 0, 0, 0, "", 0},                            {4, 0, 0, 0, "Synchronization Complete", 0},
  };
  session->targetUri = TextDuplicate("APPID:7;DBNAME:Notes.pdb;RECID:3;");
  for (const Case& c : cases) {
    session->displayState = c.displayState;
    session->bytesSent = c.sent;
    session->bytesReceived = c.received;
    session->connection.contentLength = c.length;
    EXPECT_EQ(UpdateStatus(session), 0);
    EXPECT_EQ(ControlText(kStatusTextControl), c.text) << int{c.displayState};
    EXPECT_EQ(SettledPosition(c.percent), c.percent) << int{c.displayState};
    EXPECT_EQ(ControlText(kItemNameControl), "Notes");
  }
  EXPECT_TRUE(host.messages.empty());
}

TEST_F(StatusWindow, ItemNameLineFollowsTheDatabaseName) {
  session->displayState = 3;
  for (const char* address : {"DBNAME:Memo.pdb;RECID:1;", "DBNAME:Memo.pdb;RECID:2;", "DBNAME:Todo;"}) {
    MemFree(session->targetUri);
    session->targetUri = TextDuplicate(address);
    UpdateStatus(session);
  }
  EXPECT_EQ(ControlText(kItemNameControl), "Todo");
  // While downloading, the line names the download.
  session->displayState = kDisplayDownloading;
  session->downloadUri = "DBNAME:Game.prc;";
  UpdateStatus(session);
  EXPECT_EQ(ControlText(kItemNameControl), "Game");
  session->downloadUri = nullptr;
}

// An update that would show what the window already shows does not reach it;
// a new percentage, text or item name does. The window's text and bar are
// overwritten by hand to see which updates arrive.
TEST_F(StatusWindow, UnchangedUpdatesAreNotSent) {
  session->targetUri = TextDuplicate("DBNAME:Memo.pdb;");
  session->connection.contentLength = 1000;
  session->bytesSent = 110;
  session->bytesReceived = 100;
  session->displayState = 15;
  ASSERT_EQ(UpdateStatus(session), 0);
  const struct {
    uint8_t displayState;
    int32_t received;
    const char* downloadUri;
    bool arrives;
  } steps[] = {
      {15, 101, nullptr, false},                // still 10%
      {15, 110, nullptr, true},                 // 11%
      {11, 110, nullptr, false},                // another state, the same text and percentage
      {10, 110, nullptr, true},                 // another text: "Sending Message", still 11%
      {13, 110, "DBNAME:Memo.prc;", true},      // another text: "Downloading Applications"
      {13, 110, "DBNAME:Game.prc;", true},      // another item name only
      {13, 110, "DBNAME:Game.prc;", false},
  };
  constexpr int kMark = 77;
  for (const auto& step : steps) {
    ui::SetDlgItemText(dialog, kStatusTextControl, "marked");
    ui::SetProgressPosition(ui::GetDlgItem(dialog, kProgressControl), kMark);
    session->displayState = step.displayState;
    session->bytesReceived = step.received;
    session->downloadUri = step.downloadUri;
    ASSERT_EQ(UpdateStatus(session), 0);
    const bool sent = ControlText(kStatusTextControl) != "marked";
    Flush();
    EXPECT_EQ(sent || Position() != kMark, step.arrives) << int{step.displayState} << " " << step.received;
  }
  EXPECT_EQ(ControlText(kItemNameControl), "Game");
  session->downloadUri = nullptr;
}

// While the window is busy, percentages alone do not hold the session up;
// the window then shows the latest. An update with a new text, which the
// session waits for, is never followed by an older percentage.
TEST_F(StatusWindow, PercentagesAloneDoNotWaitForTheWindow) {
  session->displayState = 15;
  session->connection.contentLength = 100;
  session->bytesReceived = 10;
  ASSERT_EQ(UpdateStatus(session), 0);
  ASSERT_EQ(Position(), 10);

  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<bool> busy{false};
  std::thread holder([&] {
    ui::detail::RunOnWindowThread(dialog, [&]() -> ui::LResult {
      busy = true;
      released.wait();
      return 0;
    });
  });
  while (!busy) std::this_thread::yield();
  auto updates = std::async(std::launch::async, [&] {
    for (int32_t received = 20; received <= 90; received += 10) {
      session->bytesReceived = received;
      UpdateStatus(session);
    }
  });
  EXPECT_EQ(updates.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(Position(), 10);  // the window has not run meanwhile
  // A new text while a percentage waits: sent, and waited for.
  auto textUpdate = std::async(std::launch::async, [&] {
    session->displayState = 10;
    session->bytesSent = 5;
    return UpdateStatus(session);
  });
  release.set_value();
  holder.join();
  EXPECT_EQ(textUpdate.get(), 0);
  EXPECT_EQ(ControlText(kStatusTextControl), "Sending Message");
  EXPECT_EQ(Position(), 5);
  Flush();
  EXPECT_EQ(Position(), 5);  // the waiting 90% was not shown after it

  session->displayState = 16;
  session->bytesSent = 60;
  ASSERT_EQ(UpdateStatus(session), 0);
  EXPECT_EQ(SettledPosition(60), 60);
}

TEST_F(StatusWindow, FailuresAreHandedToTheHost) {
  const char* expected[] = {"Aborting Synchronization...", "Not authenticated", "Connection Not Available",
                            "Unknown Error", "Low Memory"};
  for (uint8_t state = 5; state <= 9; ++state) {
    session->displayState = state;
    EXPECT_EQ(UpdateStatus(session), 0);
    EXPECT_EQ(ControlText(kStatusTextControl), expected[state - 5]);
  }
  EXPECT_EQ(host.messages, std::vector<std::string>(std::begin(expected), std::end(expected)));
}

TEST_F(StatusWindow, CancelAbortsAtTheNextUpdateAndClosesTheWindow) {
  session->displayState = kDisplayDownloading;
  session->state = kStateReceiving;
  EXPECT_EQ(UpdateStatus(session), 0);
  ASSERT_TRUE(ui::OperatorPress(dialog, kCancelButton));
  // The window stays until the session notices.
  EXPECT_TRUE(ui::IsWindow(dialog));
  EXPECT_EQ(UpdateStatus(session), kStateAborted);
  EXPECT_EQ(session->state, kStateAborted);
  EXPECT_EQ(session->statusWindow, ui::kNoWindow);
  EXPECT_FALSE(ui::IsWindow(dialog));
  // Every later update reports the cancel too.
  EXPECT_EQ(UpdateStatus(session), kStateAborted);
}

TEST_F(StatusWindow, ClosingTheFrameEndsTheLoopWithoutCancelling) {
  ASSERT_TRUE(ui::OperatorClose(dialog));
  EXPECT_EQ(UpdateStatus(session), 0);
}

TEST_F(StatusWindow, AnimationCyclesThroughFiftyDifferentFrames) {
  const ui::Window animation = ui::GetDlgItem(dialog, kAnimationControl);
  ui::KillTimer(dialog, 1);
  std::vector<std::vector<uint32_t>> frames;
  for (int tick = 0; tick < 51; ++tick) {
    ui::SendMessage(dialog, ui::WM_TIMER, 1, 0);
    ui::Bitmap canvas = ui::GetControlCanvas(animation);
    ASSERT_NE(canvas, nullptr);
    frames.push_back(canvas->pixels);
  }
  EXPECT_EQ(std::set<std::vector<uint32_t>>(frames.begin(), frames.end() - 1).size(), 50u);
  EXPECT_EQ(frames[50], frames[0]);
}

TEST(StatusResources, FiftyFiveFramesOfFortyByForty) {
  const ui::ResourceTable table = SyncAgentResources();
  ASSERT_EQ(table.bitmaps.size(), 55u);
  std::set<std::vector<uint32_t>> distinct;
  for (const auto& bitmap : table.bitmaps) {
    EXPECT_EQ(bitmap.bitmap->width, 40);
    EXPECT_EQ(bitmap.bitmap->height, 40);
    distinct.insert(bitmap.bitmap->pixels);
  }
  EXPECT_EQ(distinct.size(), 55u);
  EXPECT_EQ(table.bitmaps.front().id, 102);
  EXPECT_EQ(table.bitmaps.back().id, 156);
  ASSERT_EQ(table.dialogs.size(), 1u);
  EXPECT_EQ(table.dialogs[0].caption, "Synchronization");
  EXPECT_EQ(table.dialogs[0].cx, 232);
  EXPECT_EQ(table.dialogs[0].cy, 92);
}

}  // namespace
