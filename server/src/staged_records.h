// The records of a client's Sync, kept in an unnamed temporary file in the
// data folder while the message is still arriving and applied to the store
// only once it has all arrived: the store's single write lock is then held
// for as long as applying takes, never while a slow handheld is still
// sending, and the records cost no memory however many there are.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace cvserver {

// One record of an Add or Replace, decoded.
struct IncomingRecord {
  std::string name;    // database name before the "."
  std::string suffix;  // after it, or empty
  int64_t luid = 0;    // the handheld's record number
  std::string data;
};

class StagedRecords {
 public:
  enum class Entry { Record, Malformed, CommandEnd, SyncEnd, End };

  StagedRecords() = default;
  ~StagedRecords();
  StagedRecords(const StagedRecords&) = delete;
  StagedRecords& operator=(const StagedRecords&) = delete;

  // Creates the file in `dir`; false with the reason.
  bool Open(const std::string& dir, std::string& error);
  void PutRecord(const IncomingRecord& record);
  void Put(Entry entry);  // any entry but a Record

  // Reading back, from the first entry: Rewind(), then Next() until End.
  // An entry that cannot be read back makes the file failed and ends it.
  bool Rewind();
  Entry Next(IncomingRecord& record);

  bool failed() const { return failed_; }
  const std::string& error() const { return error_; }

 private:
  void Write(const void* bytes, size_t size);
  bool Read(void* bytes, size_t size);
  void WriteText(const std::string& text);
  bool ReadText(std::string& text);
  void Fail(const std::string& what);

  std::FILE* file_ = nullptr;
  uint64_t written_ = 0, read_ = 0;  // bytes; reading stops at what was written
  bool failed_ = false;
  std::string error_;
};

}  // namespace cvserver
