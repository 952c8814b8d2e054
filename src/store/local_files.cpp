// Local files in the work folder. Each operation opens its file, does its
// work and closes it again, except appends: their files stay open.
#include "store/local_files.h"

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "store/work_folder.h"
#include "syncml/address.h"
#include "xml/memory.h"
#include "xml/xml_serializer.h"

namespace {

// The file-name part of a name: the "DBNAME:" value, or the whole name, cut
// before its first ".".
bool ReducedPath(const char* name, std::string& path) {
  ItemAddress parsed;
  ParseAddress(name, &parsed);
  return LocalPath(parsed.databaseName, path);
}

// Adds a node's start tag, value, children and end tag to `text`. Holder
// nodes, and nodes whose tags cannot be built, are left out whole so the file
// stays well formed.
void SerializeNode(const XmlNode* node, std::string& text) {
  if (node->element == nullptr || node->element->name == nullptr) return;
  char* start = XmlStartTag(node->element);
  char* end = XmlEndTag(node->element);
  if (start != nullptr && end != nullptr) {
    text += start;
    if (char* value = XmlValueText(node->element)) {
      text += value;
      MemFree(value);
    }
    for (const XmlNode* child = node->firstChild; child != nullptr; child = child->nextSibling) {
      SerializeNode(child, text);
    }
    text += end;
  }
  MemFree(start);
  MemFree(end);
}

// Files open for appending, by path: a receiving HotSync appends to the same
// two or three files for every record, and an open and close each time cost
// more than the writes. Every append still goes to the file at once. A file
// deleted or replaced behind the handle's back is opened again.
class AppendHandles {
 public:
  ~AppendHandles() { CloseAll(); }

  bool Append(const std::string& path, const void* bytes, size_t length) {
    std::lock_guard lock(mutex_);
    platform::FileHandle file = Handle(path);
    if (file == platform::kNoFile) return false;
    if (platform::FileWrite(file, bytes, length)) return true;
    Forget(path);  // opened afresh next time
    return false;
  }

  void Close(const std::string& path) {
    std::lock_guard lock(mutex_);
    Forget(path);
  }

  void CloseAll() {
    std::lock_guard lock(mutex_);
    for (const auto& [path, file] : open_) platform::FileClose(file);
    open_.clear();
  }


 private:
  static constexpr size_t kMostOpen = 4;

  void Forget(const std::string& path) {
    for (auto it = open_.begin(); it != open_.end(); ++it) {
      if (it->first != path) continue;
      platform::FileClose(it->second);
      open_.erase(it);
      return;
    }
  }

  platform::FileHandle Handle(const std::string& path) {
    for (const auto& [known, file] : open_)
      if (known == path && platform::FileStillLinked(file)) return file;
    Forget(path);
    const platform::FileHandle file = platform::FileOpen(path, platform::FileMode::Append);
    if (file == platform::kNoFile) return file;
    if (open_.size() == kMostOpen) {
      platform::FileClose(open_.front().second);
      open_.erase(open_.begin());
    }
    open_.emplace_back(path, file);
    return file;
  }

  std::mutex mutex_;
  std::vector<std::pair<std::string, platform::FileHandle>> open_;
};

AppendHandles& Appends() {
  static AppendHandles handles;
  return handles;
}

}  // namespace

bool LocalAppend(const char* name, const void* bytes, int32_t length) {
  std::string path;
  if (length < 0 || (length > 0 && bytes == nullptr) || !LocalPath(name, path)) return false;
  return Appends().Append(path, bytes, static_cast<size_t>(length));
}

void LocalCloseAppends() { Appends().CloseAll(); }

int LocalAppendTree(const char* name, const XmlNode* node) {
  ItemAddress parsed;
  ParseAddress(name, &parsed);
  if (node == nullptr) return 0;
  // The whole tree goes to the file in one append: one open, write and close
  // per tree instead of per tag and value, with the same bytes.
  std::string text;
  SerializeNode(node, text);
  if (!text.empty() && text.size() <= INT32_MAX) {
    LocalAppend(parsed.databaseName, text.data(), static_cast<int32_t>(text.size()));
  }
  return 0;
}

int32_t LocalFileSize(const char* name) {
  std::string path;
  if (!ReducedPath(name, path)) return 0;
  // Opened for writing so that a missing file is created empty.
  const platform::FileHandle file = platform::FileOpen(path, platform::FileMode::Append);
  if (file == platform::kNoFile) return 0;
  const int64_t size = platform::FileSizeOf(file);
  platform::FileClose(file);
  if (size < 0) return 0;
  return size > INT32_MAX ? -1 : static_cast<int32_t>(size);
}

int32_t LocalReadAt(const char* name, int32_t offset, void* buffer, int32_t count) {
  std::string path;
  if (offset < 0 || count <= 0 || buffer == nullptr || !ReducedPath(name, path)) return 0;
  const platform::FileHandle file = platform::FileOpen(path, platform::FileMode::ReadWrite);
  if (file == platform::kNoFile) return 0;
  int64_t got = 0;
  if (platform::FileSeek(file, offset)) got = platform::FileRead(file, buffer, static_cast<size_t>(count));
  platform::FileClose(file);
  // A failed read reports no bytes read: the caller sees the end of the file.
  return got > 0 ? static_cast<int32_t>(got) : 0;
}

bool LocalDelete(const char* name) {
  std::string path;
  if (!LocalPath(name, path)) return false;
  Appends().Close(path);
  return platform::FileDelete(path);
}
