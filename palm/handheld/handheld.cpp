/*
 * Manages the simulated handheld's folder. A database is located by name first under the file name
 * derived from that name, then by scanning the header of every .pdb/.prc file. Every write funnels
 * through SaveStreamed. It checks the profile's memory size against what the database files take,
 * writes the new file atomically under its derived name, and deletes a copy kept under another
 * file name. The profile is read from device.ini on each check, so nothing about it is cached.
 */
#include "palm/handheld/handheld.h"

#include <cstdio>

#include "palm/handheld/database_file.h"
#include "palm/handheld/pdb_file.h"
#include "platform/files.h"

namespace palm {
namespace {

constexpr const char* kProfileName = "device.ini";

bool HasDatabaseExtension(const std::string& name) {
  // Requires at least one character before the four-byte extension, so a file named just ".pdb" is
  // not counted; only all-lower or all-upper extensions match.
  if (name.size() < 5) return false;
  const std::string ext = name.substr(name.size() - 4);
  return ext == ".pdb" || ext == ".prc" || ext == ".PDB" || ext == ".PRC";
}

// Database names may hold any byte; file names keep the plain ones and write
// every other byte as %XX, so a name can never leave the folder.
std::string FileNameFor(const std::string& name, bool resource) {
  std::string file;
  for (size_t i = 0; i < name.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '_' || c == ' ' || (c == '.' && i > 0);
    if (plain) {
      file.push_back(static_cast<char>(c));
    } else {
      char escaped[4];
      // Three characters and the terminator fit in escaped[4]. Since '%' itself is never plain,
      // each escape is unambiguous.
      std::snprintf(escaped, sizeof escaped, "%%%02X", c);
      file += escaped;
    }
  }
  return file + (resource ? ".prc" : ".pdb");
}

// Reads the file at `path` into `bytes` and hands them to parse(bytes, error).
// A file that cannot be read gives `unreadable`, one that does not parse gives
// Damaged; either message names the path.
template <typename Parse>
HandheldError ReadAndParse(const std::string& path, HandheldError unreadable, std::string& bytes, std::string& error,
                           Parse parse) {
  if (!platform::ReadWholeFile(path, bytes)) {
    error = path + ": cannot be read";
    return unreadable;
  }
  if (!parse(bytes, error)) {
    error = path + ": " + error;
    return HandheldError::Damaged;
  }
  return HandheldError::None;
}

// parse(bytes, error) for ReadAndParse, into a database.
auto IntoDatabase(PalmDatabase& db) {
  // The lambda holds db by reference, so it must run while db is alive, as ReadAndParse does at
  // once.
  return [&db](const std::string& bytes, std::string& error) { return ParseDatabase(bytes, db, error); };
}

std::string NotOnHandheld(const std::string& name) { return "no database named \"" + name + "\" on the handheld"; }

HandheldError SaveBytes(Handheld& handheld, const std::string& name, const std::string& bytes, bool resource,
                        std::string& error) {
  auto write = [&bytes](platform::FileHandle out) { return platform::FileWrite(out, bytes.data(), bytes.size()); };
  // Whole-buffer saves take the streamed path so that the memory check and the replacement of an
  // old file apply to both alike.
  return handheld.SaveStreamed(name, resource, bytes.size(), write, error);
}

}  // namespace

Handheld::Handheld(std::string folder) : folder_(std::move(folder)) {
  // Guarantees the trailing '/' that every folder_ + fileName concatenation relies on.
  if (folder_.empty() || folder_.back() != '/') folder_ += '/';
}

bool Handheld::ReadEntry(const std::string& fileName, DatabaseEntry& entry) const {
  // Reset first so that no field from an earlier use of the entry survives.
  entry = DatabaseEntry{};
  entry.fileName = fileName;
  const platform::FileHandle file = platform::FileOpen(folder_ + fileName, platform::FileMode::Read);
  // Only an unopenable file returns false; every later failure returns true with the reason in
  // damage, so List still shows the file.
  if (file == platform::kNoFile) {
    entry.damage = "cannot be read";
    return false;
  }
  char head[kHeaderSize];
  const int64_t size = platform::FileSizeOf(file);
  // One read of at most a header's length; a shorter file yields fewer bytes, and the header
  // parser then reports it as truncated.
  const int64_t got = platform::FileRead(file, head, sizeof head);
  platform::FileClose(file);
  if (size < 0 || got < 0) {
    entry.damage = "cannot be read";
    return true;
  }
  entry.fileSize = static_cast<uint64_t>(size);
  if (!ParseDatabaseHeader(std::string_view(head, static_cast<size_t>(got)), entry.fileSize, entry.db, entry.entryCount,
                           entry.damage)) {
    // ParseDatabaseHeader may have filled the name before failing, so db is cleared to keep a
    // damaged entry's db empty.
    entry.db = PalmDatabase{};
  }
  return true;
}

std::vector<DatabaseEntry> Handheld::List() const {
  std::vector<DatabaseEntry> entries;
  for (const std::string& file : platform::ListFolder(folder_)) {
    if (!HasDatabaseExtension(file)) continue;
    DatabaseEntry entry;
    // The result is ignored on purpose: an unopenable file is still listed, with "cannot be read"
    // as its damage.
    ReadEntry(file, entry);
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::string Handheld::FindPath(const std::string& name) const {
  // The usual place first (a damaged file there counts as the database, so
  // its damage is reported); a file dropped in under another file name is
  // found by its header.
  for (bool resource : {false, true}) {
    DatabaseEntry entry;
    const std::string file = FileNameFor(name, resource);
    // A file that cannot be opened at the derived name is passed over, and the search continues.
    if (!ReadEntry(file, entry)) continue;
    if (!entry.damage.empty() || entry.db.name == name) return folder_ + file;
  }
  for (const DatabaseEntry& entry : List()) {
    // Only undamaged files can match by header name, and the first match in listing order wins;
    // each call reads every database header.
    if (entry.damage.empty() && entry.db.name == name) return folder_ + entry.fileName;
  }
  return "";
}

HandheldError Handheld::ExistingPath(const std::string& name, std::string& path, std::string& error) const {
  path = FindPath(name);
  if (!path.empty()) return HandheldError::None;
  error = NotOnHandheld(name);
  return HandheldError::NotFound;
}

HandheldError Handheld::Find(const std::string& name, DatabaseEntry& entry, std::string& error) const {
  std::string path;
  if (const HandheldError result = ExistingPath(name, path, error); result != HandheldError::None) return result;
  // FindPath returns folder_ + file name, so stripping the folder prefix recovers the name
  // ReadEntry expects.
  if (!ReadEntry(path.substr(folder_.size()), entry)) {
    error = path + ": cannot be read";
    return HandheldError::Storage;
  }
  if (!entry.damage.empty()) {
    error = path + ": " + entry.damage;
    return HandheldError::Damaged;
  }
  return HandheldError::None;
}

HandheldError Handheld::Load(const std::string& name, PalmDatabase& db, std::string& error) const {
  std::string path;
  if (const HandheldError result = ExistingPath(name, path, error); result != HandheldError::None) return result;
  std::string bytes;
  // On a parse failure ParseDatabase leaves db empty.
  return ReadAndParse(path, HandheldError::Storage, bytes, error, IntoDatabase(db));
}

HandheldError Handheld::Open(const std::string& name, DatabaseFile& file, DatabaseIndex& index,
                             std::string& error) const {
  std::string path;
  if (const HandheldError result = ExistingPath(name, path, error); result != HandheldError::None) return result;
  return file.Open(path, index, error);
}

HandheldError Handheld::SaveStreamed(const std::string& name, bool resource, uint64_t size,
                                     const std::function<bool(platform::FileHandle)>& write, std::string& error) {
  if (!platform::IsFolder(folder_)) {
    error = "handheld folder " + folder_ + " does not exist";
    return HandheldError::Storage;
  }
  // The old file is found before writing so it can be deleted afterwards when it sat under another
  // file name.
  const std::string oldPath = FindPath(name);
  const int64_t oldSize = oldPath.empty() ? 0 : platform::FileSize(oldPath);
  DeviceProfile profile;
  if (const HandheldError result = ReadProfile(profile, error); result != HandheldError::None) return result;
  // The old file's bytes are subtracted because that file is about to be replaced; a failed size
  // query (negative) counts as 0. Example: memory 16777216, used 16000000 including an old
  // 500000-byte file, new size 900000: 15500000 + 900000 = 16400000 fits.
  const uint64_t used = UsedBytes() - static_cast<uint64_t>(oldSize > 0 ? oldSize : 0);
  if (used + size > profile.memorySize) {
    error = "not enough memory on the handheld for \"" + name + "\" (" + std::to_string(size) +
            " bytes needed, " + std::to_string(profile.memorySize > used ? profile.memorySize - used : 0) +
            " free)";
    return HandheldError::Full;
  }
  const std::string path = folder_ + FileNameFor(name, resource);
  // When oldPath equals path, the atomic write itself replaces the old file, so the deletion below
  // is skipped.
  if (!platform::WriteFileAtomically(path, write)) {
    error = path + ": cannot be written";
    return HandheldError::Storage;
  }
  // A database kept under another file name (another tool's, or the other
  // kind) is now superseded.
  if (!oldPath.empty() && oldPath != path) platform::FileDelete(oldPath);
  return HandheldError::None;
}

HandheldError Handheld::Save(const PalmDatabase& db, std::string& error) {
  std::string bytes;
  // Serialization fails on a bad name, too many entries or an oversized database, all properties
  // of the given db, hence BadArgument.
  if (!SerializeDatabase(db, bytes, error)) return HandheldError::BadArgument;
  return SaveBytes(*this, db.name, bytes, db.IsResource(), error);
}

HandheldError Handheld::Create(const PalmDatabase& db, std::string& error) {
  // A damaged file under the derived name also counts as existing, so Create never overwrites it.
  if (!FindPath(db.name).empty()) {
    error = "a database named \"" + db.name + "\" already exists";
    return HandheldError::AlreadyExists;
  }
  return Save(db, error);
}

HandheldError Handheld::Remove(const std::string& name, std::string& error) {
  std::string path;
  if (const HandheldError result = ExistingPath(name, path, error); result != HandheldError::None) return result;
  if (!platform::FileDelete(path)) {
    error = path + ": cannot be deleted";
    return HandheldError::Storage;
  }
  return HandheldError::None;
}

HandheldError Handheld::Install(const std::string& path, std::string& name, std::string& error) {
  std::string bytes;
  PalmDatabase db;
  // An unreadable source file gives NotFound here rather than Storage, since it lies outside the
  // handheld folder.
  const HandheldError result = ReadAndParse(path, HandheldError::NotFound, bytes, error, IntoDatabase(db));
  if (result != HandheldError::None) return result;
  name = db.name;
  // The file is installed byte for byte: it was checked, and another tool's
  // layout is left as that tool wrote it.
  return SaveBytes(*this, db.name, bytes, db.IsResource(), error);
}

HandheldError Handheld::ReadProfile(DeviceProfile& profile, std::string& error) const {
  // Reset first so that keys missing from the file keep their defaults.
  profile = DeviceProfile{};
  std::string text;
  const std::string path = folder_ + kProfileName;
  if (!platform::FileExists(path)) return HandheldError::None;  // the defaults
  return ReadAndParse(path, HandheldError::Storage, text, error, [&profile](const std::string& bytes, std::string& e) {
    return ParseDeviceProfile(bytes, profile, e);
  });
}

bool Handheld::WriteProfile(const DeviceProfile& profile) {
  return platform::WriteFileAtomically(folder_ + kProfileName, FormatDeviceProfile(profile));
}

uint64_t Handheld::UsedBytes() const {
  uint64_t used = 0;
  for (const std::string& file : platform::ListFolder(folder_)) {
    if (!HasDatabaseExtension(file)) continue;
    const int64_t size = platform::FileSize(folder_ + file);
    // Only .pdb and .prc files count: device.ini and other files are not charged, and a file whose
    // size cannot be read adds nothing.
    if (size > 0) used += static_cast<uint64_t>(size);
  }
  return used;
}

uint32_t Handheld::FreeMemory() const {
  DeviceProfile profile;
  std::string error;
  // An unreadable or malformed profile reports no free memory.
  if (ReadProfile(profile, error) != HandheldError::None) return 0;
  const uint64_t used = UsedBytes();
  // The difference is below memorySize, a 32-bit field, so the cast loses no bits.
  return used >= profile.memorySize ? 0 : static_cast<uint32_t>(profile.memorySize - used);
}

const char* HandheldErrorName(HandheldError error) {
  switch (error) {
    case HandheldError::None: return "no error";
    case HandheldError::NotFound: return "not found";
    case HandheldError::AlreadyExists: return "already exists";
    case HandheldError::BadArgument: return "bad argument";
    case HandheldError::Damaged: return "damaged";
    case HandheldError::Storage: return "storage error";
    case HandheldError::Full: return "handheld full";
  }
  // Reached only for a value outside the listed enumerators.
  return "unknown error";
}

}  // namespace palm
