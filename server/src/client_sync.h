// The client's Sync, applied record by record as the message is parsed:
// each Add or Replace carries every record of one handheld database, so the
// server database is made to mirror it (records no longer on the handheld
// are dropped at the end of the Sync); a Status answers each command.
#pragma once

#include "message_context.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>

namespace cvserver {

class ClientSync {
 public:
  explicit ClientSync(MessageContext& ctx);
  // One Item of `command` (the Add or Replace as far as it has arrived).
  void Item(const Element& command, const Element& item);
  // The command has ended: its Status.
  void CommandEnd(const Element& command);
  // The Sync has ended: records no longer on the handheld are dropped.
  void End();

 private:
  MessageContext& ctx_;
  std::set<std::string> seen_;                          // keys of the databases sent
  std::map<std::string, size_t> counts_;                // database key -> records it holds
  std::set<std::pair<std::string, int64_t>> pending_;    // records a queued change is due for
  size_t kept_ = 0, paired_ = 0, overLimit_ = 0;
  size_t bytes_;         // record data the account holds
  int code_ = 200;       // of the current command
  size_t stored_ = 0;    // by the current command
};

}  // namespace cvserver
