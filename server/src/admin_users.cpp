/*
 * Manages accounts from the command line. UserVerb checks the argument shape, then either lists
 * the account names or passes add, passwd and remove to ChangeUser. ChangeUser loads the accounts
 * file, edits it and saves it, and for remove it then erases the user's server data.
 */
#include "accounts.h"
#include "admin_verbs.h"
#include "user_store.h"

#include <filesystem>
#include <iostream>

namespace cvserver {

namespace {

int ListUsers(const std::string& dir) {
  Accounts accounts(dir);
  std::string error;
  if (!accounts.Load(error)) return Fail(error);
  for (const auto& name : accounts.Names()) std::cout << name << "\n";
  return 0;
}

// add creates the account (and the data folder, for the first one), passwd
// changes an existing one, remove deletes the account with its server data.
int ChangeUser(const std::string& action, const std::string& dir, const std::string& name,
               const std::string* password) {
  if (!ValidUserName(name)) return Fail("unsuitable user name \"" + name + "\"");
  if (password && password->empty()) return Fail("the password must not be empty");
  std::error_code ec;
  // Only add creates the folder; its error code is not read, because DataFolderExists reports a
  // folder that is still missing.
  if (action == "add") std::filesystem::create_directories(dir, ec);
  if (!DataFolderExists(dir)) return 1;
  Accounts accounts(dir);
  std::string error;
  if (!accounts.Load(error)) return Fail(error);
  bool existed = accounts.Exists(name);
  // add accepts an existing name and only sets its password, which is then reported as a password
  // change.
  if (action != "add" && !existed) return Fail("no account \"" + name + "\"");
  if (action == "remove") accounts.Remove(name);
  else accounts.Set(name, *password);
  if (!accounts.Save(error)) return Fail(error);
  if (action == "remove") {
    // Runs after the accounts are saved, so if it fails the account is already removed from the
    // file while its data stays.
    if (!UserStore::Erase(dir, name, error)) return Fail(error);
    std::cout << "user removed: " << name << "\n";
  } else {
    std::cout << (existed ? "password changed for " : "user added: ") << name << "\n";
  }
  return 0;
}

}  // namespace

int UserVerb(const std::vector<std::string>& a) {
  const char* usage = "usage: user add|passwd DIR NAME PASSWORD, user remove DIR NAME, user list DIR";
  if (a.empty()) return Fail(usage);
  const std::string& action = a[0];
  // A known action with the wrong argument count falls through to the plain usage message.
  if (action == "list" && a.size() == 2) return DataFolderExists(a[1]) ? ListUsers(a[1]) : 1;
  if ((action == "add" || action == "passwd") && a.size() == 4) return ChangeUser(action, a[1], a[2], &a[3]);
  if (action == "remove" && a.size() == 3) return ChangeUser(action, a[1], a[2], nullptr);
  if (action != "list" && action != "add" && action != "passwd" && action != "remove")
    return Fail("unknown action \"user " + action + "\"; " + usage);
  return Fail(usage);
}

}  // namespace cvserver
