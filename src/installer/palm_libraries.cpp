/*
 * Loads the Palm libraries from the source folder. BindInstallAide fills an InstallAide only when
 * every export is found, and CheckConduitManager keeps its module only when the expected export is
 * present.
 */
#include "installer/palm_libraries.h"

#include "installer/install_files.h"
#include "installer/install_paths.h"

namespace {

platform::ModuleHandle LoadFromFolder(const char* folder, const char* name) {
  char path[kInstallPathSize];
  if (!ComposeInstallPath(path, folder, name)) return nullptr;
  return platform::ModuleLoad(path);
}

template <typename Function>
bool FindExport(platform::ModuleHandle module, const char* name, Function* function) {
  *function = reinterpret_cast<Function>(platform::ModuleSymbol(module, name));
  return *function != nullptr;
}

}  // namespace

bool BindInstallAide(const char* folder, InstallAide* aide) {
  *aide = InstallAide{};
  aide->module = LoadFromFolder(folder, kInstallAideLibrary);
  if (aide->module == nullptr) return false;
  // The && chain stops at the first missing export, leaving the later pointers null.
  const bool found = FindExport(aide->module, "PltGetPath", &aide->getPath) &&
                     FindExport(aide->module, "PltGetUserCount", &aide->getUserCount) &&
                     FindExport(aide->module, "PltGetUser", &aide->getUser) &&
                     FindExport(aide->module, "PltInstallFile", &aide->installFile);
  // Releasing unloads the module and resets every field, so a failed bind leaves the caller with
  // an empty InstallAide.
  if (!found) ReleaseInstallAide(aide);
  return found;
}

void ReleaseInstallAide(InstallAide* aide) {
  if (aide->module != nullptr) platform::ModuleUnload(aide->module);
  *aide = InstallAide{};
}

platform::ModuleHandle CheckConduitManager(const char* folder) {
  platform::ModuleHandle module = LoadFromFolder(folder, kConduitManagerLibrary);
  // A library that loads but lacks the export is unloaded, so a null result always means nothing
  // is held.
  if (module != nullptr && platform::ModuleSymbol(module, "CmInstallConduit") == nullptr) {
    platform::ModuleUnload(module);
    module = nullptr;
  }
  return module;
}
