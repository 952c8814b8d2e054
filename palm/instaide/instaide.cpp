// Install aide over the Palm Desktop folder.
#include "palm/instaide/instaide.h"

#include <cstring>
#include <string>
#include <vector>

#include "palm/desktop/desktop_folder.h"
#include "platform/code_page.h"
#include "platform/files.h"

namespace {

// Copies text into a caller's buffer of *size bytes; false when it does not fit.
bool Hand(const std::string& text, char* buffer, int32_t* size) {
  if (!buffer || !size || *size <= 0 || text.size() >= static_cast<size_t>(*size)) return false;
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  *size = static_cast<int32_t>(text.size());
  return true;
}

// Callers of the install aide work in the system's single-byte code page,
// while the users file holds UTF-8: a name is handed out in the code page
// when the code page can hold it, and as it is stored otherwise.
std::string HandedName(const std::string& stored) {
  const std::string converted = platform::Utf8ToCodePage(stored);
  return platform::CodePageToUtf8(converted) == stored ? converted : stored;
}

// The stored name for a name a caller hands back.
std::string StoredName(const std::string& desktop, const std::string& given) {
  const std::string converted = platform::CodePageToUtf8(given);
  return !palm::HasUser(desktop, given) && palm::HasUser(desktop, converted) ? converted : given;
}

std::string BaseName(const std::string& path) {
  const size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

}  // namespace

extern "C" {

int32_t PltGetPath(int32_t kind, char* buffer, int32_t* size) {
  const std::string desktop = palm::DesktopFolder();
  if (desktop.empty() || !palm::IsDesktop(desktop)) return 0;
  std::string path;
  if (kind == PLT_PATH_DESKTOP_FOLDER) {
    path = desktop;
  } else if (kind == PLT_PATH_DESKTOP_PROGRAM) {
    path = desktop + "Palm.exe";
  } else {
    return 0;
  }
  return Hand(path, buffer, size) ? static_cast<int32_t>(path.size()) : -1;
}

int32_t PltGetUserCount(void) {
  std::vector<std::string> users;
  std::string error;
  if (!palm::ReadUsers(palm::DesktopFolder(), users, error)) return -1;
  return static_cast<int32_t>(users.size());
}

int32_t PltGetUser(uint32_t index, char* buffer, int32_t* size) {
  std::vector<std::string> users;
  std::string error;
  if (!palm::ReadUsers(palm::DesktopFolder(), users, error) || index >= users.size()) return -1;
  return Hand(HandedName(users[index]), buffer, size) ? 0 : -1;
}

int32_t PltInstallFile(const char* user, const char* path) {
  const std::string desktop = palm::DesktopFolder();
  if (!user || !path) return -1;
  const std::string stored = StoredName(desktop, user);
  if (!palm::HasUser(desktop, stored)) return -1;
  const std::string name = BaseName(path);
  const std::string queue = palm::InstallFolder(desktop, stored);
  if (name.empty() || !platform::MakeFolder(queue) || !platform::FileCopy(path, queue + name)) return -2;
  return 0;
}

}  // extern "C"
