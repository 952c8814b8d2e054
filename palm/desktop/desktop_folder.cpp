/*
 * Locates the Palm Desktop folder, creates its skeleton, and manages the users file and the paths
 * of each user's folders. The path helpers pass through WithSlash, so folder strings end in '/'
 * and names can be appended directly. AddUser ties the pieces together: it checks the name, reads
 * the current users, creates the Install and Handheld folders, writes a default device profile,
 * and only then rewrites the users file with the new name appended.
 */
#include "palm/desktop/desktop_folder.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "palm/handheld/handheld.h"
#include "platform/files.h"

namespace palm {
namespace {

constexpr const char* kMarker = "Palm.exe";
constexpr const char* kUsersFile = "users";
constexpr const char* kConduitsFile = "conduits";

std::string WithSlash(std::string path) {
  // An empty path stays empty, so appending a file name to it gives a relative path.
  if (!path.empty() && path.back() != '/') path += '/';
  return path;
}

}  // namespace

std::string DesktopFolder(const std::string& given) {
  if (!given.empty()) return WithSlash(given);
  // An empty PALM_DESKTOP counts as unset and falls through to HOME.
  if (const char* env = std::getenv("PALM_DESKTOP"); env && *env) return WithSlash(env);
  if (const char* home = std::getenv("HOME"); home && *home) return WithSlash(std::string(home) + "/.palm-desktop");
  return "";
}

bool IsDesktop(const std::string& desktop) {
  return platform::FileExists(WithSlash(desktop) + kMarker);
}

bool InitDesktop(const std::string& desktop, std::string& error) {
  const std::string dir = WithSlash(desktop);
  if (!platform::MakeFolder(dir)) {
    error = "cannot create folder " + dir;
    return false;
  }
  const char* marker = "Palm Desktop (simulated): the install aide reports this file's path.\n";
  for (const auto& [name, contents] : {std::pair{kMarker, marker}, {kUsersFile, ""}, {kConduitsFile, ""}}) {
    // Each file is written only when absent, so running init again keeps existing users and
    // conduits.
    if (!platform::FileExists(dir + name) && !platform::WriteFileAtomically(dir + name, contents)) {
      error = "cannot write " + dir + name;
      return false;
    }
  }
  return true;
}

bool IsPlainFolderName(const std::string& name) {
  // A leading '.' excludes ".", ".." and hidden names.
  if (name.empty() || name[0] == '.') return false;
  return std::none_of(name.begin(), name.end(), [](char c) {
    // The cast to unsigned char lets bytes of 0x80 and above, such as UTF-8, pass; only bytes
    // below 0x20 and 0x7F are refused.
    return c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
  });
}

bool IsValidUserName(const std::string& name) {
  return name.size() <= kMaxUserNameLength && IsPlainFolderName(name);
}

bool ReadUsers(const std::string& desktop, std::vector<std::string>& users, std::string& error) {
  users.clear();
  const std::string path = WithSlash(desktop) + kUsersFile;
  std::string text;
  if (!platform::ReadWholeFile(path, text)) {
    error = "cannot read " + path + " (is " + WithSlash(desktop) + " a Palm Desktop folder? try `palm init`)";
    return false;
  }
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Invalid lines, blank ones included, are dropped silently instead of failing the read.
    if (IsValidUserName(line)) users.push_back(line);
  }
  return true;
}

bool HasUser(const std::string& desktop, const std::string& name) {
  std::vector<std::string> users;
  std::string error;
  // A users file that cannot be read counts as having no such user, and the error is discarded.
  return ReadUsers(desktop, users, error) && std::find(users.begin(), users.end(), name) != users.end();
}

bool AddUser(const std::string& desktop, const std::string& name, std::string& error) {
  if (!IsValidUserName(name)) {
    error = "\"" + name + "\" cannot be a user name (1 to 999 characters, no '/', '\\', control characters, no leading '.')";
    return false;
  }
  std::vector<std::string> users;
  if (!ReadUsers(desktop, users, error)) return false;
  if (std::find(users.begin(), users.end(), name) != users.end()) {
    error = "user \"" + name + "\" already exists";
    return false;
  }
  const std::string handheld = HandheldFolder(desktop, name);
  if (!platform::MakeFolder(InstallFolder(desktop, name)) || !platform::MakeFolder(handheld)) {
    error = "cannot create the folders of user \"" + name + "\" in " + WithSlash(desktop);
    return false;
  }
  DeviceProfile profile;
  // The number comes from the count of existing users, so a third user gets "CORVANE-3".
  profile.deviceId = "CORVANE-" + std::to_string(users.size() + 1);
  // An existing device.ini is kept as it is.
  if (!platform::FileExists(handheld + "device.ini") && !Handheld(handheld).WriteProfile(profile)) {
    error = "cannot write " + handheld + "device.ini";
    return false;
  }
  std::string text;
  for (const std::string& user : users) text += user + "\n";
  text += name + "\n";
  // The users file is rewritten last, so an earlier failure leaves the list unchanged even though
  // the folders may already exist.
  if (!platform::WriteFileAtomically(WithSlash(desktop) + kUsersFile, text)) {
    error = "cannot write " + WithSlash(desktop) + kUsersFile;
    return false;
  }
  return true;
}

std::string UserFolder(const std::string& desktop, const std::string& user) {
  return WithSlash(desktop) + user + "/";
}
std::string InstallFolder(const std::string& desktop, const std::string& user) {
  return UserFolder(desktop, user) + "Install/";
}
std::string HandheldFolder(const std::string& desktop, const std::string& user) {
  return UserFolder(desktop, user) + "Handheld/";
}

}  // namespace palm
