/*
 * Runs the installation. It checks that every source path fits, binds the install aide and checks
 * the Conduit Manager, then finds the Palm Desktop folder, copies the desktop libraries there and
 * shows the import dialog. Each failure shows a message and stops before the later steps, and the
 * loaded libraries are released before returning.
 */
#include "installer/regimport.h"

#include <cstring>
#include <string>

#include "installer/import_dialog.h"
#include "installer/install_files.h"
#include "installer/install_paths.h"
#include "installer/palm_libraries.h"
#include "platform/files.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/system.h"
#include "resources/regimport_resources.h"

namespace {

constexpr int32_t kPalmProgramPath = 2;  // the install aide's path of Palm.exe

void ShowError(const std::string& text) {
  platform::ui::MessageBox(platform::ui::GetActiveWindow(), text, "", platform::ui::MB_OK);
}

// True when folder + name fits the path buffers for every name given.
template <typename Names>
bool EveryPathFits(const char* folder, const Names& names) {
  char path[kInstallPathSize];
  for (const char* name : names) {
    if (!ComposeInstallPath(path, folder, name)) return false;
  }
  return true;
}

bool SourcePathsFit(const char* folder) {
  const char* const libraries[] = {kInstallAideLibrary, kConduitManagerLibrary};
  return EveryPathFits(folder, libraries) && EveryPathFits(folder, kDesktopLibraries) &&
         EveryPathFits(folder, kHandheldFiles);
}

// Asks the install aide for Palm.exe's path and keeps its folder.
bool FindPalmDesktopFolder(const InstallAide& aide, char* folder) {
  int32_t size = kInstallPathSize;
  // size holds the buffer's capacity on entry; a result of zero or less counts as no path.
  if (aide.getPath(kPalmProgramPath, folder, &size) <= 0) return false;
  folder[kInstallPathSize - 1] = '\0';  // whatever the library did with the buffer
  // This turns the path of Palm.exe into its folder, which ends with the separator that the
  // composed paths rely on.
  CutAfterLastSeparator(folder);
  return true;
}

// Copies the desktop libraries, overwriting; stops at the first failure.
bool CopyDesktopLibraries(const char* source, const char* destination) {
  for (const char* library : kDesktopLibraries) {
    char from[kInstallPathSize];
    char to[kInstallPathSize];
    // The results are not checked here because SourcePathsFit and the check in Install have
    // already proved that every one of these paths fits.
    ComposeInstallPath(from, source, library);
    ComposeInstallPath(to, destination, library);
    if (!platform::FileCopy(from, to)) {
      ShowError(std::string("Could not copy ") + from);
      return false;
    }
  }
  return true;
}

// Everything after the libraries are bound.
void Install(const char* source, const InstallAide& aide) {
  char palmFolder[kInstallPathSize] = {};
  if (!FindPalmDesktopFolder(aide, palmFolder)) {
    ShowError("Could not locate your Palm Desktop installation folder.Quit...");
    return;
  }
  // The copy targets are composed from palmFolder, so they are checked here, before any file is
  // copied.
  if (!EveryPathFits(palmFolder, kDesktopLibraries)) {
    ShowError("The Palm Desktop installation folder path is too long.Quit...");
    return;
  }
  if (!CopyDesktopLibraries(source, palmFolder)) return;
  const ImportContext context{source, &aide};
  ShowImportDialog(&context);
}

}  // namespace

int RunRegImport(int argc, const char* const* argv) {
  // The resources stay registered for the whole run, covering the import dialog that Install
  // shows.
  const platform::ui::ResourceRegistration resources(RegImportResources());
  if (argc != 2 || argv[1][0] == '\0') {
    ShowError("wrong parameters.Quit...");
    return 0;
  }
  char source[kInstallPathSize];
  // Composing with an empty name copies argv[1] and checks that it fits. SourcePathsFit then
  // proves that every later source path fits too.
  if (!ComposeInstallPath(source, argv[1], "") || !SourcePathsFit(source)) {
    ShowError("The source folder path is too long.Quit...");
    return 0;
  }
  InstallAide aide;
  if (!BindInstallAide(source, &aide)) {
    ShowError("Could not load Instaide.dll.Quit...");
    return 0;
  }
  // The Conduit Manager stays loaded while Install runs and is unloaded only after the dialog
  // closes.
  platform::ModuleHandle conduitManager = CheckConduitManager(source);
  if (conduitManager == nullptr) {
    ShowError("Could not load CondMgr.dll.Quit...");
  } else {
    Install(source, aide);
    platform::ModuleUnload(conduitManager);
  }
  // The install aide is released on both branches, including when the Conduit Manager check
  // failed.
  ReleaseInstallAide(&aide);
  return 0;
}
