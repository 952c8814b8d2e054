/*
 * Builds and trims the installer's fixed-size path buffers.
 */
#include "installer/install_paths.h"

#include <cstring>

bool ComposeInstallPath(char* out, const char* folder, const char* name) {
  const size_t folderLength = std::strlen(folder);
  const size_t nameLength = std::strlen(name);
  out[0] = '\0';
  // A 250-byte folder plus a 10-byte name makes 260 bytes and is refused, because the terminator
  // would need byte 261.
  if (folderLength + nameLength >= kInstallPathSize) return false;
  std::memcpy(out, folder, folderLength);
  std::memcpy(out + folderLength, name, nameLength + 1);
  return true;
}

void CutAfterLastSeparator(char* path) {
  for (size_t i = std::strlen(path); i > 1; --i) {
    char& c = path[i - 1];
    if (c == '/' || c == '\\') return;
    c = '\0';
  }
}
