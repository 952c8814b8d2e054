// What a client message brings back besides its own records (client_sync.h): the handheld's
// numbers for records the server added (Map), answers to the server's
// commands (Status) and records read on request (Results).
#pragma once

#include "message_context.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cvserver {

// A Status answering a server command: what of it is needed, kept small
// (a message may bring a hundred thousand).
struct ClientStatus {
  std::optional<int64_t> cmdRef;
  int code = 0;
  static ClientStatus From(const Element& status);
};

// A Map: its Source address and the handheld numbers of its MapItems, in order.
struct ClientMap {
  std::string source;
  std::vector<std::optional<int64_t>> numbers;
  static ClientMap From(const Element& map);
};

// The Statuses and Maps of a message, taken as it arrives, applied when it
// is complete.
struct ClientAnswers {
  std::vector<ClientStatus> statuses;
  std::vector<ClientMap> maps;
};

// Statuses first (for the server's pushed commands and downloads: Maps need
// to know which Copies succeeded), then Maps (the handheld's record numbers
// for records the server added or copied).
void ApplyClientAnswers(MessageContext& ctx, const ClientAnswers& answers);
// Results of the server's Gets.
void ApplyClientResults(MessageContext& ctx, const Element& results);

}  // namespace cvserver
