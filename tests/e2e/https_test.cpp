// HotSyncs over HTTPS: corvane-server serving TLS itself, and nginx as a TLS
// terminator in front of the plain service, with a throwaway authority that
// SyncAgent trusts through CORVANE_CA_FILE. Certificates that do not verify
// end the session as "Connection Not Available" with nothing exchanged.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>

#include "tests/e2e/e2e_world.h"
#include "tests/e2e/memo_database.h"
#include "tests/e2e/peer_process.h"

namespace e2e {
namespace {

using ::testing::ElementsAre;
using ::testing::Not;
using ::testing::UnorderedElementsAre;

// Each test gets its own certificate set and a handheld for alice holding "Buy milk", with one add
// queued on the service, so a session that gets through ends with both memos on both sides.
class E2eHttps : public E2eTest {
 protected:
  void SetUp() override {
    E2eTest::SetUp();
    certificates_ = root_ + "/tls/";
    // ASSERT in SetUp stops the test here if the script fails, before any service starts without
    // its certificate files.
    ASSERT_EQ(std::system((std::string(CORVANE_SOURCE) + "/scripts/tls-certificates " + certificates_).c_str()), 0);
    // The last argument 1 overwrites any CORVANE_CA_FILE left in the environment, so the client
    // trusts only this run's authority.
    setenv("CORVANE_CA_FILE", (certificates_ + "ca.pem").c_str(), 1);
    InstallAliceWithMemos({"Buy milk"});
    Queue("alice", "add MemoDB 'From Corvane'");
  }
  void TearDown() override {
    // Unset so later suites in the same process do not inherit a file that TearDown of the base
    // class may remove with root_.
    unsetenv("CORVANE_CA_FILE");
    E2eTest::TearDown();
  }

  void StartTlsService(const std::string& certificate, const std::string& key) {
    StartService({"--tls-cert", certificates_ + certificate, "--tls-key", certificates_ + key});
  }

  CommandResult HotSyncOverHttps(int port) {
    // The https scheme with the loopback address is what makes SyncAgent use TLS; the host must
    // match the name the server certificate is issued for.
    DropRegistration("alice", port, "wonderland", "https://127.0.0.1");
    return HotSync("alice");
  }

  void ExpectSynchronized(const CommandResult& run) {
    EXPECT_EQ(run.code, 0) << run.output;
    EXPECT_TRUE(Contains(run.output, "CVDesktop: Synchronization Complete (state 4")) << run.output;
    // Ordered on the handheld: the record already there stays first and the one from the service
    // follows; the service's file is checked without order.
    EXPECT_THAT(HandheldTexts("alice", "MemoDB"), ElementsAre("Buy milk", "From Corvane"));
    EXPECT_THAT(ServerTexts("alice", "MemoDB.pdb"), UnorderedElementsAre("Buy milk", "From Corvane"));
  }

  std::string certificates_;
};

TEST_F(E2eHttps, TwoWaySyncAndDownloadsFromTheServiceOverTls) {
  WriteFile(root_ + "/CorvaneNews.pdb", DocFile("Corvane News", "Served over TLS."));
  WriteFile(root_ + "/CorvaneTips.pdb", DocFile("Corvane Tips", std::string(20000, 't')));
  ASSERT_EQ(Service("catalog add '" + serviceData_ + "' " + root_ + "/CorvaneNews.pdb").code, 0);
  // Tips is registered with --chunked, so its 20000-byte text also tests a larger download that
  // arrives in pieces over TLS.
  ASSERT_EQ(Service("catalog add '" + serviceData_ + "' " + root_ + "/CorvaneTips.pdb --chunked").code, 0);
  StartTlsService("server.pem", "server.key");

  ExpectSynchronized(HotSyncOverHttps(service_.port()));
  const palm::PalmDatabase news = Handheld("alice", "Corvane News");
  ASSERT_EQ(news.records.size(), 2u);
  EXPECT_EQ(news.records[1].data, "Served over TLS.");
  const palm::PalmDatabase tips = Handheld("alice", "Corvane Tips");
  ASSERT_EQ(tips.records.size(), 2u);
  EXPECT_EQ(tips.records[1].data, std::string(20000, 't'));
}

TEST_F(E2eHttps, TwoWaySyncThroughNginxAsTlsTerminator) {
  StartService();
  PeerProcess nginx;
  std::string error;
  // The template's placeholders are replaced with the plain service's port and the certificate
  // pair, so nginx does TLS and forwards plain HTTP.
  ASSERT_TRUE(StartNginx(nginx, "nginx-tls.conf.in", root_ + "/nginx",
                         {{"@SERVICE_PORT@", std::to_string(service_.port())},
                          {"@CERT@", certificates_ + "server.pem"},
                          {"@KEY@", certificates_ + "server.key"}},
                         error))
      << error;
  ExpectSynchronized(HotSyncOverHttps(nginx.port()));
}

TEST_F(E2eHttps, CertificatesThatDoNotVerifyEndAsConnectionNotAvailable) {
  const struct {
    const char* name;
    const char* certificate;
    const char* key;
  } cases[] = {
      {"expired", "expired.pem", "server.key"},
      {"self-signed", "self-signed.pem", "self-signed.key"},
      {"wrong host", "wrong-host.pem", "server.key"},
  };
  // Counts the HotSyncs of the loop, each of which raises the preferences' modification number by
  // one.
  uint16_t registrations = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh service per case; the Stop at the end of the loop frees it before the next
    // certificate is tried.
    StartTlsService(c.certificate, c.key);
    const std::string targets = TargetList("alice");
    const CommandResult run = HotSyncOverHttps(service_.port());
    EXPECT_EQ(run.code, 1) << run.output;
    EXPECT_TRUE(Contains(run.output, "CVDesktop: Connection Not Available (state 7")) << run.output;
    // The preferences were written by the registration conduit alone (once
    // each HotSync), and the service never saw the session through.
    EXPECT_EQ(Handheld("alice", "cvane-prefs").modNumber, ++registrations);
    EXPECT_THAT(HandheldTexts("alice", "MemoDB"), ElementsAre("Buy milk"));
    EXPECT_THAT(ServerTexts("alice", "MemoDB.pdb"), Not(::testing::Contains("Buy milk")));
    EXPECT_EQ(Server("alice").queued.size(), 1u);
    // The Last anchor stays 0: the session never counted as done.
    EXPECT_EQ(TargetList("alice").substr(0, 10), targets.substr(0, 10));
    // Mode 200 with a Last anchor of 0 shows that no failed case recorded a completed session.
    EXPECT_TRUE(Contains(TargetList("alice"), "\t200\t0\t")) << TargetList("alice");
    service_.Stop();
  }
}

}  // namespace
}  // namespace e2e
