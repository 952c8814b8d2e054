// The exchange loop's download step: every file the last server message
// pointed to is fetched and installed, and its pending Status gets the result.
#pragma once

struct SyncSession;

void RunDownloads(SyncSession* session);
