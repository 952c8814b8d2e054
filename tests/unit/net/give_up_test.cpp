// Waits that must end: a connect to a listener that never answers, a reply
// trickled too slowly to ever finish, and any wait the user cancels.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "../platform/instant_clock.h"
#include "cancel_press.h"
#include "client.h"
#include "net/http_internal.h"
#include "raw_server.h"
#include "silent_listener.h"

namespace {

// Under the instant clock, moves stated time on by a second every few real
// milliseconds, so budgets of minutes run out in a moment.
class ClockRunner {
 public:
  ClockRunner() {
    thread_ = std::thread([this] {
      while (!stop_) {
        platform::ClockSleep(1000);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    });
  }
  ~ClockRunner() {
    stop_ = true;
    thread_.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

TEST(GiveUp, ConnectToAListenerThatNeverAnswersEndsAfterTheConnectLimit) {
  SilentListener silent;
  TestClient client("http://127.0.0.1:" + std::to_string(silent.port()) + "/");
  InstantClock instant;
  const int64_t before = platform::ClockNowMs();
  EXPECT_EQ(HttpConnect(&client.connection), -1);
  EXPECT_GE(platform::ClockNowMs() - before, kConnectLimitMs);
  EXPECT_EQ(client.connection.socket, platform::kNoSocket);
}

// One byte every 30 ms (6 stated seconds) keeps the idle limit from ever
// running out; the exchange's time budget ends the reply instead, marked cut.
TEST(GiveUp, TricklingReplyEndsWhenTheExchangesBudgetIsSpent) {
  const struct {
    const char* name;
    std::string reply;
  } cases[] = {
      {"plain body", "HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\n"},
      {"chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nF4240\r\n"},
      {"header", "HTTP/1.1 200 OK\r\nX-Slow: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RawReply reply{c.reply};
    reply.trickleMs = 30;
    RawServer server({reply});
    TestClient client(server.Url("/"), /*get=*/true);
    ASSERT_EQ(HttpConnect(&client.connection), 0);
    InstantClock instant;
    ClockRunner runner;
    int32_t last = 1;
    const std::string body = client.ReadBody(4096, &last);
    EXPECT_LT(body.size(), 1000000u);
    EXPECT_TRUE(client.connection.replyCut);
    EXPECT_GT(client.connection.waitedMs, kExchangeAllowanceMs);
  }
}

// Cancel ends each wait within about a second of the press; the bound here
// is generous, for a loaded machine.
TEST(GiveUp, CancelEndsEveryWait) {
  constexpr double kGenerousSeconds = 5;
  {
    SCOPED_TRACE("connect");
    SilentListener silent;
    TestClient client("http://127.0.0.1:" + std::to_string(silent.port()) + "/");
    CancelPress cancel(300);
    EXPECT_EQ(HttpConnect(&client.connection), -1);
    EXPECT_LT(cancel.SecondsSincePress(), kGenerousSeconds);
    EXPECT_EQ(HttpConnect(&client.connection), -1);  // nothing new starts once cancelled
  }
  const struct {
    const char* name;
    RawReply reply;
  } replies[] = {
      {"idle stall", {"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nabc", /*stall=*/true}},
      {"trickle", {"HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n", false, true, /*trickleMs=*/200}},
  };
  for (const auto& c : replies) {
    SCOPED_TRACE(c.name);
    RawServer server({c.reply});
    TestClient client(server.Url("/"), /*get=*/true);
    ASSERT_EQ(HttpConnect(&client.connection), 0);
    CancelPress cancel(600);
    client.ReadBody();
    EXPECT_LT(cancel.SecondsSincePress(), kGenerousSeconds);
    EXPECT_TRUE(client.connection.replyCut);
  }
}

}  // namespace
