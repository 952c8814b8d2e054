// The credential text of the SyncAgent header.
#pragma once

struct SyncSession;

constexpr const char* kAuthClear = "auth-clear";
constexpr const char* kAuthBasic = "auth-basic";

// "user:password" (auth-clear) or its Base64 (auth-basic), as a new text the
// caller frees with MemFree; null when a part is missing, the type is
// unknown or memory ran out.
char* BuildCredentials(const SyncSession* session);
