// Server-side changes pushed to the handheld: queued record changes inside a
// Sync per database (Add with "RECID:-1" items, Replace, Delete), Copies and
// Moves between databases, Gets of handheld records, and catalogue files
// offered as downloads.
#pragma once

#include "message_context.h"

#include <cstddef>

namespace cvserver {

// Adds as many pending commands as fit in budget bytes (at least one) to the
// reply; used is the reply's size so far. Returns whether anything was added.
bool AddServerChanges(MessageContext& ctx, size_t used, size_t budget);

}  // namespace cvserver
