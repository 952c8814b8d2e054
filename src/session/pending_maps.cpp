#include "session/pending_maps.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <vector>

#include "platform/files.h"
#include "session/sync_session.h"
#include "store/local_files.h"
#include "store/work_folder.h"
#include "syncml/compose_data.h"

namespace {

// One entry per line: "SERVER HANDHELD LEN:TARGET LEN:SOURCE". The addresses
// come from the network, so they are stored with their lengths rather than
// trusted not to hold a separator.
struct PendingMap {
  int32_t serverNumber = 0;
  int32_t handheldNumber = 0;
  std::string targetUri;
  std::string sourceUri;
};

void AppendCounted(std::string& line, const char* text) {
  const std::string value = text != nullptr ? text : "";
  line += ' ' + std::to_string(value.size()) + ':' + value;
}

bool ReadNumber(const std::string& text, size_t& at, int64_t& value) {
  const char* begin = text.data() + at;
  auto [end, error] = std::from_chars(begin, text.data() + text.size(), value);
  if (error != std::errc() || end == begin) return false;
  at = static_cast<size_t>(end - text.data());
  return true;
}

bool Expect(const std::string& text, size_t& at, char wanted) {
  if (at >= text.size() || text[at] != wanted) return false;
  ++at;
  return true;
}

bool ReadCounted(const std::string& text, size_t& at, std::string& value) {
  int64_t length = 0;
  if (!Expect(text, at, ' ') || !ReadNumber(text, at, length) || !Expect(text, at, ':') || length < 0 ||
      static_cast<uint64_t>(length) > text.size() - at)
    return false;
  value = text.substr(at, static_cast<size_t>(length));
  at += static_cast<size_t>(length);
  return true;
}

bool ReadEntry(const std::string& text, size_t& at, PendingMap& entry) {
  int64_t server = 0, handheld = 0;
  if (!ReadNumber(text, at, server) || !Expect(text, at, ' ') || !ReadNumber(text, at, handheld) ||
      server < INT32_MIN || server > INT32_MAX || handheld < INT32_MIN || handheld > INT32_MAX)
    return false;
  entry.serverNumber = static_cast<int32_t>(server);
  entry.handheldNumber = static_cast<int32_t>(handheld);
  return ReadCounted(text, at, entry.targetUri) && ReadCounted(text, at, entry.sourceUri) && Expect(text, at, '\n');
}

// The journal's whole entries; a damaged tail (a write cut short) is dropped.
std::vector<PendingMap> ReadJournal() {
  std::vector<PendingMap> entries;
  std::string path, text;
  if (!LocalPath(kPendingMapsFile, path) || !platform::ReadWholeFile(path, text)) return entries;
  size_t at = 0;
  PendingMap entry;
  while (at < text.size() && ReadEntry(text, at, entry)) entries.push_back(entry);
  return entries;
}

std::string EntryLine(const PendingMap& entry) {
  std::string line = std::to_string(entry.serverNumber) + ' ' + std::to_string(entry.handheldNumber);
  AppendCounted(line, entry.targetUri.c_str());
  AppendCounted(line, entry.sourceUri.c_str());
  return line + '\n';
}

const char* OrNull(const std::string& text) { return text.empty() ? nullptr : text.c_str(); }

}  // namespace

void NotePendingMap(SyncSession* session, const char* targetUri, const char* sourceUri, int32_t serverNumber,
                    int32_t handheldNumber) {
  const PendingMap entry{serverNumber, handheldNumber, targetUri != nullptr ? targetUri : "",
                         sourceUri != nullptr ? sourceUri : ""};
  const std::string line = EntryLine(entry);
  if (!LocalAppend(kPendingMapsFile, line.data(), static_cast<int32_t>(line.size())))
    session->localWriteFailed = 1;
}

void AppendPendingMaps(SyncSession* session, XmlNode* body) {
  for (const PendingMap& entry : ReadJournal()) {
    XmlNode* map = ComposeMap(session, OrNull(entry.targetUri), OrNull(entry.sourceUri));
    if (map == nullptr) continue;
    XmlAppendChild(map, ComposeMapItem(entry.serverNumber, entry.handheldNumber));
    XmlAppendChild(body, map);
  }
}

void NoteMapsInFlight(SyncSession* session) {
  session->mapsInFlight = static_cast<int32_t>(ReadJournal().size());
}

void ForgetDeliveredMaps(SyncSession* session) {
  if (session->mapsInFlight <= 0) return;
  const std::vector<PendingMap> entries = ReadJournal();
  const size_t delivered = std::min(entries.size(), static_cast<size_t>(session->mapsInFlight));
  session->mapsInFlight = 0;
  std::string rest;
  for (size_t i = delivered; i < entries.size(); ++i) rest += EntryLine(entries[i]);
  std::string path;
  if (!LocalPath(kPendingMapsFile, path)) return;
  LocalCloseAppends();  // the journal is replaced, not appended to
  if (rest.empty()) {
    platform::FileDelete(path);
  } else if (!platform::WriteFileAtomically(path, rest)) {
    session->localWriteFailed = 1;
  }
}
