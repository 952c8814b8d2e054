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
  const XmlElement* element = node->element;
  const size_t mark = text.size();
  if (!XmlAppendStartTag(element, text)) return;
  XmlAppendValueText(element, text);
  for (const XmlNode* child = node->firstChild; child != nullptr; child = child->nextSibling) {
    SerializeNode(child, text);
  }
  if (!XmlAppendEndTag(element, text)) text.resize(mark);
}

// Files open for appending, by path: a receiving HotSync appends to the same
// two or three files for every record, and an open and close each time cost
// more than the writes. A file deleted or replaced behind the handle's back
// is opened again, and what was gathered for it goes with it, as if it had
// been written before the file went. Plain appends (the pending-maps
// journal, which must outlive a crash) reach the file at once. Appended
// trees (the status-map file and parked items: work files that every
// session start deletes, so a crash leaves nothing of them to use) are
// gathered, up to 64 KiB, and written before the file is read, sized or
// deleted through these functions, and when appends are closed.
class AppendHandles {
 public:
  ~AppendHandles() { CloseAll(); }

  bool Append(const std::string& path, const void* bytes, size_t length, bool gather) {
    std::lock_guard lock(mutex_);
    OpenFile* file = Entry(path);
    if (file == nullptr) {
      treeLost_ = treeLost_ || gather;
      return false;
    }
    file->holdsTrees = file->holdsTrees || gather;
    file->gathered.append(static_cast<const char*>(bytes), length);
    return (gather && file->gathered.size() < kGatherBytes) || Write(*file);
  }

  // Whether a tree was lost (not appended, or not written) since the last call.
  bool TakeTreeLoss() {
    std::lock_guard lock(mutex_);
    for (OpenFile& file : open_) WriteIfNamed(file);
    const bool lost = treeLost_;
    treeLost_ = false;
    return lost;
  }

  void Flush(const std::string& path) {
    std::lock_guard lock(mutex_);
    if (OpenFile* file = Find(path)) WriteIfNamed(*file);
  }

  void Close(const std::string& path) {
    std::lock_guard lock(mutex_);
    if (OpenFile* file = Find(path)) Drop(static_cast<size_t>(file - open_.data()));
  }

  void CloseAll() {
    std::lock_guard lock(mutex_);
    while (!open_.empty()) Drop(0);
  }

 private:
  static constexpr size_t kMostOpen = 4;
  static constexpr size_t kGatherBytes = 64 * 1024;

  struct OpenFile {
    std::string path;
    platform::FileHandle handle;
    std::string gathered;  // appended, not written yet
    bool holdsTrees = false;
  };

  OpenFile* Find(const std::string& path) {
    for (OpenFile& file : open_)
      if (file.path == path) return &file;
    return nullptr;
  }

  OpenFile* Entry(const std::string& path) {
    if (OpenFile* file = Find(path)) {
      if (platform::FileStillLinked(file->handle)) return file;
      Drop(static_cast<size_t>(file - open_.data()));  // its gathered bytes go with it
    }
    const platform::FileHandle handle = platform::FileOpen(path, platform::FileMode::Append);
    if (handle == platform::kNoFile) return nullptr;
    if (open_.size() == kMostOpen) Drop(0);
    open_.push_back({path, handle, {}, false});
    return &open_.back();
  }

  // Writes what was gathered; false (and the bytes dropped) when it cannot be written.
  bool Write(OpenFile& file) {
    if (file.gathered.empty()) return true;
    const bool written = platform::FileWrite(file.handle, file.gathered.data(), file.gathered.size());
    file.gathered.clear();
    treeLost_ = treeLost_ || (!written && file.holdsTrees);
    return written;
  }

  // A file with no name left takes nothing more: what was gathered for it goes.
  void WriteIfNamed(OpenFile& file) {
    if (platform::FileStillLinked(file.handle)) Write(file);
  }

  void Drop(size_t index) {
    OpenFile& file = open_[index];
    WriteIfNamed(file);
    platform::FileClose(file.handle);
    open_.erase(open_.begin() + static_cast<std::ptrdiff_t>(index));
  }

  std::mutex mutex_;
  std::vector<OpenFile> open_;
  bool treeLost_ = false;
};

AppendHandles& Appends() {
  static AppendHandles handles;
  return handles;
}

}  // namespace

bool LocalAppend(const char* name, const void* bytes, int32_t length) {
  std::string path;
  if (length < 0 || (length > 0 && bytes == nullptr) || !LocalPath(name, path)) return false;
  return Appends().Append(path, bytes, static_cast<size_t>(length), false);
}

void LocalCloseAppends() { Appends().CloseAll(); }

bool LocalTakeTreeLoss() { return Appends().TakeTreeLoss(); }

int LocalAppendTree(const char* name, const XmlNode* node) {
  ItemAddress parsed;
  ParseAddress(name, &parsed);
  if (node == nullptr) return 0;
  // The whole tree is appended at once, and gathered with the trees that
  // follow it: one write per many trees instead of per tag and value, with
  // the same bytes.
  std::string text, path;
  SerializeNode(node, text);
  if (!text.empty() && LocalPath(parsed.databaseName, path)) Appends().Append(path, text.data(), text.size(), true);
  return 0;
}

int32_t LocalFileSize(const char* name) {
  std::string path;
  if (!ReducedPath(name, path)) return 0;
  Appends().Flush(path);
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
  Appends().Flush(path);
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
