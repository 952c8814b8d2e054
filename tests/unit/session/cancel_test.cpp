// The user's Cancel during set-up, with the session run in this process so
// the operator can press the status window's button at a chosen moment.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "platform/clock.h"
#include "platform/ui/operator.h"
#include "platform/ui/system.h"
#include "plugin/feature.h"
#include "plugin/sync_target.h"
#include "resources/syncagent_resources.h"
#include "scripted_peer.h"
#include "test_host.h"

namespace {

namespace ui = platform::ui;

void PressCancel() {
  const ui::Window dialog = ui::WaitForDialog(kStatusDialog, std::chrono::seconds(10));
  ASSERT_NE(dialog, ui::kNoWindow);
  ASSERT_TRUE(ui::OperatorPress(dialog, kCancelButton));
}

// Presses Cancel while the first package is being composed.
class CancellingHost : public TestHost {
 public:
  DeviceInfo* GetDeviceInfo() override {
    PressCancel();
    return TestHost::GetDeviceInfo();
  }
};

class Cancel : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ui::SelectDisplay(ui::DisplayKind::Headless);
    ui::RegisterResources(SyncAgentResources());
    // Real waits: a send that has to wait for a slow server must not give up.
    platform::ClockSetMode(platform::ClockMode::Real);
  }
  void SetUp() override {
    std::memset(&target, 0, sizeof target);
    target.databaseName = const_cast<char*>("Notes");
    target.syncMode = 200;
  }
  bool Synchronize(TestHost& host, int port) {
    host.SetPreferences(static_cast<int16_t>(port), "alice", "secret", "127.0.0.1");
    return feature.Synchronize(&host, &target);
  }
  SyncFeature feature;
  SyncTarget target;
};

TEST_F(Cancel, BeforeTheFirstPackageNothingReachesTheServer) {
  CancellingHost host;
  ScriptedPeer peer({"<SyncAgent></SyncAgent>"});
  EXPECT_FALSE(Synchronize(host, peer.port()));
  EXPECT_TRUE(peer.received().empty());
  const uint8_t state = target.finalState;
  EXPECT_EQ(state, 5);
  EXPECT_EQ(host.preferenceWrites, 0);
  EXPECT_EQ(host.syncFinishedCalls, 0);
}

// Presses Cancel once the session's outcome is settled, while its end is
// being shown.
class CancellingAtTheEndHost : public TestHost {
 public:
  void SyncFinished() override {
    TestHost::SyncFinished();
    PressCancel();
  }
};

// Too late to cancel: the session stays complete and is written back, so
// the log, the result and the target agree.
TEST_F(Cancel, PressedAtTheVeryEndTheSessionStaysComplete) {
  CancellingAtTheEndHost host;
  ScriptedPeer peer({"<SyncAgent><SyncHdr><VerDTD>1.1</VerDTD><MsgID>1</MsgID></SyncHdr><SyncBody><Status>"
                     "<CmdRef>0</CmdRef><Cmd>SyncHdr</Cmd><Data>212</Data></Status><Final/></SyncBody></SyncAgent>"});
  target.lastAnchor = 5;
  EXPECT_TRUE(Synchronize(host, peer.port()));
  EXPECT_EQ(host.syncFinishedCalls, 1);
  const uint8_t state = target.finalState, completed = target.completed;
  EXPECT_EQ(state, 4);
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(host.preferenceWrites, 1);
  const int32_t last = target.lastAnchor, next = target.nextAnchor;
  EXPECT_EQ(last, next);
  EXPECT_NE(last, 5);
}

// A server that takes the first bytes of the request, has Cancel pressed,
// then reads whatever else comes until the client closes.
class SilentServer {
 public:
  SilentServer() {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    listen(listener_, 4);
    thread_ = std::thread([this] { Serve(); });
  }
  ~SilentServer() {
    Finish();
    close(listener_);
  }
  int port() const { return port_; }
  // Everything received, once the client has closed the connection.
  const std::string& request() {
    Finish();
    return received_;
  }

 private:
  void Finish() {
    if (thread_.joinable()) thread_.join();
  }

  void Serve() {
    // The server reads on until the client closes: the plug-in closes its
    // connection when the session is closed.
    const int connection = accept(listener_, nullptr, nullptr);
    char buffer[65536];
    bool pressed = false;
    for (;;) {
      const ssize_t count = read(connection, buffer, sizeof buffer);
      if (count <= 0) break;
      received_.append(buffer, static_cast<size_t>(count));
      if (!pressed && received_.size() > 65536) {
        PressCancel();
        pressed = true;
      }
    }
    close(connection);
  }
  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::string received_;
};

TEST_F(Cancel, WhileSendingStopsAtTheNextElement) {
  TestHost host;
  // A device record big enough that sending it outlasts every socket buffer.
  const std::string big(16 * 1024 * 1024, 'x');
  host.device.osName = big.c_str();
  SilentServer server;
  EXPECT_FALSE(Synchronize(host, server.port()));
  const uint8_t state = target.finalState;
  EXPECT_EQ(state, 5);
  const std::string& request = server.request();
  const size_t headerEnd = request.find("\r\n\r\n");
  ASSERT_NE(headerEnd, std::string::npos);
  const size_t lengthAt = request.find("Content-Length: ");
  ASSERT_NE(lengthAt, std::string::npos);
  const size_t announced = std::stoul(request.substr(lengthAt + 16));
  const std::string body = request.substr(headerEnd + 4);
  EXPECT_LT(body.size(), announced);
  // Cancel ends the wait for the server to read on, so the big value goes
  // out only in part, and no further element starts: whatever follows the
  // value's bytes is end tags only.
  ASSERT_NE(body.find("<XVal>xxxx"), std::string::npos);
  const std::string tail = body.substr(body.find_last_of('x') + 1);
  for (size_t at = tail.find('<'); at != std::string::npos; at = tail.find('<', at + 1))
    EXPECT_EQ(tail[at + 1], '/') << tail;
  EXPECT_EQ(body.find("<XNam>Language</XNam>"), std::string::npos);
  EXPECT_EQ(host.preferenceWrites, 0);
}

}  // namespace
