// Finding or creating the handheld database that holds the registration record.
#pragma once
#include <cstdint>

#include "palm/syncmgr/syncmgr.h"

// Opens the database called `name` among those of `creator` (read, write,
// exclusive), or creates it ('data', version 1, card 0) when the handheld has
// none. Returns the Sync Manager's result (0 = success) and the handle.
int32_t OpenPrefsDb(const char* name, uint32_t creator, SyncDbHandle* handle);
