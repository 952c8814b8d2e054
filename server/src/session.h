// State of one conversation with a handheld, kept between its HTTP requests.
#pragma once

#include "session_log.h"

#include <atomic>
#include <cstdint>
#include <ctime>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace cvserver {

// A database alerted in this session and what the server answered.
struct AlertedDatabase {
  std::string key;             // DatabaseKey of the database
  bool byClient = false;       // the client alerted it (and gave its anchors)
  uint32_t clientNext = 0;     // the client's Next anchor, in the handheld's own base
  int code = 200;              // the sync mode the server decided
};

// A pushed command that awaits the handheld's Status.
struct PushedChange {
  int64_t entry = 0;              // its queue entry
  std::string what;               // "add #12 in memodb", as the log names it
  bool doneOnSuccess = false;     // an Add, Replace or Delete: success removes the entry
};

struct Session {
  std::string id;
  std::string user;       // the account that authenticated it
  std::string address;    // the client's address, for per-address limits
  std::string device;     // SyncHdr/Source/LocURI of the opening message
  std::string clientSessionId;  // SyncHdr/SessionID of the opening message
  SessionLog log;
  std::atomic<std::time_t> lastUsed = 0;
  uint64_t serial = 0;    // order of opening, to find an account's oldest session
  int clientMessages = 0;      // client messages received
  int serverMsgId = 0;
  int cmdId = 0;               // last CmdID the server used
  bool finished = false;       // the server has closed its package with Final

  std::vector<AlertedDatabase> alerted;
  std::set<int64_t> sentChanges;            // queue entries pushed in this session, still queued
  std::map<int, PushedChange> changeCommands;  // server CmdID -> what it carries
  std::set<int64_t> copiesDone;             // Copy/Move entries the handheld accepted
  std::map<int64_t, std::pair<std::string, int64_t>> copyTargets;  // entry -> (database, guid)
  std::map<std::string, std::vector<int64_t>> copyBatches;  // carrier address -> entries
  std::map<int, std::string> downloadCommands;  // server CmdID -> catalogue file
  std::set<std::string> offered;                // catalogue files offered this session
  std::map<std::string, int64_t> pendingGets;   // address asked for -> queue entry

  int NextCmdId() { return ++cmdId; }
};

}  // namespace cvserver
