/*
 * Thin layer over the POSIX dynamic loader: libraries open with every symbol bound at load
 * (RTLD_NOW) and kept out of the global namespace (RTLD_LOCAL), and null handles or names are
 * refused before the loader sees them.
 */
#include "platform/modules.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

namespace platform {

// The loader's own handle stands behind our opaque type.
ModuleHandle ModuleLoad(const std::string& path) {
  if (path.empty()) return nullptr;
  return static_cast<ModuleHandle>(::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL));
}

void* ModuleSymbol(ModuleHandle module, const char* name) {
  if (module == nullptr || name == nullptr) return nullptr;
  return ::dlsym(module, name);
}

std::string ModulePathOf(const void* function) {
  Dl_info info;
  if (function == nullptr || ::dladdr(function, &info) == 0 || info.dli_fname == nullptr) return {};
  char resolved[PATH_MAX];
  // If the loader's file name cannot be resolved to a full path, it is returned as the loader gave
  // it.
  if (::realpath(info.dli_fname, resolved) == nullptr) return info.dli_fname;
  return resolved;
}

int ModuleUnload(ModuleHandle module) {
  if (module == nullptr) return -1;
  return ::dlclose(module) == 0 ? 0 : -1;
}

}  // namespace platform
