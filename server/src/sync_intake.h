// The client's Syncs as the message arrives: each Item is decoded and kept
// in a staging file (staged_records.h), each Add or Replace gets its Status
// in the reply at once (so the reply keeps the client's order) with the
// code filled in when the records are applied, after the whole message has
// arrived, inside the message's one short write transaction.
#pragma once

#include "message_context.h"
#include "staged_records.h"

#include <string>
#include <vector>

namespace cvserver {

class SyncIntake {
 public:
  // The staging file goes into the data folder, where the store is.
  SyncIntake(MessageContext& ctx, const std::string& dataDir);
  void Item(const Element& command, const Element& item);
  void CommandEnd(const Element& command);
  void SyncEnd();
  // Applies what was staged, in order (client_sync.h); false, logged, when
  // it could not all be read back, so nothing of the message may be kept.
  bool Apply();

 private:
  MessageContext& ctx_;
  StagedRecords staged_;
  std::vector<Element*> statuses_;  // one per command, code to be filled in
};

}  // namespace cvserver
