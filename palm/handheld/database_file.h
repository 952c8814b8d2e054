// A database file kept open so that its entries are read where they lie:
// opening parses the header and the entry list once and reads the app-info
// and sort-info blocks; an entry's data is read only when asked for, through
// a window of the file that serves the next entries of a sequential pass.
//
// The file is assumed not to change while it is open (the handheld's files
// are changed by other programs only outside a HotSync). A file renamed over
// or deleted meanwhile is still read as it was opened.
#pragma once
#include <cstdint>
#include <string>

#include "palm/handheld/handheld.h"
#include "palm/handheld/pdb_file.h"
#include "platform/files.h"

namespace palm {

class DatabaseFile {
 public:
  DatabaseFile() = default;
  ~DatabaseFile();
  DatabaseFile(const DatabaseFile&) = delete;
  DatabaseFile& operator=(const DatabaseFile&) = delete;

  // Opens the file at `path` and parses it into `index`, whose db receives
  // the header fields and both blocks. Storage when the file cannot be read,
  // Damaged (with the reason) when it is not a sound database.
  HandheldError Open(const std::string& path, DatabaseIndex& index, std::string& error);
  uint64_t size() const { return size_; }
  // Reads `count` bytes at `offset` into `out`; false when the file cannot
  // give them all.
  bool Read(uint64_t offset, size_t count, char* out);

 private:
  bool ReadBlock(const BlockPlace& place, std::string& out);

  platform::FileHandle file_ = platform::kNoFile;
  uint64_t size_ = 0;
  uint64_t windowStart_ = 0;
  std::string window_;  // the file's bytes from windowStart_
};

}  // namespace palm
