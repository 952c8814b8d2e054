// Synchronize's use of the host reference, with the feature in this process.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/clock.h"
#include "plugin/feature.h"
#include "session/session_api.h"
#include "session/sync_session.h"
#include "plugin/sync_target.h"
#include "test_host.h"

namespace {

// Synchronize swaps in the host it is given for the duration of the call. It then restores the
// earlier one, on this failing path as well.
TEST(Synchronize, UsesTheGivenHostAndPutsTheEarlierOneBack) {
  SyncFeature feature;
  TestHost earlier, given;
  feature.SetHost(&earlier);
  // Unreadable preferences make the session fail at its first step.
  given.preferencesReadable = false;
  SyncTarget target;
  std::memset(&target, 0, sizeof target);
  target.databaseName = const_cast<char*>("Notes");
  target.lastAnchor = 77;

  EXPECT_FALSE(feature.Synchronize(&given, &target));
  // Both the feature's own reference and the process-wide CurrentHost() are restored.
  EXPECT_EQ(feature.host(), &earlier);
  EXPECT_EQ(CurrentHost(), &earlier);
  // A failed read: no other call on either host, and the anchors untouched.
  EXPECT_EQ(given.otherCalls, 0);
  EXPECT_EQ(earlier.otherCalls, 0);
  const int32_t next = target.nextAnchor, last = target.lastAnchor;
  EXPECT_EQ(next, 0);
  EXPECT_EQ(last, 77);
  // The host saw the record preset: marker 0, number1 225.
  int16_t marker, number1;
  // memcpy reads the two 16-bit fields in host byte order without depending on the alignment of
  // presetSeen.
  std::memcpy(&marker, given.presetSeen, 2);
  std::memcpy(&number1, given.presetSeen + 2, 2);
  EXPECT_EQ(marker, 0);
  EXPECT_EQ(number1, 225);
}

// CurrentFeature follows the most recently set-up feature. Deleting an older feature leaves it in
// place, while destroying the current one clears both it and the host.
TEST(Synchronize, NewestFeatureServesTheSessions) {
  TestHost first, second;
  SyncFeature* a = new SyncFeature;
  a->SetHost(&first);
  // After construction and SetHost, a is the current feature.
  EXPECT_EQ(CurrentFeature, a);
  {
    SyncFeature b;
    b.SetHost(&second);
    EXPECT_EQ(CurrentHost(), &second);
    delete a;  // not the current one: the reference stays
    EXPECT_EQ(CurrentFeature, &b);
  }
  // b's destructor at the end of the scope cleared the references. a was deleted earlier, so
  // nothing is left to point to.
  EXPECT_EQ(CurrentFeature, nullptr);
  EXPECT_EQ(CurrentHost(), nullptr);
}

TEST(ConfigureSession, FillsTheSessionFromThePreferences) {
  platform::ClockSetMode(platform::ClockMode::Instant);
  SyncFeature feature;
  TestHost host;
  feature.SetHost(&host);
  // address and port are passed to ConfigureSession; url and connectPort are what the session must
  // hold afterwards.
  struct Case {
    const char* address;
    int16_t port;
    const char* url;
    uint16_t connectPort;
  };
  // Nothing listens on these names and ports: each session ends unconnected.
  const Case cases[] = {
      {"", 0, "http://corvane-sync", 80},
      {nullptr, 8080, "http://corvane-sync", 8080},
      {"sync.invalid", 1, "http://sync.invalid", 1},
      {"x http://sync.invalid/a", -1, "x http://sync.invalid/a", 65535},
      // https: addresses stand as they are; without a port, the URL's port.
      {"https://sync.invalid", 0, "https://sync.invalid", 443},
      {"https://sync.invalid:8443/s", 0, "https://sync.invalid:8443/s", 8443},
      {"https://sync.invalid", 9443, "https://sync.invalid", 9443},
      {"http://sync.invalid:8080", 0, "http://sync.invalid:8080", 80},
  };
  // An empty or null address falls back to the default host. Port 0 means 80 for http and 443 for
  // https, unless an https URL names its own port. An http URL's own port is ignored, so 0 gives
  // 80. An explicit port always wins.
  for (const Case& c : cases) {
    SyncTarget target;
    std::memset(&target, 0, sizeof target);
    target.syncMode = 0;
    // The empty password is passed to show that "" is stored as absent, not as an empty string.
    ConfigureSession(1, c.address, c.port, "alice", "", &target);
    SyncSession* session = SessionSlot();
    EXPECT_STREQ(session->connection.url, c.url);
    EXPECT_EQ(session->connection.port, c.connectPort);
    EXPECT_STREQ(session->userName, "alice");
    EXPECT_EQ(session->password, nullptr);  // an empty text is stored as absent
    EXPECT_STREQ(session->authType, "auth-clear");
    EXPECT_STREQ(session->connection.accept, "application/vnd.syncml+xml");
    EXPECT_STREQ(session->connection.acceptLanguage, "en-us");
    // The session runs in mode 200, while the target's mode 0 is rewritten to 205. finalState is
    // preset to 7 before anything runs.
    EXPECT_EQ(session->syncMode, 200);
    const uint8_t mode = target.syncMode, finalState = target.finalState;
    EXPECT_EQ(mode, 205);
    EXPECT_EQ(finalState, 7);
    int32_t outcome = 0;
    // The connection fails, so the outcome is 7. CloseSession then releases the URL, leaving it
    // null for the next case.
    RunSession(1, &outcome, 0);
    EXPECT_EQ(outcome, 7);
    CloseSession(1, nullptr, &outcome);
    EXPECT_EQ(session->connection.url, nullptr);
  }
}

// A null user name or password makes ConfigureSession return before touching the target, so the
// preset finalState 42 and mode 0 survive.
TEST(ConfigureSession, MissingCredentialsOrTargetsLeaveTheSessionAlone) {
  SyncTarget target;
  std::memset(&target, 0, sizeof target);
  target.finalState = 42;
  ConfigureSession(1, "h", 80, nullptr, "p", &target);
  ConfigureSession(1, "h", 80, "u", nullptr, &target);
  const int32_t finalState = target.finalState;
  EXPECT_EQ(finalState, 42);
  const uint8_t mode = target.syncMode;
  EXPECT_EQ(mode, 0);
}

}  // namespace
