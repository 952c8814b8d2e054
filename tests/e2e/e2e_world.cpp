/*
 * Builds the E2eTest fixture. Each test gets a fresh folder under /tmp that holds the desktop
 * folder, the service's data and its log, and every helper runs the real `palm` or
 * `corvane-server` through a shell pipe, keeping their merged output and exit code. A test first
 * gets SetUp's folder and `palm init`, then prepares both sides with InstallFor, AddAccount,
 * Import, SetTargets and DropRegistration, and only then calls HotSync. HotSync marks the log's
 * length so that ServiceLog returns only what followed. The readers parse exported files or the
 * programs' text output, and TearDown stops the service and deletes the folder only for a passing
 * test.
 */
#include "tests/e2e/e2e_world.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "palm/handheld/pdb_file.h"
#include "tests/e2e/memo_database.h"

namespace e2e {

namespace fs = std::filesystem;

namespace {

const std::string kBin = CORVANE_BIN;

// Stdin comes from /dev/null, so a program that asks for input reads end of file instead of
// blocking the test. The code stays -1 when popen fails, and also when the child was ended by a
// signal rather than exiting.
CommandResult RunCommand(const std::string& command) {
  CommandResult result;
  FILE* pipe = popen((command + " </dev/null 2>&1").c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) result.output += buffer;
  const int status = pclose(pipe);
  result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// The single quotes keep the shell from splitting or expanding paths and scripts that contain
// spaces or semicolons.
std::string Quote(const std::string& text) { return "'" + text + "'"; }

}  // namespace

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void WriteFile(const std::string& path, const std::string& contents) {
  // The temporary stream truncates any existing file and closes it at the end of the statement.
  std::ofstream(path, std::ios::binary) << contents;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

void E2eTest::SetUp() {
  // mkdtemp rewrites the XXXXXX in place, so the pattern has to be a writable array and not a
  // string literal.
  char pattern[] = "/tmp/corvane-e2e-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  root_ = pattern;
  // The trailing slash matters because the helpers append user names directly, as in desktop_ +
  // user.
  desktop_ = root_ + "/desktop/";
  serviceData_ = root_ + "/service";
  serviceLogFile_ = root_ + "/service.log";
  // Dialogs (the installer's, the status window) run without a screen.
  setenv("CORVANE_DISPLAY", "headless", 1);
  // A failed ASSERT here ends SetUp, so the test body never runs against a desktop that was not
  // initialised.
  ASSERT_EQ(Palm("init").code, 0);
}

void E2eTest::TearDown() {
  service_.Stop();
  // On failure the folder is kept and its path printed, so the desktop and the logs can be
  // inspected.
  if (!HasFailure()) fs::remove_all(root_);
  else std::cerr << "test folder kept: " << root_ << "\n";
}

CommandResult E2eTest::Palm(const std::string& arguments) const {
  return RunCommand(kBin + "/palm --desktop " + Quote(desktop_) + " " + arguments);
}

CommandResult E2eTest::Service(const std::string& arguments) const {
  return RunCommand(kBin + "/corvane-server " + arguments);
}

void E2eTest::InstallAliceWithMemos(const std::vector<std::string>& memos) {
  InstallFor({"alice"});
  AddAccount("alice", "wonderland");
  Import("alice", MemoDatabase("MemoDB", memos));
  SetTargets("alice", {"MemoDB"});
}

void E2eTest::InstallFor(const std::vector<std::string>& users) {
  std::string indexes;
  for (size_t i = 0; i < users.size(); ++i) {
    ASSERT_EQ(Palm("user add " + users[i]).code, 0);
    // For {"alice", "bob"} this gives "0,1", the selection the operator script makes in dialog
    // 1000.
    indexes += (i ? "," : "") + std::to_string(i);
  }
  // The users are listed sorted; the tests name them in that order. A dialog
  // the operator could not drive would stay open: the run is bounded.
  const std::string script = "wait 101; select 1000 " + indexes + "; answer ok; press 1; press 2";
  // The environment variables are set only for this one RegImport run. `timeout` kills a run stuck
  // on a dialog, and its nonzero code then fails the ASSERT below.
  const CommandResult install = RunCommand("PALM_DESKTOP=" + Quote(desktop_) + " CORVANE_OPERATOR=" + Quote(script) +
                                           " timeout 120 " + kBin + "/RegImport " + kBin + "/");
  ASSERT_EQ(install.code, 0) << install.output;
  ASSERT_TRUE(fs::exists(desktop_ + "SyncAgent.dll"));
  ASSERT_EQ(Palm("conduit add CVrg CVRegistration.dll --folder CVRegistration --priority 1").code, 0);
}

void E2eTest::AddAccount(const std::string& user, const std::string& password) {
  const CommandResult added = Service("user add " + Quote(serviceData_) + " " + user + " " + password);
  ASSERT_EQ(added.code, 0) << added.output;
}

void E2eTest::StartService(const std::vector<std::string>& extra) {
  std::string error;
  ASSERT_TRUE(service_.Start(serviceData_, serviceLogFile_, extra, error)) << error;
}

void E2eTest::Queue(const std::string& user, const std::string& change) {
  const CommandResult queued = Service("queue " + Quote(serviceData_) + " " + user + " " + change);
  ASSERT_EQ(queued.code, 0) << queued.output;
}

void E2eTest::DropRegistration(const std::string& user, int port, const std::string& password,
                               const std::string& address) {
  const std::string folder = desktop_ + user + "/CVRegistration/";
  fs::create_directories(folder);
  WriteFile(folder + "registration.csv",
            "1," + std::to_string(port) + ",Corvane,Test," + user + "," + password + ",e2e," + address);
}

void E2eTest::SetTargets(const std::string& user, const std::vector<std::string>& databases) {
  fs::create_directories(desktop_ + user + "/CVDesktop");
  std::string list;
  // "MemoDB" becomes "MemoDB\t\t200\t0\t0\n". The tests look for "\t0\t" afterwards to see that an
  // anchor was left at 0.
  for (const std::string& name : databases) list += name + "\t\t200\t0\t0\n";
  WriteFile(desktop_ + user + "/CVDesktop/Corvane.dat", list);
}

std::string E2eTest::TargetList(const std::string& user) const {
  return ReadFile(desktop_ + user + "/CVDesktop/Corvane.dat");
}

CommandResult E2eTest::HotSync(const std::string& user) {
  // A missing log file reads as empty, which gives a mark of 0.
  serviceLogMark_ = ReadFile(serviceLogFile_).size();
  return Palm("hotsync " + user);
}

std::string E2eTest::ServiceLog() const { return ReadFile(serviceLogFile_).substr(serviceLogMark_); }

void E2eTest::Import(const std::string& user, const palm::PalmDatabase& db) {
  std::string bytes, error;
  ASSERT_TRUE(palm::SerializeDatabase(db, bytes, error)) << error;
  const std::string file = root_ + "/" + db.name + ".pdb";
  WriteFile(file, bytes);
  const CommandResult imported = Palm("db import " + user + " " + Quote(file));
  ASSERT_EQ(imported.code, 0) << imported.output;
}

palm::PalmDatabase E2eTest::Handheld(const std::string& user, const std::string& name) const {
  palm::PalmDatabase db;
  // Every export reuses the same file. A failed export or parse returns a default database, so
  // callers see an empty name and no records.
  const std::string file = root_ + "/export.pdb";
  std::string error;
  if (Palm("db export " + user + " " + Quote(name) + " " + file).code != 0 ||
      !palm::ParseDatabase(ReadFile(file), db, error))
    return palm::PalmDatabase{};
  return db;
}

std::vector<std::string> E2eTest::HandheldTexts(const std::string& user, const std::string& name) const {
  return RecordTexts(Handheld(user, name));
}

std::vector<std::string> E2eTest::HandheldNames(const std::string& user) const {
  std::vector<std::string> names;
  std::istringstream lines(Palm("db list " + user).output);
  std::string line;
  while (std::getline(lines, line)) names.push_back(line.substr(0, line.find("  ")));
  return names;
}

std::string E2eTest::HandheldPrefs(const std::string& user) const {
  const palm::PalmDatabase db = Handheld(user, "cvane-prefs");
  // Returns the first record's bytes, or an empty string when the database is missing or has no
  // records.
  return db.records.empty() ? std::string() : db.records[0].data;
}

ServerData E2eTest::Server(const std::string& user) const {
  ServerData data;
  std::istringstream lines(Service("dump " + Quote(serviceData_) + " " + user).output);
  std::string line;
  ServerDatabase* current = nullptr;
  while (std::getline(lines, line)) {
    // rfind(prefix, 0) == 0 is a prefix test. For a line such as "database MemoDB.pdb  anchor
    // none", the name is "MemoDB.pdb" and the anchor is "none", each running up to the next double
    // space.
    if (line.rfind("database ", 0) == 0) {
      const size_t nameEnd = line.find("  ");
      const size_t anchor = line.find("anchor ") + 7;
      // operator[] creates the entry, so a database with no records still appears in the map.
      current = &data.databases[line.substr(9, nameEnd - 9)];
      current->anchor = line.substr(anchor, line.find("  ", anchor) - anchor);
    } else if (line.rfind("  record ", 0) == 0 && current != nullptr) {
      ServerRecord record;
      long long number = 0;
      char handheld[32] = {};
      // A handheld field of "-" leaves the optional empty. Any other token is read as a number.
      std::sscanf(line.c_str(), "  record %lld  handheld %31s", &number, handheld);
      record.number = number;
      if (handheld[0] != '-') record.handheld = std::atoll(handheld);
      // The text runs from the first quote, and then the closing quote and the "." that the dump
      // shows for a trailing NUL are dropped. For example, "Buy milk." becomes Buy milk.
      record.text = line.substr(line.find('"') + 1);
      record.text.pop_back();  // closing quote
      if (!record.text.empty() && record.text.back() == '.') record.text.pop_back();  // the NUL
      current->records.push_back(record);
    } else if (line.rfind("queued ", 0) == 0) {
      data.queued.push_back(line);
    } else if (line.rfind("installed ", 0) == 0) {
      data.installed.push_back(line.substr(10));
    }
  }
  return data;
}

std::vector<std::string> E2eTest::ServerTexts(const std::string& user, const std::string& database) const {
  ServerData data = Server(user);
  std::vector<std::string> texts;
  // operator[] yields an empty entry for a database that was not dumped, so the result is then
  // empty.
  for (const ServerRecord& record : data.databases[database].records) texts.push_back(record.text);
  return texts;
}

int64_t E2eTest::ServerNumber(const std::string& user, const std::string& database, const std::string& text) const {
  ServerData data = Server(user);
  // The first record with an exactly equal text wins. When none matches, the result is 0.
  for (const ServerRecord& record : data.databases[database].records)
    if (record.text == text) return record.number;
  return 0;
}

}  // namespace e2e
