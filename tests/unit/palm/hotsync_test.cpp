// The `palm` program: setting a world up and running HotSyncs with a test
// conduit library that records its calls.
#include <gtest/gtest.h>

#include <algorithm>

#include "palm/handheld/handheld.h"
#include "palm/handheld/pdb_file.h"
#include "palm_command.h"
#include "platform/files.h"
#include "test_support.h"

namespace {

using palm_test::Quote;

TEST_F(PalmCommand, HotSyncInstallsQueuedFilesAndRunsConduitsInPriorityOrder) {
  Register("CVtB", PALM_TEST_CONDUIT, 5);
  Register("CVtA", PALM_TEST_CONDUIT, 1);
  // Queue serializes the sample database into the user's Install folder, where the HotSync picks
  // up files to install; the file name differs from the database name, and the report names both.
  Queue(palm_test::SampleRecordDatabase("Queued"), "queued-file.pdb");

  ASSERT_EQ(Palm("hotsync 'Ann Lee'"), 0) << output;
  EXPECT_NE(output.find("queued-file.pdb: installed as \"Queued\""), std::string::npos) << output;
  EXPECT_NE(output.find("test conduit working in " + User() + "DirCVtA/"), std::string::npos) << output;
  EXPECT_NE(output.find("HotSync completed: 1 installed, 0 not installed, 2 conduits run, 0 failed"),
            std::string::npos)
      << output;
  EXPECT_FALSE(platform::FileExists(User() + "Install/queued-file.pdb")) << "an installed file leaves the queue";
  // The test conduit appends one line per call; the folder and file come from the --folder
  // Dir<creator> and --file <creator>.dat options that Register passes.
  EXPECT_EQ(palm_test::ReadFile(User() + "calls.log"),
            "creator=43567441 type=0 user=Ann Lee folder=" + User() + "DirCVtA/ file=CVtA.dat\n" +
                "creator=43567442 type=0 user=Ann Lee folder=" + User() + "DirCVtB/ file=CVtB.dat\n");

  // The conduits wrote through the Sync Manager the program attached.
  palm::Handheld handheld(User() + "Handheld/");
  // TestConduitLog is the database the test conduit writes into; loading it from the Handheld
  // folder after the run shows that its writes reached the file.
  palm::PalmDatabase log;
  std::string error;
  ASSERT_EQ(handheld.Load("TestConduitLog", log, error), palm::HandheldError::None) << error;
  // One record per conduit run, the first holding CVtA's folder because it ran first.
  ASSERT_EQ(log.records.size(), 2u);
  EXPECT_EQ(log.records[0].data, User() + "DirCVtA/");
  // The program's own dump of the same database must agree; the expected line fixes the format of
  // a record's header line in the dump.
  ASSERT_EQ(Palm("db dump 'Ann Lee' TestConduitLog"), 0) << output;
  EXPECT_NE(output.find("record 1  id 0x000002 (2)  attributes -  category 0"), std::string::npos) << output;
}

TEST_F(PalmCommand, HotSyncReportsFailures) {
  // Three failures in one run: the 7 in DirCVtA/result comes back as the conduit's OpenConduit
  // result, CVtB names a library that does not exist, and broken.prc is not a valid database.
  Register("CVtA", PALM_TEST_CONDUIT, 1);
  Register("CVtB", desktop.path() + "Missing.dll", 2);
  ASSERT_TRUE(platform::MakeFolder(User() + "DirCVtA"));
  palm_test::WriteFile(User() + "DirCVtA/result", "7");
  palm_test::WriteFile(User() + "Install/broken.prc", "not a database");

  // Status 1 means something inside the HotSync failed; each failure is reported and the run still
  // reaches its summary.
  EXPECT_EQ(Palm("hotsync 'Ann Lee'"), 1) << output;
  EXPECT_NE(output.find("broken.prc: not installed: "), std::string::npos) << output;
  EXPECT_NE(output.find("FAILED: OpenConduit returned 7"), std::string::npos) << output;
  EXPECT_NE(output.find("FAILED: conduit library not found: " + desktop.path() + "Missing.dll"), std::string::npos)
      << output;
  EXPECT_NE(output.find("completed with errors"), std::string::npos) << output;
  EXPECT_TRUE(platform::FileExists(User() + "Install/broken.prc")) << "a failed file stays queued";
}

// The conduits' changes reach the files when the HotSync lets the handheld
// go; a database that cannot be written then makes the HotSync fail and
// keeps its file as it was.
TEST_F(PalmCommand, HotSyncReportsADatabaseItCannotWriteBack) {
  // Saving TestConduitLog first makes the file exist, so its bytes can be captured in `before` and
  // compared after the failed write-back.
  Register("CVtA", PALM_TEST_CONDUIT, 1);
  palm::PalmDatabase log = palm_test::SampleRecordDatabase("TestConduitLog");
  std::string error;
  ASSERT_EQ(palm::Handheld(User() + "Handheld/").Save(log, error), palm::HandheldError::None) << error;
  const std::string path = User() + "Handheld/TestConduitLog.pdb";
  const std::string before = palm_test::ReadFile(path);
  // The temporary copy the write goes through cannot be made.
  ASSERT_TRUE(platform::MakeFolder(path + ".part"));

  // The conduit's own OK and the write-back failure both appear, so the failure is pinned on
  // writing the databases, and the file keeps its earlier bytes exactly.
  EXPECT_EQ(Palm("hotsync 'Ann Lee'"), 1) << output;
  EXPECT_NE(output.find("DirCVtA/\n    OK ("), std::string::npos) << "the conduit itself succeeded: " << output;
  EXPECT_NE(output.find("Writing the handheld's databases FAILED"), std::string::npos) << output;
  EXPECT_NE(output.find("completed with errors"), std::string::npos) << output;
  EXPECT_EQ(palm_test::ReadFile(path), before);
}

// Each row gives arguments, expected exit status and a piece of the message: 1 for something
// missing or refused at run time, 2 for a malformed command line; in the --desktop row, a second
// --desktop follows the fixture's own, and the expected message shows the later one is used.
TEST_F(PalmCommand, ClearMessagesForWhatIsMissing) {
  const struct {
    std::string arguments;
    int status;
    std::string message;
  } cases[] = {
      {"hotsync Nobody", 1, "no HotSync user \"Nobody\""},
      {"db list Nobody", 1, "no HotSync user \"Nobody\""},
      {"db dump 'Ann Lee' Absent", 1, "no database named \"Absent\""},
      {"--desktop " + desktop.path() + "none hotsync 'Ann Lee'", 1, "no Palm Desktop folder at"},
      {"user add 'Ann Lee'", 1, "already exists"},
      {"user add ../escape", 1, "cannot be a user name"},
      {"conduit add TooLong x.dll", 2, "exactly four characters"},
      {"frobnicate", 2, "unknown verb"},
      {"hotsync", 2, "palm help hotsync"},
  };
  for (const auto& c : cases) {
    // Each failure message names the arguments, so the failing row can be found.
    EXPECT_EQ(Palm(c.arguments), c.status) << c.arguments << "\n" << output;
    EXPECT_NE(output.find(c.message), std::string::npos) << c.arguments << "\n" << output;
  }
}

TEST_F(PalmCommand, DatabaseVerbsRoundTripFiles) {
  palm_test::TempFolder files;
  std::string bytes, error;
  ASSERT_TRUE(palm::SerializeDatabase(palm_test::SampleResourceDatabase("App"), bytes, error));
  palm_test::WriteFile(files.path() + "app.prc", bytes);
  // Unattended (stdin is not a terminal): replacing asks nothing.
  ASSERT_EQ(Palm("db import 'Ann Lee' " + Quote(files.path() + "app.prc")), 0) << output;
  // Importing the same file again replaces the first copy, leaving a single App database, as the
  // listings below show.
  ASSERT_EQ(Palm("db import 'Ann Lee' " + Quote(files.path() + "app.prc")), 0) << output;
  ASSERT_EQ(Palm("db list 'Ann Lee' --type appl"), 0) << output;
  EXPECT_NE(output.find("App  prc  creator CVt1  type appl  2 resources"), std::string::npos) << output;
  // --type filters by the database's four-character type, so the appl database is absent from a
  // data listing.
  ASSERT_EQ(Palm("db list 'Ann Lee' --type data"), 0) << output;
  EXPECT_EQ(output, "");
  ASSERT_EQ(Palm("db export 'Ann Lee' App " + Quote(files.path() + "out.prc")), 0) << output;
  // Export writes exactly the bytes that were imported, so the database survives import and export
  // byte for byte.
  EXPECT_EQ(palm_test::ReadFile(files.path() + "out.prc"), bytes);
  ASSERT_EQ(Palm("db dump 'Ann Lee' App"), 0) << output;
  EXPECT_NE(output.find("resource 1  type code  id 1  2 bytes\n    0000  4e 75"), std::string::npos) << output;
  ASSERT_EQ(Palm("db remove 'Ann Lee' App"), 0) << output;
  ASSERT_EQ(Palm("db list 'Ann Lee'"), 0) << output;
  // After remove the listing is empty, so nothing else was left for the user.
  EXPECT_EQ(output, "");
}

TEST_F(PalmCommand, HelpDocumentsEveryVerb) {
  for (const char* verb : {"init", "user", "conduit", "db", "hotsync", "help"}) {
    EXPECT_EQ(Palm(std::string("help ") + verb), 0) << verb;
    EXPECT_NE(output.find(std::string("usage: palm ") + verb), std::string::npos) << output;
  }
}


TEST_F(PalmCommand, QuietHotSyncSaysOnlyTheOutcomeAndLogsEverything) {
  Register("CVtA", PALM_TEST_CONDUIT, 1);
  Register("CVtB", desktop.path() + "Missing.dll", 2);
  // PalmApart keeps stderr apart from stdout, so the test can show the summary goes to stdout and
  // the failure detail to stderr.
  ASSERT_EQ(PalmApart("-q hotsync 'Ann Lee'"), 1) << output << errors;
  // find returning 0 means the summary begins stdout, and a newline count of 1 shows it is the
  // only line.
  EXPECT_EQ(output.find("HotSync completed with errors: 0 installed, 0 not installed, 2 conduits run, 1 failed, in "),
            0u)
      << output;
  EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
  EXPECT_NE(errors.find("palm hotsync: CVtB " + desktop.path() + "Missing.dll FAILED: conduit library not found"),
            std::string::npos)
      << errors;
  // HotSync.log still gets the whole run, including the conduit's own words that quiet mode kept
  // off the screen; each entry follows a timestamp and two spaces.
  const std::string log = palm_test::ReadFile(User() + "HotSync.log");
  EXPECT_NE(log.find("  test conduit working in " + User() + "DirCVtA/\n"), std::string::npos) << log;
  EXPECT_NE(log.find("  HotSync completed with errors"), std::string::npos) << log;
}

}  // namespace
