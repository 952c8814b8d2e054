// Paths of local files under the host's work folder.
#include "store/work_folder.h"

#include <cstring>

namespace {

WorkFolderSource folderSource = nullptr;

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Names come from server addresses and URLs, so one that climbs out of the
// folder or names an absolute path is refused.
bool StaysInFolder(const char* name) {
  if (*name == '\0' || IsSeparator(*name)) return false;
  for (const char* part = name; *part != '\0';) {
    const char* end = part;
    while (*end != '\0' && !IsSeparator(*end)) ++end;
    if (end - part == 2 && part[0] == '.' && part[1] == '.') return false;
    part = *end != '\0' ? end + 1 : end;
  }
  return true;
}

}  // namespace

void SetWorkFolderSource(WorkFolderSource source) { folderSource = source; }

bool LocalPath(const char* name, std::string& path) {
  if (name == nullptr || !StaysInFolder(name)) return false;
  const char* folder = folderSource ? folderSource() : nullptr;
  path = folder ? folder : "";
  path += name;
  return true;
}
