// File layer of the Windows stand-in: UTF-8 paths, whole-operation calls.
// Every call reports failure by its result; nothing throws.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {

// An open file; -1 when none. Closed by FileClose.
using FileHandle = int;
constexpr FileHandle kNoFile = -1;

enum class FileMode {
  Read,          // existing file, read only
  ReadWrite,     // read and write, created when missing
  Append,        // write at the end, created when missing
  CreateAlways,  // write, truncated or created
};

FileHandle FileOpen(const std::string& path, FileMode mode);
void FileClose(FileHandle file);
// Bytes read (0 at the end), or -1 with the system error in *error when given.
int64_t FileRead(FileHandle file, void* buffer, size_t count, int* error = nullptr);
// Writes every byte; false when not all could be written.
bool FileWrite(FileHandle file, const void* bytes, size_t count);
bool FileSeek(FileHandle file, int64_t offset);
int64_t FileSizeOf(FileHandle file);
// False once the open file has no name left (deleted, or replaced by a rename).
bool FileStillLinked(FileHandle file);

int64_t FileSize(const std::string& path);  // -1 when it cannot be read
bool FileExists(const std::string& path);
bool IsFolder(const std::string& path);
bool FileDelete(const std::string& path);
// Copies source to destination, replacing it (through a temporary and a rename).
bool FileCopy(const std::string& source, const std::string& destination);
bool FileRename(const std::string& from, const std::string& to);
bool MakeFolder(const std::string& path);  // with its parents; true if it exists
// Names (not paths) of the entries of a folder, sorted; empty when unreadable.
std::vector<std::string> ListFolder(const std::string& path);
bool ReadWholeFile(const std::string& path, std::string& contents);
// Writes a new file and renames it into place, so readers never see half of it.
bool WriteFileAtomically(const std::string& path, const std::string& contents);
// The same with the contents written by write(file) into the new file, piece
// by piece; when it returns false the old file stays as it was.
bool WriteFileAtomically(const std::string& path, const std::function<bool(FileHandle)>& write);

}  // namespace platform
