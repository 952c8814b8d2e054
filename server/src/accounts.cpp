/*
 * Holds account names and passwords in an in-memory map that Load fills from the store's accounts
 * table and Save writes back whole. Set and Remove change only the map until Save is called. Check
 * and Exists read the map, never the store.
 */
#include "accounts.h"

#include "storage.h"

#include <sys/stat.h>

#include <cctype>

namespace cvserver {

bool ValidUserName(const std::string& name) {
  // Example: "John Doe" passes, while ".hidden", "a/b" and an empty name fail; 64 characters is
  // the longest accepted.
  if (name.empty() || name.size() > 64 || name[0] == '.') return false;
  for (unsigned char c : name)
    if (!std::isalnum(c) && c != '.' && c != '_' && c != '-' && c != ' ') return false;
  return true;
}

bool Accounts::Load(std::string& error) {
  // The map is cleared first, so a failed Load drops the accounts held before; rows read before a
  // step error stay in the map.
  passwords_.clear();
  Storage storage;
  if (!storage.Open(dataDir_, error)) return false;
  Statement select(storage, "SELECT name, password FROM accounts");
  int rc;
  while ((rc = select.Step()) == SQLITE_ROW) passwords_[select.Text(0)] = select.Text(1);
  if (rc != SQLITE_DONE) error = "cannot read the accounts";
  return rc == SQLITE_DONE;
}

bool Accounts::Save(std::string& error) const {
  Storage storage;
  if (!storage.Open(dataDir_, error)) return false;
  Transaction transaction(storage);
  Statement clear(storage, "DELETE FROM accounts");
  Statement insert(storage, "INSERT INTO accounts(name, password) VALUES(?, ?)");
  // The table is deleted and refilled inside one transaction, so accounts removed from the map
  // disappear from the store. Commit is reached only when every statement succeeded, and the &&
  // chain stops at the first failure.
  bool ok = transaction.began() && clear.Run();
  for (const auto& [name, password] : passwords_)
    ok = ok && insert.Bind(1, name).Bind(2, password).Run();
  if (!ok) error = "cannot write the accounts";
  if (ok && !transaction.Commit(error)) return false;
  // The store holds passwords: readable by the service's owner only.
  chmod(Storage::FilePath(dataDir_).c_str(), 0600);
  return ok;
}

bool Accounts::Check(const std::string& name, const std::string& password) const {
  auto it = passwords_.find(name);
  // Passwords are compared as exact byte strings, so case matters.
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
