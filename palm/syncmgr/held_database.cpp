/*
 * Keeps a database open during a HotSync as an index into its file plus a side list of replaced
 * bytes. An entry with inMemory set uses its offset as an index into given; otherwise the offset
 * is a byte offset into the file. TakeIndex starts a database from a parsed file. SetEntryData and
 * DropEntry change entries in memory, and ReadEntryData and WriteDatabase read each entry from
 * wherever it lives. held.size is computed here only in TakeIndex; the callers keep it current
 * after that. Writing goes through a buffering writer, so many small entries reach the file in 64
 * KiB pieces.
 */
#include "palm/syncmgr/held_database.h"

#include <algorithm>
#include <cstring>

#include "palm/handheld/palm_database.h"

namespace palm::syncmgr {
namespace {

constexpr size_t kPieceSize = 64 * 1024;

// Collects small writes into pieces of kPieceSize for the file.
class PieceWriter {
 public:
  // Reserving the full piece up front means the buffer never reallocates while it fills.
  explicit PieceWriter(platform::FileHandle out) : out_(out) { piece_.reserve(kPieceSize); }
  bool Put(const char* bytes, size_t count) {
    // A write that would overflow the piece first flushes what is buffered, so bytes reach the
    // file in the order they were put.
    if (piece_.size() + count > kPieceSize && !Flush()) return false;
    // A full piece or more goes straight to the file; the flush above has already emptied the
    // buffer whenever it held anything.
    if (count >= kPieceSize) return platform::FileWrite(out_, bytes, count);
    piece_.append(bytes, count);
    return true;
  }
  bool Put(const std::string& bytes) { return Put(bytes.data(), bytes.size()); }
  bool Flush() {
    const bool ok = platform::FileWrite(out_, piece_.data(), piece_.size());
    piece_.clear();
    return ok;
  }

 private:
  platform::FileHandle out_;
  std::string piece_;
};

}  // namespace

void TakeIndex(HeldDatabase& held, DatabaseIndex index) {
  held.db = std::move(index.db);
  held.entries = std::move(index.entries);
  held.given.clear();
  // Example: a 4-byte app-info block and entries of 10 and 20 bytes give 34 data bytes;
  // DatabaseFileSize adds the header and the entry list for the 2 entries.
  uint64_t data = held.db.appInfo.size() + held.db.sortInfo.size();
  for (const EntryHead& entry : held.entries) data += entry.size;
  held.size = DatabaseFileSize(held.db.IsResource(), held.entries.size(), data);
}

bool ReadEntryData(HeldDatabase& held, const EntryHead& entry, char* out) {
  if (!entry.inMemory) return held.file.Read(entry.offset, entry.size, out);
  // An emptied or zero-length slot is skipped, so no copy is made from an empty string.
  if (entry.size) std::memcpy(out, held.given[entry.offset].data(), entry.size);
  return true;
}

int FindRecordEntry(const HeldDatabase& held, uint32_t uniqueId) {
  const auto& all = held.entries;
  const auto found =
      std::find_if(all.begin(), all.end(), [uniqueId](const EntryHead& e) { return e.uniqueId == uniqueId; });
  return found == all.end() ? -1 : static_cast<int>(found - all.begin());
}

int FindResourceEntry(const HeldDatabase& held, uint32_t type, uint16_t id) {
  const auto& all = held.entries;
  const auto found =
      std::find_if(all.begin(), all.end(), [&](const EntryHead& e) { return e.type == type && e.id == id; });
  return found == all.end() ? -1 : static_cast<int>(found - all.begin());
}

uint32_t NextUniqueId(const HeldDatabase& held) {
  // The seed may lag behind IDs that another tool handed out.
  uint32_t next = std::max<uint32_t>(held.db.uniqueIdSeed, 1);
  // Example: a seed of 5 with IDs 3 and 9 in use gives 10.
  for (const EntryHead& e : held.entries) next = std::max(next, e.uniqueId + 1);
  return next;
}

void SetEntryData(HeldDatabase& held, EntryHead& entry, std::string data) {
  entry.size = static_cast<uint32_t>(data.size());
  if (entry.inMemory) {
    // An entry already in memory reuses its slot, so repeated writes to it do not make given grow.
    held.given[entry.offset] = std::move(data);
    return;
  }
  entry.inMemory = true;
  // The new slot is at the end of given, and offset now counts slots there, not bytes of the file.
  entry.offset = static_cast<uint32_t>(held.given.size());
  held.given.push_back(std::move(data));
}

void DropEntry(HeldDatabase& held, size_t index) {
  const EntryHead& entry = held.entries[index];
  // The slot is emptied rather than erased, so the offsets that other in-memory entries hold into
  // given stay valid.
  if (entry.inMemory) held.given[entry.offset] = std::string();
  held.entries.erase(held.entries.begin() + static_cast<std::ptrdiff_t>(index));
}

bool DatabaseHead(const HeldDatabase& held, std::string& head, std::string& error) {
  return SerializeDatabaseHead(
      held.db, held.entries.size(), [&held](size_t i) { return held.entries[i]; }, head, error);
}

bool WriteDatabase(HeldDatabase& held, const std::string& head, platform::FileHandle out) {
  PieceWriter writer(out);
  if (!writer.Put(head) || !writer.Put(held.db.appInfo) || !writer.Put(held.db.sortInfo)) return false;
  std::string buffer;
  for (const EntryHead& entry : held.entries) {
    if (entry.inMemory) {
      if (!writer.Put(held.given[entry.offset])) return false;
      continue;
    }
    // An entry of another tool's file may be of any size: it is copied in pieces.
    for (uint64_t done = 0; done < entry.size;) {
      // Example: a 150 KiB entry is read and put as 64, 64 and 22 KiB.
      const size_t count = static_cast<size_t>(std::min<uint64_t>(kPieceSize, entry.size - done));
      buffer.resize(count);
      if (!held.file.Read(entry.offset + done, count, buffer.data()) || !writer.Put(buffer)) return false;
      done += count;
    }
  }
  // Whatever is still buffered after the last entry is written here, so a missing final Flush
  // would lose the tail of the file.
  return writer.Flush();
}

}  // namespace palm::syncmgr
