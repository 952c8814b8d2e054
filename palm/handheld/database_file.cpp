/*
 * Reads a Palm database file in place. Open reads the header prefix to learn the entry count,
 * rereads the header with its whole entry list, hands that to ParseDatabaseIndex, and then loads
 * the app-info and sort-info blocks into the index. Later reads go through Read, which caches one
 * window of up to 64 KiB starting at the last offset it could not serve. Consecutive small reads
 * of neighbouring entries therefore mostly cost a memcpy. Open must succeed before Read returns
 * data, and the size taken at Open bounds every read.
 */
#include "palm/handheld/database_file.h"

#include <algorithm>
#include <cstring>

namespace palm {
namespace {

// Big enough that a pass over small records costs one read per window.
constexpr size_t kWindowSize = 64 * 1024;

}  // namespace

DatabaseFile::~DatabaseFile() { platform::FileClose(file_); }

HandheldError DatabaseFile::Open(const std::string& path, DatabaseIndex& index, std::string& error) {
  // Reopening drops the previous file and the cached window, so no bytes of the old file can be
  // served for the new one.
  platform::FileClose(file_);
  window_.clear();
  file_ = platform::FileOpen(path, platform::FileMode::Read);
  const int64_t size = file_ == platform::kNoFile ? -1 : platform::FileSizeOf(file_);
  if (size < 0) {
    error = path + ": cannot be read";
    return HandheldError::Storage;
  }
  size_ = static_cast<uint64_t>(size);
  // The header says how long the entry list is; then the list is read whole.
  std::string list(static_cast<size_t>(std::min<uint64_t>(size_, kHeaderSize)), '\0');
  PalmDatabase header;
  size_t entries = 0;
  // This first read loads the window from offset 0, so the second read of the list is usually
  // served from it when the list fits in 64 KiB.
  if (!Read(0, list.size(), list.data())) {
    error = path + ": cannot be read";
    return HandheldError::Storage;
  }
  if (!ParseDatabaseHeader(list, size_, header, entries, error)) {
    error = path + ": " + error;
    return HandheldError::Damaged;
  }
  list.resize(EntryListSize(header, entries));
  if (!Read(0, list.size(), list.data())) {
    error = path + ": cannot be read";
    return HandheldError::Storage;
  }
  if (!ParseDatabaseIndex(list, size_, index, error)) {
    error = path + ": " + error;
    return HandheldError::Damaged;
  }
  if (!ReadBlock(index.appInfo, index.db.appInfo) || !ReadBlock(index.sortInfo, index.db.sortInfo)) {
    error = path + ": cannot be read";
    return HandheldError::Storage;
  }
  return HandheldError::None;
}

bool DatabaseFile::ReadBlock(const BlockPlace& place, std::string& out) {
  out.resize(place.size);
  return Read(place.offset, place.size, out.data());
}

bool DatabaseFile::Read(uint64_t offset, size_t count, char* out) {
  // Written as count > size_ - offset rather than offset + count > size_ so that a huge count
  // cannot wrap around.
  if (file_ == platform::kNoFile || offset > size_ || count > size_ - offset) return false;
  if (count == 0) return true;
  const bool inWindow = offset >= windowStart_ && offset - windowStart_ + count <= window_.size();
  if (!inWindow) {
    // A piece larger than the window is read straight into place.
    const bool direct = count >= kWindowSize;
    char* target = out;
    size_t want = count;
    if (!direct) {
      // The window never runs past the end of the file; because count is below kWindowSize and
      // inside the file, the window still covers the request. Example: size 100000, offset 90000,
      // count 100 gives a 10000-byte window starting at 90000.
      window_.resize(static_cast<size_t>(std::min<uint64_t>(kWindowSize, size_ - offset)));
      windowStart_ = offset;
      target = window_.data();
      want = window_.size();
    }
    if (!platform::FileSeek(file_, static_cast<int64_t>(offset))) return false;
    size_t got = 0;
    while (got < want) {
      const int64_t n = platform::FileRead(file_, target + got, want - got);
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    // A short or failed read empties the window, so a partly filled window is never served later.
    if (got < want) {
      window_.clear();
      return false;
    }
    if (direct) return true;
  }
  std::memcpy(out, window_.data() + (offset - windowStart_), count);
  return true;
}

}  // namespace palm
