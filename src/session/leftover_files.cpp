// Files a session must not leave behind: the status-map file and temporary
// item files of a message that was never sent, or of a HotSync that was
// killed. Nothing of an old session may join a new one's messages.
#include <string>

#include "platform/files.h"
#include "session/engine.h"
#include "store/local_files.h"
#include "store/work_folder.h"
#include "xml/memory.h"

namespace {

constexpr const char kTempPrefix[] = "TMP";

// "TMP" followed by the temporary-name counter's digits.
bool IsTempItemFile(const std::string& name) {
  const size_t prefix = sizeof kTempPrefix - 1;
  return name.size() > prefix && name.compare(0, prefix, kTempPrefix) == 0 && name[prefix] >= '0' &&
         name[prefix] <= '9';
}

void DeleteContentFiles(const XmlNode* node) {
  for (; node != nullptr; node = node->nextSibling) {
    if (node->contentFile != nullptr) LocalDelete(node->contentFile);
    DeleteContentFiles(node->firstChild);
  }
}

}  // namespace

void RemoveLeftoverFiles() {
  LocalDelete(kStatusMapFile);
  std::string path;
  if (!LocalPath(kStatusMapFile, path)) return;
  const std::string folder = path.substr(0, path.size() - std::string(kStatusMapFile).size());
  if (folder.empty()) return;
  for (const std::string& name : platform::ListFolder(folder))
    if (IsTempItemFile(name)) LocalDelete(name.c_str());
}

void DiscardMessage(XmlNode** message) {
  if (*message == nullptr) return;
  DeleteContentFiles(*message);
  XmlFreeTree(*message);
  *message = nullptr;
}
