// Install aide (Instaide.dll): where Palm Desktop lives, who its HotSync users
// are, and queuing files for a user's next HotSync. The Palm Desktop folder is
// $PALM_DESKTOP, else ~/.palm-desktop.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define PLT_PATH_DESKTOP_FOLDER 1  // the Palm Desktop folder, ending in '/'
#define PLT_PATH_DESKTOP_PROGRAM 2 // full path of Palm.exe in the Palm Desktop folder

// Fills buffer (capacity *size, terminator included) with the path of the
// given kind and sets *size to its length. Answers the length (> 0), 0 when the
// folder or the kind is unknown, or -1 when the buffer is too small.
int32_t PltGetPath(int32_t kind, char* buffer, int32_t* size);
// Number of HotSync users, or -1 when the users file cannot be read.
int32_t PltGetUserCount(void);
// Name of user `index` (0-based) into buffer (capacity *size); *size becomes
// its length. Answers 0, or -1 (no such user, no folder, buffer too small).
int32_t PltGetUser(uint32_t index, char* buffer, int32_t* size);
// Copies `path` into the user's Install/ folder for the next HotSync.
// Answers 0, -1 for an unknown user, -2 when the file cannot be copied.
int32_t PltInstallFile(const char* user, const char* path);

#ifdef __cplusplus
}
#endif
