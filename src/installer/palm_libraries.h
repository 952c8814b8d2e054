// The Palm libraries the installer binds from its source folder: the install
// aide (loaded at run time) and the Conduit Manager (checked at run time; the
// program is also linked with it).
#pragma once
#include <cstdint>

#include "palm/instaide/instaide.h"
#include "platform/modules.h"

// The install aide's exports, found by name in the library loaded at run time.
struct InstallAide {
  platform::ModuleHandle module = nullptr;
  decltype(&PltGetPath) getPath = nullptr;
  decltype(&PltGetUserCount) getUserCount = nullptr;
  decltype(&PltGetUser) getUser = nullptr;
  decltype(&PltInstallFile) installFile = nullptr;
};

// Loads the install aide from the folder and finds its four exports; false
// (nothing left loaded) when the library or any export is missing.
bool BindInstallAide(const char* folder, InstallAide* aide);
void ReleaseInstallAide(InstallAide* aide);

// Loads the Conduit Manager from the folder and checks that it exports
// "CmInstallConduit"; null (nothing left loaded) when not.
platform::ModuleHandle CheckConduitManager(const char* folder);
