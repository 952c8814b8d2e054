// The conduit library as a module: its resources and its own folder.
#pragma once
#include <string>

// The folder holding this library, ending with a separator; empty when the
// library's path cannot be had or holds no separator.
std::string ConduitModuleFolder();
