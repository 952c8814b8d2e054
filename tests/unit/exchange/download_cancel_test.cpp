// Cancel while a file is being downloaded, with the session in this process
// so the test can set the flag that the status window's Cancel button sets.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "data_host.h"
#include "platform/clock.h"
#include "plugin/feature.h"
#include "plugin/sync_target.h"
#include "scripted_peer.h"
#include "server_messages.h"
#include "session/status_window.h"

namespace {

constexpr size_t kPiece = 4096;
constexpr int kPieces = 64;

// Serves a chunked file and presses Cancel once the first pieces are out.
class CancellingFileServer {
 public:
  CancellingFileServer() {
    server_.Get("/apps/big.prc", [](const httplib::Request&, httplib::Response& response) {
      response.set_chunked_content_provider("application/octet-stream", [](size_t offset, httplib::DataSink& sink) {
        if (offset == 2 * kPiece) CancelFlag = 1;
        if (offset >= kPieces * kPiece) {
          sink.done();
          return true;
        }
        const std::string piece(kPiece, 'p');
        return sink.write(piece.data(), piece.size());
      });
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~CancellingFileServer() {
    server_.stop();
    thread_.join();
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/apps/big.prc"; }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
};

TEST(DownloadCancel, StopsTheSessionAndInstallsNothing) {
  platform::ClockSetMode(platform::ClockMode::Instant);
  DataHost host;
  host.Database("Notes", 500, 600, {});
  SyncFeature feature;
  SyncTarget target;
  std::memset(&target, 0, sizeof target);
  target.databaseName = const_cast<char*>("Notes");
  target.syncMode = 204;
  CancellingFileServer files;
  const std::string add =
      Command("Add", 3, Item("DBNAME:Notes.pdb;RECID:-1", "app",
                             "<Meta><Type>application/vnd.omads-file</Type></Meta><Data>" + files.Url() + "</Data>"));
  ScriptedPeer peer({ServerMessage(1, add), ServerMessage(2, "")});
  host.SetPreferences(static_cast<int16_t>(peer.port()), "alice", "secret", "127.0.0.1");

  EXPECT_FALSE(feature.Synchronize(&host, &target));
  const uint8_t state = target.finalState;
  EXPECT_EQ(state, 5);
  // Nothing more went to the server, nothing was installed, and the part
  // received so far does not outlive the session.
  EXPECT_EQ(peer.received().size(), 1u);
  EXPECT_TRUE(host.installed.empty());
  EXPECT_FALSE(std::filesystem::exists(host.folder() + "big.prc"));
  EXPECT_EQ(host.preferenceWrites, 0);
}

}  // namespace
