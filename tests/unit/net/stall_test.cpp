// Peers that stop talking: the idle limit ends the wait, run at once under
// the instant clock.
#include <gtest/gtest.h>

#include <string>

#include "../platform/instant_clock.h"
#include "client.h"
#include "net/http_internal.h"
#include "raw_server.h"

namespace {

TEST(Stalls, SilentPeerEndsTheReadAfterTheIdleLimit) {
  const struct {
    const char* name;
    std::string reply;
    std::string body;
    int32_t last;
  } cases[] = {
      {"within the header", "HTTP/1.1 200 OK\r\nContent-Le", "", 0},
      {"before any reply", "", "", -1},
      {"within a plain body", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n0123456789", "0123456789", 0},
      {"within a chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n64\r\nabc", "abc", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RawServer server({{c.reply, /*stall=*/true}});
    TestClient client(server.Url("/"), /*get=*/true);
    ASSERT_EQ(HttpConnect(&client.connection), 0);
    InstantClock instant;
    const int64_t before = platform::ClockNowMs();
    int32_t last = 1;
    EXPECT_EQ(client.ReadBody(4096, &last), c.body);
    EXPECT_EQ(last, c.last);
    EXPECT_GE(platform::ClockNowMs() - before, kIdleLimitMs);
    // A silence before or within the header or body leaves the reply cut.
    EXPECT_TRUE(client.connection.replyCut);
  }
}

TEST(Stalls, PeerThatStopsReadingEndsTheWriteAfterTheIdleLimit) {
  RawServer server({{"", /*stall=*/true, /*readRequest=*/false}});
  TestClient client(server.Url("/"));
  ASSERT_EQ(HttpConnect(&client.connection), 0);
  const std::string body(32 << 20, 'b');
  InstantClock instant;
  const int32_t sent = client.Post(body);
  EXPECT_GT(sent, 0);
  EXPECT_LT(sent, static_cast<int32_t>(body.size()));
}

}  // namespace
