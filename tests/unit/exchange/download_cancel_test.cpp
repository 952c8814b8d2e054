// Cancel while a file is being downloaded, with the session in this process
// so the test can set the flag that the status window's Cancel button sets.
#include <gtest/gtest.h>

#include <filesystem>

#include "in_process_download.h"
#include "loopback_server.h"
#include "platform/clock.h"
#include "session/status_window.h"

namespace {

constexpr size_t kPiece = 4096;
constexpr int kPieces = 64;

// Serves a chunked file and presses Cancel once the first pieces are out.
void CancellingFile(httplib::Server& server) {
  server.Get("/apps/big.prc", [](const httplib::Request&, httplib::Response& response) {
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
}

TEST(DownloadCancel, StopsTheSessionAndInstallsNothing) {
  platform::ClockSetMode(platform::ClockMode::Instant);
  LoopbackServer files(CancellingFile);
  InProcessDownload session(files.Url("/apps/big.prc"));
  DataHost& host = session.host;

  EXPECT_FALSE(session.Synchronize());
  const uint8_t state = session.target.finalState;
  EXPECT_EQ(state, 5);
  // Nothing more went to the server, nothing was installed, and nothing of
  // the part received so far stays in the work folder.
  EXPECT_EQ(session.peer.received().size(), 1u);
  EXPECT_TRUE(host.installed.empty());
  for (const auto& entry : std::filesystem::directory_iterator(host.folder()))
    EXPECT_EQ(entry.path().filename().string().find("big.prc"), std::string::npos) << entry.path();
  EXPECT_EQ(host.preferenceWrites, 0);
}

}  // namespace
