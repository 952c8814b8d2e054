// Test peer for corvane-server: a data folder of its own, the service running
// in-process on a free loopback port, and a hand-written client that speaks
// the handheld's dialect over a real HTTP connection.
#pragma once

#include "service.h"
#include "change_queue.h"
#include "user_store.h"
#include "xml_element.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <memory>
#include <string>
#include <vector>

namespace cvtest {

std::string MakeTempDir();

// Runs the built corvane-server with `args` (shell words); returns its exit
// code, with stdout and stderr in `output`.
int RunProgram(const std::string& args, std::string& output);

// Runs an admin verb in-process ("user add DIR alice pw" -> {"user","add",...}).
int Admin(const std::vector<std::string>& words);

// The handheld's side of one conversation.
class Handheld {
 public:
  Handheld(const std::string& baseUrl, std::string user, std::string password,
           std::string authType = "auth-clear");
  // Posts one message whose body holds `commands` (and Final) and parses the
  // answer; follows RespURI for the next message.
  cvserver::Element Send(const std::string& commands);
  // The whole message Send would post.
  std::string Compose(const std::string& commands);
  int lastHttpStatus() const { return lastStatus_; }
  const std::string& path() const { return path_; }
  int NextCmd() { return ++cmdId_; }

 private:
  httplib::Client http_;
  std::string baseUrl_, user_, password_, authType_, path_ = "/";
  int msgId_ = 0, cmdId_ = 0, lastStatus_ = 0;
  bool authenticated_ = false;
};

// Client commands as the handheld writes them.
std::string AlertCmd(int cmdId, int code, const std::string& address, long last, long next);
std::string Alert222(int cmdId);
struct ClientRecord {
  long recid;
  std::string data;
};
std::string SyncCmd(int cmdId, const std::string& command, const std::string& db,
                    const std::vector<ClientRecord>& records);
std::string StatusCmd(int cmdId, const std::string& cmdRef, const std::string& cmd, int code);
std::string MapCmd(int cmdId, const std::string& target, const std::string& source,
                   const std::vector<std::pair<long, long>>& items);

// Reading the server's answers.
std::vector<const cvserver::Element*> FindAll(const cvserver::Element& root, const std::string& name);
int HeaderStatus(const cvserver::Element& reply);
bool HasFinal(const cvserver::Element& reply);
// What a willing handheld answers to a server message: Status 200 for every
// command, a Map for each record Add (new numbers from nextRecid up), the
// Map of Copies and Moves on the carrier Add, Results for Gets (the record's
// data is "handheld " + its address) and, unless the message was final, an
// Alert 222 asking for more.
std::string Answer(const cvserver::Element& reply, Handheld& handheld, long& nextRecid);
// Keeps answering until the server's message carries Final; returns the
// number of messages the handheld sent.
int RunToFinal(const cvserver::Element& reply, Handheld& handheld, long& nextRecid);

// A data folder, a running service and a user "alice" (password "secret").
class ServerTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;  // stops the service and removes the folder
  void StartService(size_t maxMessage = 64 * 1024, size_t maxBody = 1024 * 1024);
  void StartService(cvserver::ServiceConfig config);  // dataDir is filled in
  cvserver::UserStore Store(const std::string& user = "alice");

  std::string dir_;
  std::unique_ptr<cvserver::SyncService> service_;
};

}  // namespace cvtest
