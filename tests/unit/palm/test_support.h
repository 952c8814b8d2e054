// Helpers shared by the Palm tests: scratch folders, running programs, and a
// sample database with a fact listing in the form the tool scripts print.
#pragma once
#include <string>

#include "palm/handheld/palm_database.h"

namespace palm_test {

// A fresh folder under the system's temporary folder, removed with its
// contents when the object goes. path() ends in '/'.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

std::string Quote(const std::string& text);  // for the shell
// Runs a shell command with stdin from /dev/null, stdout and stderr captured
// together; returns the exit status (-1 when it did not exit normally).
int Run(const std::string& command, std::string& output);
bool HasProgram(const std::string& name);

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& contents);

// A record database with app-info and sort-info, records with attributes and
// categories; and a resource database.
palm::PalmDatabase SampleRecordDatabase(const std::string& name);
palm::PalmDatabase SampleResourceDatabase(const std::string& name);
// The lines tools/read_pdb.pl and tools/read_pdb.js print for the database.
std::string ToolListing(const palm::PalmDatabase& db);

}  // namespace palm_test
