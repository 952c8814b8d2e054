// The Palm Desktop folder: where it is, its users, and the layout of each
// user's folder.
//
//   DIR/Palm.exe           marker; the install aide reports its full path
//   DIR/users              HotSync users, one name per line
//   DIR/conduits           conduit registry (see conduit_registry.h)
//   DIR/<user>/Install/    files queued for the next HotSync
//   DIR/<user>/Handheld/   the user's handheld
#pragma once
#include <string>
#include <vector>

namespace palm {

constexpr size_t kMaxUserNameLength = 999;  // the install aide hands names out in 1,000 bytes

// The folder given, else $PALM_DESKTOP, else ~/.palm-desktop; always ending
// in '/'. Empty when none can be worked out (no HOME).
std::string DesktopFolder(const std::string& given = "");

// Creates the folder with its marker, users and conduits files; existing
// contents are kept. False with the reason on failure.
bool InitDesktop(const std::string& desktop, std::string& error);
// True when the folder holds the marker that `palm init` writes.
bool IsDesktop(const std::string& desktop);

// A name that can be one folder inside another and one line of a file:
// not empty, no '/', '\\' or control characters, not starting with '.'.
bool IsPlainFolderName(const std::string& name);
// A plain folder name of at most 999 bytes.
bool IsValidUserName(const std::string& name);
bool ReadUsers(const std::string& desktop, std::vector<std::string>& users, std::string& error);
bool HasUser(const std::string& desktop, const std::string& name);
// Adds the user with an Install/ folder and a handheld with a default
// device profile. Adding an existing user is an error.
bool AddUser(const std::string& desktop, const std::string& name, std::string& error);

std::string UserFolder(const std::string& desktop, const std::string& user);      // ends in '/'
std::string InstallFolder(const std::string& desktop, const std::string& user);   // ends in '/'
std::string HandheldFolder(const std::string& desktop, const std::string& user);  // ends in '/'

}  // namespace palm
