// The client's Sync, applied record by record once the message has arrived
// (sync_intake.h): each Add or Replace carries every record of one handheld
// database, so the server database is made to mirror it (records no longer
// on the handheld are dropped at the end of the Sync); a Status answers
// each command.
#pragma once

#include "message_context.h"
#include "staged_records.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>

namespace cvserver {

class ClientSync {
 public:
  explicit ClientSync(MessageContext& ctx);
  void Item(IncomingRecord record);
  void Malformed();  // an Item that could not be read
  // The command has ended: its Status, already in the reply, gets its code.
  void CommandEnd(Element& status);
  // The Sync has ended: records no longer on the handheld are dropped.
  void End();

 private:
  void SendAgainWhatTheHandheldLacks(const std::string& key);

  MessageContext& ctx_;
  std::set<std::string> seen_;                          // keys of the databases sent
  struct Held {        // what a database held when its first record arrived
    size_t records = 0;
    bool changesDue = false;  // queued Replaces or Deletes of handheld records
  };
  std::map<std::string, Held> held_;  // by database key
  size_t kept_ = 0, paired_ = 0, overLimit_ = 0;
  size_t bytes_;         // record data the account holds
  int code_ = 200;       // of the current command
  size_t stored_ = 0;    // by the current command
};

}  // namespace cvserver
