// A simulated handheld: a folder holding one Palm database file per database
// (".pdb" for records, ".prc" for resources) and the device profile
// device.ini. Every change is written to a new file that is then renamed over
// the old one, so a crash or a full disk never leaves a damaged database.
// During a HotSync the Sync Manager holds the databases it opened and reads
// their files until the end: the folder's files are changed by the `palm`
// verbs only outside a HotSync.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "palm/handheld/device_profile.h"
#include "palm/handheld/palm_database.h"
#include "platform/files.h"

namespace palm {

class DatabaseFile;
struct DatabaseIndex;

enum class HandheldError {
  None,
  NotFound,
  AlreadyExists,
  BadArgument,
  Damaged,  // a database file that cannot be read as one
  Storage,  // the file system refused a read or write
  Full,     // the profile's memory size would be exceeded
};

// One database as the folder listing sees it. `db` holds the header fields
// only (its records and resources are not kept); a damaged file has an
// empty `db` and the reason in `damage`.
struct DatabaseEntry {
  std::string fileName;
  uint64_t fileSize = 0;
  size_t entryCount = 0;
  PalmDatabase db;
  std::string damage;
};

class Handheld {
 public:
  explicit Handheld(std::string folder);
  const std::string& folder() const { return folder_; }

  // Every database file, sorted by file name. Only the headers are read: a
  // file whose header is sound but whose entries are damaged shows up here
  // and is reported when it is loaded.
  std::vector<DatabaseEntry> List() const;
  // The database of that name as List() describes it (headers only).
  HandheldError Find(const std::string& name, DatabaseEntry& entry, std::string& error) const;
  // Reads the whole database.
  HandheldError Load(const std::string& name, PalmDatabase& db, std::string& error) const;
  // Opens the database file to read its entries where they lie (see
  // DatabaseFile); `index` receives its header, blocks and entry list.
  HandheldError Open(const std::string& name, DatabaseFile& file, DatabaseIndex& index, std::string& error) const;
  // Writes the database under its name, replacing any database of that name.
  HandheldError Save(const PalmDatabase& db, std::string& error);
  // As Save for a database of `size` bytes whose file write(file) writes, piece
  // by piece, into a new file that then replaces the old one.
  HandheldError SaveStreamed(const std::string& name, bool resource, uint64_t size,
                             const std::function<bool(platform::FileHandle)>& write, std::string& error);
  // As Save, but only when no database of that name exists.
  HandheldError Create(const PalmDatabase& db, std::string& error);
  HandheldError Remove(const std::string& name, std::string& error);
  // Installs a PDB or PRC file; the name inside it decides the database, which
  // is replaced when it exists. `name` receives that database name.
  HandheldError Install(const std::string& path, std::string& name, std::string& error);

  HandheldError ReadProfile(DeviceProfile& profile, std::string& error) const;
  bool WriteProfile(const DeviceProfile& profile);
  uint64_t UsedBytes() const;  // what the database files take
  // The profile's memory size minus what the databases take (0 when full).
  uint32_t FreeMemory() const;

 private:
  // Path of the file holding the database of that name, or "" when none.
  std::string FindPath(const std::string& name) const;
  // As FindPath; NotFound (with the message) when there is none.
  HandheldError ExistingPath(const std::string& name, std::string& path, std::string& error) const;
  // Describes the database file of that name in the folder from its header;
  // false when it cannot be opened.
  bool ReadEntry(const std::string& fileName, DatabaseEntry& entry) const;

  std::string folder_;  // ends with '/'
};

const char* HandheldErrorName(HandheldError error);

}  // namespace palm
