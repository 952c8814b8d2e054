// What a client message brings back besides its own records (client_sync.h): the handheld's
// numbers for records the server added (Map), answers to the server's
// commands (Status) and records read on request (Results).
#pragma once

#include "message_context.h"

namespace cvserver {

// Statuses for the server's pushed commands and downloads.
void ApplyClientStatus(MessageContext& ctx, const Element& status);
// Maps: the handheld's record numbers for records the server added or copied.
void ApplyClientMap(MessageContext& ctx, const Element& map);
// Results of the server's Gets.
void ApplyClientResults(MessageContext& ctx, const Element& results);

}  // namespace cvserver
