#include "installer_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "installer/install_files.h"
#include "installer/regimport.h"

namespace fs = std::filesystem;

void InstallerTest::SetUp() {
  // Headless display plus cleared records, so message boxes are recorded rather than shown, and
  // Boxes() sees only this test's.
  platform::ui::SelectDisplay(platform::ui::DisplayKind::Headless);
  platform::ui::ClearRecords();
  char pattern[] = "/tmp/regimport-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  root_ = pattern;
  desktop_ = root_ + "/desktop/";
  source_ = root_ + "/source/";
  // Overwrite flag 1 replaces any earlier value; child palm processes inherit it.
  setenv("PALM_DESKTOP", desktop_.c_str(), 1);
  Palm("init");
  fs::create_directories(source_);
  for (const char* library : {kInstallAideLibrary, kConduitManagerLibrary}) {
    fs::copy_file(std::string(CORVANE_BIN) + "/" + library, source_ + library);
  }
  for (const char* name : kDesktopLibraries) WriteFile(source_ + name, StandInContents(name));
  for (const char* name : kHandheldFiles) WriteFile(source_ + name, StandInContents(name));
}

void InstallerTest::TearDown() { fs::remove_all(root_); }

void InstallerTest::Palm(const std::string& arguments) const {
  // Stdin from /dev/null so nothing waits for input; any non-zero exit fails the test.
  const std::string command = std::string(CORVANE_BIN) + "/palm " + arguments + " </dev/null >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

void InstallerTest::RunWithSource(const std::string& source) const {
  // argc 2 counts the program name and the source folder; argv ends with nullptr.
  const char* argv[] = {"RegImport", source.c_str(), nullptr};
  EXPECT_EQ(RunRegImport(2, argv), 0);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream contents;
  contents << in.rdbuf();
  return contents.str();
}

void WriteFile(const std::string& path, const std::string& contents) {
  std::ofstream(path, std::ios::binary) << contents;
}

std::string StandInContents(const std::string& name) { return "stand-in for " + name + "\n"; }
