/*
 * Thin POSIX wrappers for files and folders: opens use close-on-exec, reads and writes are retried
 * on EINTR, metadata comes from stat, and folder listings are sorted. FileCopy and
 * WriteFileAtomically write into a sibling ".part" file, fsync it, then rename it over the target.
 * As a result the target holds either its old contents or the complete new ones, and on any
 * failure the ".part" file is deleted. Failures come back as kNoFile, -1 or false, never as
 * exceptions.
 */
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace platform {

FileHandle FileOpen(const std::string& path, FileMode mode) {
  // O_CLOEXEC keeps descriptors from passing into programs started with exec.
  int flags = O_CLOEXEC;
  switch (mode) {
    case FileMode::Read: flags |= O_RDONLY; break;
    // ReadWrite creates a missing file but keeps an existing file's contents, whereas CreateAlways
    // truncates.
    case FileMode::ReadWrite: flags |= O_RDWR | O_CREAT; break;
    case FileMode::Append: flags |= O_WRONLY | O_CREAT | O_APPEND; break;
    case FileMode::CreateAlways: flags |= O_WRONLY | O_CREAT | O_TRUNC; break;
  }
  int fd;
  do {
    // Mode 0644, reduced by the umask, applies only when the file is created.
    fd = ::open(path.c_str(), flags, 0644);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return kNoFile;
  struct stat st;
  // A read-only open can succeed on a directory, so directories are closed again and refused here.
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return kNoFile;
  }
  return fd;
}

void FileClose(FileHandle file) {
  if (file != kNoFile) ::close(file);
}

int64_t FileRead(FileHandle file, void* buffer, size_t count, int* error) {
  ssize_t got;
  do {
    got = ::read(file, buffer, count);
  } while (got < 0 && errno == EINTR);
  // On failure -1 comes back with errno copied into *error when one is given; on success *error is
  // left alone.
  if (got < 0 && error) *error = errno;
  return got;
}

bool FileWrite(FileHandle file, const void* bytes, size_t count) {
  const char* p = static_cast<const char*>(bytes);
  while (count > 0) {
    ssize_t put = ::write(file, p, count);
    if (put < 0 && errno == EINTR) continue;
    // Partial writes continue from where they stopped, and a zero-byte write counts as failure so
    // the loop cannot spin.
    if (put <= 0) return false;
    p += put;
    count -= static_cast<size_t>(put);
  }
  return true;
}

bool FileSeek(FileHandle file, int64_t offset) {
  // True only when the resulting position equals the requested offset.
  return ::lseek(file, offset, SEEK_SET) == offset;
}

int64_t FileSizeOf(FileHandle file) {
  struct stat st;
  return ::fstat(file, &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

bool FileStillLinked(FileHandle file) {
  struct stat st;
  // A link count of 0 means the file was deleted while still open.
  return ::fstat(file, &st) == 0 && st.st_nlink > 0;
}

int64_t FileSize(const std::string& path) {
  struct stat st;
  // Directories and other non-regular files report -1, like missing ones.
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<int64_t>(st.st_size);
}

bool FileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

bool IsFolder(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FileDelete(const std::string& path) { return ::unlink(path.c_str()) == 0; }

bool FileRename(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0;
}

bool FileCopy(const std::string& source, const std::string& destination) {
  FileHandle in = FileOpen(source, FileMode::Read);
  if (in == kNoFile) return false;
  const std::string temporary = destination + ".part";
  FileHandle out = FileOpen(temporary, FileMode::CreateAlways);
  if (out == kNoFile) {
    FileClose(in);
    return false;
  }
  char buffer[65536];
  bool ok = true;
  for (;;) {
    int64_t got = FileRead(in, buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0 || !FileWrite(out, buffer, static_cast<size_t>(got))) {
      ok = false;
      break;
    }
  }
  FileClose(in);
  // fsync runs before the rename so the data is on disk before the name points at it, and a failed
  // fsync fails the whole copy.
  ok = ::fsync(out) == 0 && ok;
  FileClose(out);
  if (ok) ok = FileRename(temporary, destination);
  if (!ok) FileDelete(temporary);
  return ok;
}

bool MakeFolder(const std::string& path) {
  if (path.empty()) return false;
  if (IsFolder(path)) return true;
  // Searching from index 1 keeps a leading '/' from producing an empty prefix. For example,
  // "a/b/c" makes "a", then "a/b", then "a/b/c".
  for (size_t cut = path.find('/', 1); cut != std::string::npos; cut = path.find('/', cut + 1)) {
    const std::string prefix = path.substr(0, cut);
    // EEXIST is tolerated, so a folder made meanwhile by someone else does not count as failure.
    if (!IsFolder(prefix) && ::mkdir(prefix.c_str(), 0755) != 0 && errno != EEXIST) return false;
  }
  // A final mkdir that fails still succeeds if the folder now exists.
  return ::mkdir(path.c_str(), 0755) == 0 || IsFolder(path);
}

std::vector<std::string> ListFolder(const std::string& path) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(path.c_str());
  if (!dir) return names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  // Sorted so the order never depends on readdir's order.
  std::sort(names.begin(), names.end());
  return names;
}

bool ReadWholeFile(const std::string& path, std::string& contents) {
  FileHandle in = FileOpen(path, FileMode::Read);
  if (in == kNoFile) return false;
  // Cleared only after the open succeeds, so a failed open leaves the caller's string untouched. A
  // read error keeps the partial contents and returns false.
  contents.clear();
  char buffer[65536];
  bool ok = true;
  for (;;) {
    int64_t got = FileRead(in, buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) {
      ok = false;
      break;
    }
    contents.append(buffer, static_cast<size_t>(got));
  }
  FileClose(in);
  return ok;
}

bool WriteFileAtomically(const std::string& path, const std::string& contents) {
  return WriteFileAtomically(path,
                             [&contents](FileHandle out) { return FileWrite(out, contents.data(), contents.size()); });
}

bool WriteFileAtomically(const std::string& path, const std::function<bool(FileHandle)>& write) {
  const std::string temporary = path + ".part";
  FileHandle out = FileOpen(temporary, FileMode::CreateAlways);
  if (out == kNoFile) return false;
  bool ok = write(out);
  // Both the writer's result and fsync must succeed, and fsync runs even after a failed write.
  ok = ::fsync(out) == 0 && ok;
  FileClose(out);
  if (ok) ok = FileRename(temporary, path);
  if (!ok) FileDelete(temporary);
  return ok;
}

}  // namespace platform
