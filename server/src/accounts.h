// Accounts of the service: the accounts table of the store (storage.h),
// which is kept readable by its owner only.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace cvserver {

class Accounts {
 public:
  explicit Accounts(std::string dataDir) : dataDir_(std::move(dataDir)) {}
  bool Load(std::string& error);
  bool Save(std::string& error) const;
  // Adds or changes an account.
  void Set(const std::string& name, const std::string& password) { passwords_[name] = password; }
  bool Check(const std::string& name, const std::string& password) const;
  bool Exists(const std::string& name) const { return passwords_.count(name) != 0; }
  void Remove(const std::string& name) { passwords_.erase(name); }
  std::vector<std::string> Names() const;

 private:
  std::string dataDir_;
  std::map<std::string, std::string> passwords_;
};

// User names become folder names: letters, digits, "._-" and blanks, at most
// 64 characters, not starting with ".".
bool ValidUserName(const std::string& name);

}  // namespace cvserver
