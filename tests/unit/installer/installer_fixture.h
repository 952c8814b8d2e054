// A Palm Desktop folder made by the real `palm` command, a source folder
// holding the real install aide and Conduit Manager beside small stand-in
// files for what RegImport only copies, and the window system headless.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/system.h"

class InstallerTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs `palm ARGUMENTS` on the test's Palm Desktop folder.
  void Palm(const std::string& arguments) const;
  // Runs RegImport in this process with the source folder as its argument.
  void RunWithSource(const std::string& source) const;
  std::vector<platform::ui::MessageBoxRecord> Boxes() const { return platform::ui::RecordedMessageBoxes(); }

  std::string root_;
  std::string desktop_;  // ends with '/'
  std::string source_;   // ends with '/'
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& contents);
// What the fixture puts into the source folder for a file it only copies.
std::string StandInContents(const std::string& name);
