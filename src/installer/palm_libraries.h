// The Palm libraries the installer binds from its source folder: the install
// aide (loaded at run time) and the Conduit Manager (checked at run time; the
// program is also linked with it).
#pragma once
#include <cstdint>

#include "platform/modules.h"

struct InstallAide {
  platform::ModuleHandle module = nullptr;
  int32_t (*getPath)(int32_t kind, char* buffer, int32_t* size) = nullptr;
  int32_t (*getUserCount)() = nullptr;
  int32_t (*getUser)(uint32_t index, char* buffer, int32_t* size) = nullptr;
  int32_t (*installFile)(const char* user, const char* path) = nullptr;
};

// Loads the install aide from the folder and finds its four exports; false
// (nothing left loaded) when the library or any export is missing.
bool BindInstallAide(const char* folder, InstallAide* aide);
void ReleaseInstallAide(InstallAide* aide);

// Loads the Conduit Manager from the folder and checks that it exports
// "CmInstallConduit"; null (nothing left loaded) when not.
platform::ModuleHandle CheckConduitManager(const char* folder);
