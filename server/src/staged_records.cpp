/*
 * Stages entries in an unnamed temporary file. Each entry is a kind byte; a Record adds its 8-byte
 * luid and three texts, each a 64-bit length followed by the bytes. All writing comes first.
 * Rewind then flushes and seeks to the start, and Next reads the entries back. written_ and read_
 * count bytes so reads never pass what was written. The first failure is kept in error_ and stops
 * all later reads and writes.
 */
#include "staged_records.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace cvserver {

namespace {

int OpenUnnamed(const std::string& dir) {
  int fd = open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  // Any other error, such as a folder that does not exist, is returned without trying a named
  // file.
  if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
  // A file system without unnamed files: a named one, removed at once.
  std::string path = dir + "/.incoming-XXXXXX";
  // mkostemp replaces the XXXXXX inside path itself, so the unlink removes the very file just
  // created; the open descriptor keeps its data until it is closed.
  fd = mkostemp(path.data(), O_CLOEXEC);
  if (fd >= 0) unlink(path.c_str());
  return fd;
}

}  // namespace

StagedRecords::~StagedRecords() {
  if (file_) std::fclose(file_);
}

bool StagedRecords::Open(const std::string& dir, std::string& error) {
  int fd = OpenUnnamed(dir);
  if (fd >= 0 && !(file_ = fdopen(fd, "w+b"))) close(fd);
  if (!file_) {
    error = "cannot make a temporary file in " + dir + ": " + std::strerror(errno);
    Fail(error);
  }
  return file_ != nullptr;
}

void StagedRecords::Fail(const std::string& what) {
  if (!failed_) error_ = what;
  failed_ = true;
}

void StagedRecords::Write(const void* bytes, size_t size) {
  if (failed_) return;
  if (std::fwrite(bytes, 1, size, file_) != size)
    Fail(std::string("cannot write the temporary file: ") + std::strerror(errno));
  written_ += size;
}

bool StagedRecords::Read(void* bytes, size_t size) {
  if (failed_) return false;
  // Checking the remaining byte count first means a read that would run past the last written byte
  // fails without touching the file.
  if (size > written_ - read_ || std::fread(bytes, 1, size, file_) != size) {
    Fail("cannot read the temporary file back");
    return false;
  }
  read_ += size;
  return true;
}

void StagedRecords::WriteText(const std::string& text) {
  uint64_t size = text.size();
  Write(&size, sizeof size);
  Write(text.data(), text.size());
}

bool StagedRecords::ReadText(std::string& text) {
  uint64_t size = 0;
  if (!Read(&size, sizeof size)) return false;
  if (size > written_ - read_) {  // never more than the file holds
    Fail("cannot read the temporary file back");
    return false;
  }
  text.resize(size);
  return Read(text.data(), size);
}

void StagedRecords::PutRecord(const IncomingRecord& record) {
  Put(Entry::Record);
  Write(&record.luid, sizeof record.luid);
  WriteText(record.name);
  WriteText(record.suffix);
  WriteText(record.data);
}

void StagedRecords::Put(Entry entry) {
  auto kind = static_cast<unsigned char>(entry);
  Write(&kind, 1);
}

bool StagedRecords::Rewind() {
  if (!failed_ && (std::fflush(file_) != 0 || std::fseek(file_, 0, SEEK_SET) != 0))
    Fail(std::string("cannot write the temporary file: ") + std::strerror(errno));
  read_ = 0;
  return !failed_;
}

StagedRecords::Entry StagedRecords::Next(IncomingRecord& record) {
  unsigned char kind = 0;
  if (failed_ || read_ == written_ || !Read(&kind, 1)) return Entry::End;
  auto entry = static_cast<Entry>(kind);
  if (entry == Entry::Record && !(Read(&record.luid, sizeof record.luid) && ReadText(record.name) &&
                                  ReadText(record.suffix) && ReadText(record.data)))
    return Entry::End;
  // A kind byte of End or higher is never written by Put or PutRecord, so reading one marks the
  // file failed.
  if (entry >= Entry::End) Fail("cannot read the temporary file back");  // never written
  return failed_ ? Entry::End : entry;
}

}  // namespace cvserver
