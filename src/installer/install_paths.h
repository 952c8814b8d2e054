// Paths of the installer: every composed path lives in a buffer of the
// Windows path limit, and nothing is ever written past it.
#pragma once
#include <cstddef>

constexpr size_t kInstallPathSize = 260;

// folder + name into `out` (kInstallPathSize bytes); false, with `out` left
// empty, when the result and its terminator do not fit.
bool ComposeInstallPath(char* out, const char* folder, const char* name);

// Cuts a program's path down to its folder: from the end backwards,
// characters become NUL until a separator ('/' or '\') is reached. The first
// character is never examined, so a path with no separator keeps only it.
void CutAfterLastSeparator(char* path);
