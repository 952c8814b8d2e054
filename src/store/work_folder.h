// The host's work folder, where every local file lives. The plug-in wires
// the source to the host's GetWorkFolder; until then, and whenever the source
// gives null, the folder is the empty text.
#pragma once
#include <string>

using WorkFolderSource = const char* (*)();

void SetWorkFolderSource(WorkFolderSource source);

// The full path of a local file: the folder text followed directly by the
// name (the folder ends with its own separator). False for a name that could
// leave the folder: empty, rooted, or with a ".." component.
bool LocalPath(const char* name, std::string& path);
