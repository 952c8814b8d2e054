/*
 * Loads a registered conduit's shared library with dlopen, looks up its OpenConduit entry point
 * and calls it once for one user. Cheap checks come before anything is loaded: a registered
 * library, a plain folder name, an existing file. The conduit's folder is created only after every
 * path and name has fit its fixed-size sync-properties field. While OpenConduit runs, a file-scope
 * pointer sends the conduit's progress messages into the caller's log; it is cleared as soon as
 * the call returns.
 */
#include "palm/hotsync/conduit_runner.h"

#include <dlfcn.h>

#include <cstring>

#include "palm/desktop/desktop_folder.h"
#include "palm/handheld/four_cc.h"
#include "palm/hotsync/conduit_api.h"
#include "platform/files.h"

namespace palm {
namespace {

// The log the progress callback writes to while a conduit runs; a C callback
// carries no context of its own.
std::ostream* progressLog = nullptr;

int32_t Progress(const char* message) {
  if (progressLog && message) *progressLog << "    " << message << "\n";
  return 0;
}

// The text plus its terminating NUL must fit in size bytes, so a 256-byte field takes at most 255
// characters. When the text is refused, the field is left as it was.
bool CopyField(char* field, size_t size, const std::string& text) {
  if (text.size() >= size) return false;
  std::memcpy(field, text.c_str(), text.size() + 1);
  return true;
}

// A leading '/' marks an absolute library path; anything else is taken relative to the Desktop
// folder. RunConduit rejects an empty library first, so library[0] exists.
std::string LibraryPath(const std::string& desktop, const std::string& library) {
  return library[0] == '/' ? library : DesktopFolder(desktop) + library;
}

// Closes the library when the run is over, whichever way it ends.
struct LibraryHandle {
  void* handle;
  ~LibraryHandle() {
    if (handle) dlclose(handle);
  }
};

}  // namespace

bool RunConduit(const std::string& desktop, const std::string& user, const ConduitEntry& conduit,
                std::ostream& log, std::string& error) {
  if (conduit.library.empty()) {
    error = "no conduit library is registered for creator " + conduit.creator;
    return false;
  }
  const std::string folderName = conduit.folder.empty() ? conduit.creator : conduit.folder;
  if (!IsPlainFolderName(folderName)) {
    error = "conduit folder \"" + folderName + "\" is not a plain folder name";
    return false;
  }
  const std::string path = LibraryPath(desktop, conduit.library);
  if (!platform::FileExists(path)) {
    error = "conduit library not found: " + path;
    return false;
  }
  // RTLD_NOW resolves every symbol at load time, so an unresolved dependency fails here rather
  // than in the middle of a sync. RTLD_LOCAL keeps the conduit's symbols from resolving references
  // in libraries loaded later.
  LibraryHandle library{dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)};
  if (!library.handle) {
    const char* reason = dlerror();
    error = "cannot load conduit library " + path + ": " + (reason ? reason : "unknown reason");
    return false;
  }
  auto open = reinterpret_cast<OpenConduitFn>(dlsym(library.handle, "OpenConduit"));
  if (!open) {
    error = path + " does not export OpenConduit";
    return false;
  }

  // Value-initialised, so the fields not filled below, such as userId and cardNo, reach the
  // conduit as zeros.
  ConduitSyncProperties properties{};
  properties.syncType = CONDUIT_SYNC_FAST;
  const std::string folder = UserFolder(desktop, user) + folderName + "/";
  uint32_t creator = 0;
  ParseFourCC(conduit.creator, creator);
  properties.creator = creator;
  if (!CopyField(properties.localPath, sizeof properties.localPath, folder) ||
      !CopyField(properties.userName, sizeof properties.userName, user) ||
      !CopyField(properties.handheldPath, sizeof properties.handheldPath, HandheldFolder(desktop, user)) ||
      !CopyField(properties.fileName, sizeof properties.fileName, conduit.file)) {
    error = "a path or name is too long for the conduit's sync properties";
    return false;
  }
  if (!platform::MakeFolder(folder)) {
    error = "cannot create the conduit folder " + folder;
    return false;
  }
  // Set only for the length of the call, because Progress has no other way to find the log.
  progressLog = &log;
  const int32_t result = open(Progress, &properties);
  progressLog = nullptr;
  if (result != 0) {
    error = "OpenConduit returned " + std::to_string(result) + " (the conduit's lines above say why)";
    return false;
  }
  return true;
}

}  // namespace palm
