// The status window during a download that arrives slowly, with the session
// in this process so the test can watch the real window.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <set>
#include <string>
#include <thread>

#include "in_process_download.h"
#include "loopback_server.h"
#include "platform/clock.h"
#include "platform/ui/resources.h"
#include "platform/ui/system.h"
#include "platform/ui/window_state.h"
#include "resources/syncagent_resources.h"

namespace {

constexpr size_t kFileBytes = 512 * 1024;
constexpr size_t kPiece = 16 * 1024;

// Serves a file with its length, a piece every 20 ms: about half a second.
void SlowFile(httplib::Server& server) {
  server.Get("/apps/slow.prc", [](const httplib::Request&, httplib::Response& response) {
    response.set_content_provider(kFileBytes, "application/octet-stream",
                                  [](size_t offset, size_t length, httplib::DataSink& sink) {
                                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                                    const std::string piece(std::min(length, kPiece), static_cast<char>('a' + offset % 26));
                                    return sink.write(piece.data(), piece.size());
                                  });
  });
}

// The percentages the status window shows while its text says a download is
// under way, sampled until stopped.
class WindowWatcher {
 public:
  WindowWatcher() : thread_([this] { Watch(); }) {}
  ~WindowWatcher() { Stop(); }
  std::set<int> Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    return shown_;
  }

 private:
  void Watch() {
    while (!stop_) {
      for (const auto& dialog : platform::ui::ListDialogs()) {
        if (dialog.templateId != kStatusDialog) continue;
        bool downloading = false;
        int position = -1;
        for (const auto& control : dialog.controls) {
          if (control.id == kStatusTextControl) downloading = control.text == "Downloading Applications";
          if (control.id == kProgressControl) position = control.position;
        }
        if (downloading) shown_.insert(position);

      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

  std::atomic<bool> stop_{false};
  std::set<int> shown_;
  std::thread thread_;
};

// The pieces read stay small while the file trickles in, and every new
// percentage reaches the window: the bar moves through many positions, not
// from 0 straight to the end.
TEST(DownloadProgress, TheWindowFollowsASlowDownload) {
  platform::ClockSetMode(platform::ClockMode::Real);
  platform::ui::SelectDisplay(platform::ui::DisplayKind::Headless);
  platform::ui::RegisterResources(SyncAgentResources());
  LoopbackServer files(SlowFile);
  InProcessDownload session(files.Url("/apps/slow.prc"));
  const DataHost& host = session.host;

  WindowWatcher watcher;
  EXPECT_TRUE(session.Synchronize());
  std::set<int> shown = watcher.Stop();
  ASSERT_EQ(host.installed.size(), 1u);
  EXPECT_EQ(host.installedBytes.front().size(), kFileBytes);
  shown.erase(0);
  shown.erase(100);
  EXPECT_GE(shown.size(), 5u) << "positions between 0 and 100 seen while downloading: " << shown.size();
}

}  // namespace
