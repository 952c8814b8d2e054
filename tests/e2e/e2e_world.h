// The world of one end-to-end test, in a temporary folder of its own: a Palm
// Desktop folder with the system installed by RegImport, the service's data,
// and helpers that drive the real `palm` and `corvane-server` programs.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "palm/handheld/palm_database.h"
#include "tests/e2e/service_process.h"

namespace e2e {

struct CommandResult {
  int code = -1;
  std::string output;  // stdout and stderr together
};

// A record of a server database as `corvane-server dump` shows it.
struct ServerRecord {
  int64_t number = 0;
  std::optional<int64_t> handheld;
  std::string text;  // the preview, without a trailing NUL's "."
};

struct ServerDatabase {
  std::string anchor;
  std::vector<ServerRecord> records;
};

struct ServerData {
  std::map<std::string, ServerDatabase> databases;  // by name as dumped, e.g. "MemoDB.pdb"
  std::vector<std::string> queued;
  std::vector<std::string> installed;
};

class E2eTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Adds the HotSync users, runs RegImport for all of them (headless, with
  // the operator pressing Import) and registers the registration conduit.
  void InstallFor(const std::vector<std::string>& users);
  // alice, installed, with her account ("wonderland") and a handheld MemoDB
  // of these memos as her one target.
  void InstallAliceWithMemos(const std::vector<std::string>& memos);
  void AddAccount(const std::string& user, const std::string& password);
  void StartService(const std::vector<std::string>& extra = {});
  // A server-side change for the handheld's next sync (`corvane-server queue`).
  void Queue(const std::string& user, const std::string& change);

  // The registration file the CVRegistration conduit imports; the server
  // address may carry a scheme ("https://127.0.0.1").
  void DropRegistration(const std::string& user, int port, const std::string& password,
                        const std::string& address = "127.0.0.1");
  // Corvane.dat: one database name per line, mode 200 and anchors 0.
  void SetTargets(const std::string& user, const std::vector<std::string>& databases);
  std::string TargetList(const std::string& user) const;

  CommandResult HotSync(const std::string& user);
  CommandResult Palm(const std::string& arguments) const;
  CommandResult Service(const std::string& arguments) const;

  void Import(const std::string& user, const palm::PalmDatabase& db);
  // The handheld's database as `palm db export` writes it; empty name when absent.
  palm::PalmDatabase Handheld(const std::string& user, const std::string& name) const;
  std::vector<std::string> HandheldTexts(const std::string& user, const std::string& name) const;
  std::vector<std::string> HandheldNames(const std::string& user) const;
  std::string HandheldPrefs(const std::string& user) const;

  ServerData Server(const std::string& user) const;
  // The texts of a server database's records, in the service's order.
  std::vector<std::string> ServerTexts(const std::string& user, const std::string& database) const;
  // The service's number of the record whose text is `text`.
  int64_t ServerNumber(const std::string& user, const std::string& database, const std::string& text) const;
  // What the service logged since the last HotSync started.
  std::string ServiceLog() const;

  std::string root_;
  std::string desktop_;
  std::string serviceData_;
  std::string serviceLogFile_;
  size_t serviceLogMark_ = 0;
  ServiceProcess service_;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& contents);
bool Contains(const std::string& text, const std::string& part);

}  // namespace e2e
