/*
 * Command-line helpers shared by the `palm` verbs: taking named options and flags out of a verb's
 * argument list, asking yes/no questions, and reporting errors with the command's exit codes. Each
 * Take function removes what it matches from args. Once a verb has taken its options, what remains
 * is its positional arguments, which it can then count and index.
 */
#include "palm/hotsync/cli.h"

#include <unistd.h>

#include <iostream>

#include "palm/handheld/four_cc.h"

namespace palm {

// Only the first occurrence of name is taken, so a repeated option leaves the later copy in args.
// When name is the last argument it is still removed, so it is not mistaken for a positional
// argument.
bool TakeOption(std::vector<std::string>& args, const std::string& name, std::string& value, bool& missing) {
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] != name) continue;
    if (i + 1 == args.size()) {
      missing = true;
      args.erase(args.begin() + static_cast<long>(i));
      return false;
    }
    value = args[i + 1];
    args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i) + 2);
    return true;
  }
  return false;
}

bool TakeFlag(std::vector<std::string>& args, const std::string& name) {
  return std::erase(args, name) > 0;
}

// bad is only ever set, never cleared, so one flag can collect the outcome of several options. A
// present but malformed code still returns true.
bool TakeFourCCOption(std::vector<std::string>& args, const std::string& name, uint32_t& code, bool& bad) {
  std::string text;
  bool missing = false;
  if (!TakeOption(args, name, text, missing)) {
    bad = bad || missing;
    return false;
  }
  bad = bad || !ParseFourCC(text, code);
  return true;
}

bool Confirm(const Cli& cli, const std::string& question) {
  if (cli.assumeYes || !isatty(STDIN_FILENO)) return true;
  std::cout << question << " [y/N] " << std::flush;
  std::string answer;
  // End of input counts as no, just as any answer other than y, Y or yes does.
  if (!std::getline(std::cin, answer)) return false;
  return answer == "y" || answer == "Y" || answer == "yes";
}

int UsageError(const std::string& verb, const std::string& problem) {
  std::cerr << "palm " << verb << ": " << problem << "\n(see `palm help " << verb << "`)\n";
  return kExitUsage;
}

int Failure(const std::string& verb, const std::string& problem) {
  std::cerr << "palm " << verb << ": " << problem << "\n";
  return kExitFailed;
}

}  // namespace palm
