// Loading shared libraries (the system's ".dll" modules) by path, finding
// their exported functions, and finding which module holds a function.
#pragma once
#include <string>

namespace platform {

struct ModuleRecord;
using ModuleHandle = ModuleRecord*;  // null: no module

ModuleHandle ModuleLoad(const std::string& path);  // null when it cannot be loaded
// Address of an exported symbol; null when the module has none of that name.
void* ModuleSymbol(ModuleHandle module, const char* name);
// Full path of the module that contains the given function; empty if unknown.
std::string ModulePathOf(const void* function);
// Unloads; 0, or -1 for a handle that is not a loaded module.
int ModuleUnload(ModuleHandle module);

}  // namespace platform
