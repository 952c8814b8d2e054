// What every verb of the `palm` command gets: the Palm Desktop folder, whether
// questions are answered yes without asking, how much to say, and the verb's
// own arguments.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace palm {

struct Cli {
  std::string desktop;  // ends in '/'
  bool assumeYes = false;
  bool quiet = false;    // -q
  bool verbose = false;  // -v
  std::vector<std::string> args;  // after the verb
};

// Exit codes of the command.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitBusy = 3;  // another HotSync of the same user is running

// Removes "--name VALUE" from args and gives VALUE. False when absent; a
// missing value sets `missing`.
bool TakeOption(std::vector<std::string>& args, const std::string& name, std::string& value, bool& missing);
// Removes every NAME from args; true when there was one.
bool TakeFlag(std::vector<std::string>& args, const std::string& name);
// "--name CCCC": a four-character code. False when absent; a missing or
// malformed value sets `bad`.
bool TakeFourCCOption(std::vector<std::string>& args, const std::string& name, uint32_t& code, bool& bad);
// Asks a yes/no question on the terminal. Unattended (stdin not a terminal,
// or --yes given) the answer is yes, so scripts never hang on a prompt.
bool Confirm(const Cli& cli, const std::string& question);
// Reports a usage error for the verb and returns kExitUsage.
int UsageError(const std::string& verb, const std::string& problem);
// Reports on stderr why the verb failed and returns kExitFailed.
int Failure(const std::string& verb, const std::string& problem);

// The verbs.
int VerbInit(Cli& cli);
int VerbUser(Cli& cli);
int VerbConduit(Cli& cli);
int VerbDb(Cli& cli);
int VerbHotSync(Cli& cli);
int VerbHelp(Cli& cli);
int PrintVersion();

}  // namespace palm
