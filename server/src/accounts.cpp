#include "accounts.h"

#include "text_files.h"

#include <sys/stat.h>

#include <cctype>

namespace cvserver {

bool ValidUserName(const std::string& name) {
  if (name.empty() || name.size() > 64 || name[0] == '.') return false;
  for (unsigned char c : name)
    if (!std::isalnum(c) && c != '.' && c != '_' && c != '-' && c != ' ') return false;
  return true;
}

bool Accounts::Load(std::string& error) {
  passwords_.clear();
  auto text = ReadWholeFile(dataDir_ + "/accounts");
  if (!text) return true;  // no accounts yet
  for (const auto& line : SplitLines(*text)) {
    auto words = SplitWords(line);
    if (words.empty() || words[0][0] == '#') continue;
    if (words.size() != 2) {
      error = "accounts: malformed line \"" + line + "\"";
      return false;
    }
    passwords_[DecodeToken(words[0])] = DecodeToken(words[1]);
  }
  return true;
}

bool Accounts::Save(std::string& error) const {
  std::string text = "# corvane-server accounts: name password\n";
  for (const auto& [name, password] : passwords_)
    text += EncodeToken(name) + " " + EncodeToken(password) + "\n";
  std::string path = dataDir_ + "/accounts";
  if (!WriteFileAtomic(path, text)) {
    error = "cannot write " + path;
    return false;
  }
  chmod(path.c_str(), 0600);
  return true;
}

bool Accounts::Check(const std::string& name, const std::string& password) const {
  auto it = passwords_.find(name);
  return it != passwords_.end() && it->second == password;
}

}  // namespace cvserver

namespace cvserver {

std::vector<std::string> Accounts::Names() const {
  std::vector<std::string> names;
  for (const auto& entry : passwords_) names.push_back(entry.first);
  return names;
}

}  // namespace cvserver
