// Administration verbs of corvane-server: accounts, queued server-side
// changes, the catalogue and a readable dump of a user's data.
#pragma once

#include <string>
#include <vector>

namespace cvserver {

// Runs "user", "queue", "catalog" or "dump" with its arguments; prints
// results to stdout and errors to stderr; returns the exit code.
int RunAdminVerb(const std::string& verb, const std::vector<std::string>& args);

// Text of --help for the admin verbs.
const char* AdminUsage();

}  // namespace cvserver
