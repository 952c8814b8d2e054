// What a client message brings back: its own records (Sync), the handheld's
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
// The client's Sync: each Add or Replace carries every record of one
// handheld database, so the server database is made to mirror it (records no
// longer on the handheld are dropped); a Status answers each command.
void ApplyClientSync(MessageContext& ctx, const Element& sync);

}  // namespace cvserver
