// A Palm Desktop folder with the user "Ann Lee", driven through the real
// `palm` program.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "palm/handheld/pdb_file.h"
#include "test_support.h"

// Each test gets a fresh desktop folder set up by the real program with init and the fixture's
// user, so every test starts from the same state.
class PalmCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(Palm("init"), 0) << output;
    ASSERT_EQ(Palm("user add 'Ann Lee'"), 0) << output;
  }

  std::string Command(const std::string& arguments) const {
    // Arguments are pasted in as given, so callers quote names with spaces themselves.
    return std::string(PALM_PROGRAM) + " --desktop " + palm_test::Quote(desktop.path()) + " " + arguments;
  }
  // stdout and stderr together in `output`.
  int Palm(const std::string& arguments) { return palm_test::Run(Command(arguments), output); }
  // stdout in `output`, stderr in `errors`.
  int PalmApart(const std::string& arguments) {
    // stderr goes to a file in the desktop folder and is read back after the run; the redirect
    // overwrites it on each call, so errors holds only the last run's messages.
    const std::string errorFile = desktop.path() + "stderr.txt";
    const int status = palm_test::Run(Command(arguments) + " 2>" + palm_test::Quote(errorFile), output);
    errors = palm_test::ReadFile(errorFile);
    return status;
  }
  std::string User() const { return desktop.path() + "Ann Lee/"; }
  // The folder is Dir<creator> and the file <creator>.dat, which the tests use to build paths and
  // expected log lines.
  void Register(const std::string& creator, const std::string& library, int priority) {
    ASSERT_EQ(Palm("conduit add " + creator + " " + palm_test::Quote(library) + " --folder Dir" + creator +
                   " --file " + creator + ".dat --priority " + std::to_string(priority)),
              0)
        << output;
  }
  void Queue(const palm::PalmDatabase& db, const std::string& file) {
    std::string bytes, error;
    ASSERT_TRUE(palm::SerializeDatabase(db, bytes, error));
    palm_test::WriteFile(User() + "Install/" + file, bytes);
  }

  palm_test::TempFolder desktop;
  std::string output;
  std::string errors;
};
