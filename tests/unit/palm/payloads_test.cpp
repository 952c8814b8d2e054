// The six handheld files the build generates into build/bin for the installer.
#include <gtest/gtest.h>

#include "palm/handheld/pdb_file.h"
#include "test_support.h"

namespace {

// Each file must parse, carry its file name without the four-character extension as its database
// name, be a resource database exactly when it ends in .prc, and hold at least one entry.
TEST(Payloads, SixValidDatabasesNamedAfterTheirFiles) {
  for (const std::string file : {"CorvaneHR.prc", "CVane-AdsStorage.prc", "CVReader.prc", "CVaneSync.prc",
                                 "CVane-AdsInfo.pdb", "CVane-AppsInfo.pdb"}) {
    const std::string path = std::string(CORVANE_BIN) + "/" + file;
    palm::PalmDatabase db;
    std::string error;
    ASSERT_TRUE(palm::ParseDatabase(palm_test::ReadFile(path), db, error)) << file << ": " << error;
    EXPECT_EQ(db.name, file.substr(0, file.size() - 4));
    EXPECT_EQ(db.IsResource(), file.ends_with(".prc")) << file;
    EXPECT_GT(db.EntryCount(), 0u) << file;
    // An independent reader agrees on the name.
    std::string output;
    ASSERT_EQ(palm_test::Run("perl " + palm_test::Quote(std::string(PALM_TOOLS) + "/read_pdb.pl") + " " +
                                 palm_test::Quote(path),
                             output),
              0)
        << output;
    // The Perl reader's first output line is "name" followed by the database name.
    EXPECT_EQ(output.substr(0, output.find('\n')), "name " + db.name);
  }
}

}  // namespace
