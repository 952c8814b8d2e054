// The admin verbs, one file per subject; admin.cpp dispatches to them.
#pragma once

#include <string>
#include <vector>

namespace cvserver {

// Prints "corvane-server: message" on stderr; returns the failure exit code.
int Fail(const std::string& message);
// Every verb but "user add" works on an existing data folder.
bool DataFolderExists(const std::string& dir);
// Whether `user` has an account in `dir` (prints why not).
bool HasAccount(const std::string& dir, const std::string& user);

int UserVerb(const std::vector<std::string>& args);     // user add|passwd|remove|list
int QueueVerb(const std::vector<std::string>& args);    // queue DIR USER ...
int CatalogVerb(const std::vector<std::string>& args);  // catalog add|list|remove

}  // namespace cvserver
