#include "session/pending_maps.h"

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

// The journal's whole entries, one at a time, read a piece of the file at a
// time: a reply of many Adds leaves as many entries, and memory must not
// grow with them. A damaged tail (a write cut short) ends the entries.
class JournalReader {
 public:
  JournalReader() {
    std::string path;
    if (LocalPath(kPendingMapsFile, path)) file_ = platform::FileOpen(path, platform::FileMode::Read);
  }
  ~JournalReader() {
    if (file_ != platform::kNoFile) platform::FileClose(file_);
  }
  JournalReader(const JournalReader&) = delete;
  JournalReader& operator=(const JournalReader&) = delete;

  bool Next(PendingMap& entry) {
    for (;;) {
      const size_t start = at_;
      if (at_ < buffer_.size() && ReadEntry(buffer_, at_, entry)) return true;
      at_ = start;  // cut off by the end of the piece, or damaged: more decides
      if (!Fill()) return false;
    }
  }

 private:
  static constexpr size_t kPiece = 64 * 1024;

  // Drops what was read and reads the next piece in after the rest; false at the end.
  bool Fill() {
    if (file_ == platform::kNoFile) return false;
    buffer_.erase(0, at_);
    at_ = 0;
    const size_t kept = buffer_.size();
    buffer_.resize(kept + kPiece);
    const int64_t got = platform::FileRead(file_, buffer_.data() + kept, kPiece);
    buffer_.resize(kept + static_cast<size_t>(got > 0 ? got : 0));
    return got > 0;
  }

  platform::FileHandle file_ = platform::kNoFile;
  std::string buffer_;
  size_t at_ = 0;
};

std::vector<PendingMap> ReadJournal() {
  std::vector<PendingMap> entries;
  JournalReader journal;
  for (PendingMap entry; journal.Next(entry);) entries.push_back(entry);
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
  int32_t count = 0;
  JournalReader journal;
  for (PendingMap entry; count < INT32_MAX && journal.Next(entry);) ++count;
  session->mapsInFlight = count;
}

void ForgetDeliveredMaps(SyncSession* session) {
  if (session->mapsInFlight <= 0) return;
  const int32_t delivered = session->mapsInFlight;
  session->mapsInFlight = 0;
  std::string path;
  if (!LocalPath(kPendingMapsFile, path)) return;
  LocalCloseAppends();  // the journal is replaced, not appended to
  JournalReader journal;
  PendingMap entry;
  // Past the delivered entries; `more` tells whether one came after them.
  bool more = journal.Next(entry);
  for (int32_t skipped = 0; more && skipped < delivered; ++skipped) more = journal.Next(entry);
  if (!more) {
    platform::FileDelete(path);
    return;
  }
  // The entries that came after the message: copied one by one into the new journal.
  const bool written = platform::WriteFileAtomically(path, [&](platform::FileHandle file) {
    do {
      const std::string line = EntryLine(entry);
      if (!platform::FileWrite(file, line.data(), line.size())) return false;
    } while (journal.Next(entry));
    return true;
  });
  if (!written) session->localWriteFailed = 1;
}
