// Local files in the work folder. Each operation opens its file, does its
// work and closes it again; no handle stays open between operations.
#include "store/local_files.h"

#include <string>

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

}  // namespace

bool LocalAppend(const char* name, const void* bytes, int32_t length) {
  std::string path;
  if (length < 0 || (length > 0 && bytes == nullptr) || !LocalPath(name, path)) return false;
  const platform::FileHandle file = platform::FileOpen(path, platform::FileMode::Append);
  if (file == platform::kNoFile) return false;
  const bool written = platform::FileWrite(file, bytes, static_cast<size_t>(length));
  platform::FileClose(file);
  return written;
}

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
  return LocalPath(name, path) && platform::FileDelete(path);
}
