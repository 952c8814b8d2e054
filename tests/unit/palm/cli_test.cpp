// The `palm` command line: help and version, exit codes, errors on stderr
// that name their cause, and the memo verbs a user edits a handheld with.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "palm/handheld/handheld.h"
#include "palm_command.h"

namespace {

using palm_test::Quote;

// Every form must exit 0, print its word on stdout and leave stderr empty. The last row shows that
// --version wins even after a verb and its arguments.
TEST_F(PalmCommand, HelpAndVersionOnEveryForm) {
  const struct {
    std::string arguments;
    std::string word;
  } cases[] = {
      {"--help", "exit codes:"},       {"-h", "usage: palm [--desktop DIR]"},
      {"", "verbs:"},                  {"help", "3  another HotSync"},
      {"db --help", "palm db new USER NAME"}, {"hotsync -h", "HotSync.log"},
      {"help user", "usage: palm user add"},  {"--version", "palm 1.0"},
      {"db dump x y --version", "palm 1.0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PalmApart(c.arguments), 0) << c.arguments << "\n" << errors;
    EXPECT_NE(output.find(c.word), std::string::npos) << c.arguments << "\n" << output;
    EXPECT_EQ(errors, "") << c.arguments;
  }
  // Help needs no Palm Desktop folder at all.
  EXPECT_EQ(palm_test::Run("env -u PALM_DESKTOP HOME= " + std::string(PALM_PROGRAM) + " --help", output), 0)
      << output;
}

// Usage mistakes such as an unknown verb, a wrong argument count or a bad name or ID exit 2.
// Failures against real data, such as a missing user, database, file or record, exit 1. Each
// message goes to stderr only.
TEST_F(PalmCommand, ErrorsGoToStderrWithTheirCauseAndCode) {
  palm_test::TempFolder files;
  palm_test::WriteFile(files.path() + "unreadable.pdb", "x");
  // Mode 0 makes the file unreadable to any user except root; it is checked at the end.
  chmod((files.path() + "unreadable.pdb").c_str(), 0);
  palm_test::WriteFile(files.path() + "garbage.pdb", "not a database");
  // Memos must exist for the "already exists" and missing-record cases to be reached.
  ASSERT_EQ(Palm("db new 'Ann Lee' Memos"), 0) << output;
  const struct {
    std::string arguments;
    int status;
    std::string word;
  } cases[] = {
      {"frobnicate", 2, "unknown verb \"frobnicate\""},
      {"help frobnicate", 2, "no verb \"frobnicate\""},
      {"hotsync", 2, "takes exactly one USER"},
      {"hotsync Nobody", 1, "no HotSync user \"Nobody\""},
      {"db", 2, "expected an action"},
      {"db frob 'Ann Lee'", 2, "unknown action \"frob\""},
      {"db dump Nobody Memos", 1, "no HotSync user \"Nobody\""},
      {"db dump 'Ann Lee' Absent", 1, "no database named \"Absent\""},
      {"db import 'Ann Lee' " + Quote(files.path() + "missing.pdb"), 1, "No such file or directory"},
      {"db import 'Ann Lee' " + Quote(files.path() + "garbage.pdb"), 1, "garbage.pdb: "},
      {"db export 'Ann Lee' Memos /nonexistent/dir/out.pdb", 1, "cannot be written: No such file"},
      {"db new 'Ann Lee' Memos", 1, "already exists"},
      {"db new 'Ann Lee' " + std::string(32, 'n'), 2, "1 to 31 characters"},
      {"db new 'Ann Lee' Other --creator toolong", 2, "new takes USER NAME"},
      {"db add 'Ann Lee' Memos", 2, "add takes USER NAME TEXT"},
      {"db add 'Ann Lee' Absent hello", 1, "no database named \"Absent\""},
      {"db set 'Ann Lee' Memos 0 text", 2, "set takes USER NAME ID TEXT"},
      {"db set 'Ann Lee' Memos 12x text", 2, "set takes USER NAME ID TEXT"},
      {"db set 'Ann Lee' Memos 0x99 text", 1, "has no record 0x99"},
      {"db delete 'Ann Lee' Memos 7", 1, "has no record 7"},
      {"db delete 'Ann Lee' Memos", 2, "delete takes USER NAME ID"},
      {"--desktop " + Quote(desktop.path() + "none") + " db list x", 1, "create one with `palm init`"},
      {"--desktop", 2, "--desktop needs a folder"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PalmApart(c.arguments), c.status) << c.arguments << "\n" << output << errors;
    EXPECT_NE(errors.find(c.word), std::string::npos) << c.arguments << "\n" << errors;
    EXPECT_EQ(output, "") << c.arguments;
  }
  // Root bypasses file permissions, so the unreadable-file check runs only for other users.
  if (geteuid() != 0) {  // root reads every file
    EXPECT_EQ(PalmApart("db import 'Ann Lee' " + Quote(files.path() + "unreadable.pdb")), 1);
    EXPECT_NE(errors.find("cannot be read: Permission denied"), std::string::npos) << errors;
  }
}

TEST_F(PalmCommand, MemoVerbsEditRecordsAUserCanRead) {
  ASSERT_EQ(Palm("db new 'Ann Lee' Memos"), 0) << output;
  ASSERT_EQ(Palm("db add 'Ann Lee' Memos Buy milk"), 0) << output;
  EXPECT_EQ(output, "added record 1 to \"Memos\"\n");
  // Text outside ASCII, given as UTF-8, must come back in the dump unchanged.
  ASSERT_EQ(Palm("db add 'Ann Lee' Memos 'Call J\u00fcrgen \u2013 5 \u20ac'"), 0) << output;
  // A -q before "--" still quiets the command, and "--" makes "-v and -q" the memo's text rather
  // than options.
  ASSERT_EQ(Palm("-q db add 'Ann Lee' Memos -- -v and -q"), 0) << output;
  EXPECT_EQ(output, "") << "-q before \"--\" counts";
  ASSERT_EQ(Palm("db dump 'Ann Lee' Memos"), 0) << output;
  EXPECT_NE(output.find("  text\n    -v and -q\n"), std::string::npos) << output;
  // The record ID may be given in hex; 0x1 is the first memo added.
  ASSERT_EQ(Palm("db set 'Ann Lee' Memos 0x1 Buy milk and bread"), 0) << output;
  // Deleting the third memo leaves two records.
  ASSERT_EQ(Palm("db delete 'Ann Lee' Memos 3"), 0) << output;

  // On the handheld: memo records in its code page, NUL-terminated, dirty.
  palm::Handheld handheld(User() + "Handheld/");
  palm::PalmDatabase db;
  std::string error;
  ASSERT_EQ(handheld.Load("Memos", db, error), palm::HandheldError::None) << error;
  ASSERT_EQ(db.records.size(), 2u);
  EXPECT_EQ(db.creator, 0x6D656D6Fu);
  EXPECT_EQ(db.type, 0x44415441u);
  EXPECT_NE(db.created, 0u);
  EXPECT_EQ(db.records[0].uniqueId, 1u);
  // "Buy milk and bread" is 18 characters plus a NUL terminator, 19 bytes.
  EXPECT_EQ(db.records[0].data, std::string("Buy milk and bread\0", 19));
  // 17 characters stored at one byte each, plus the NUL, make 18 bytes, so every non-ASCII
  // character became a single byte.
  EXPECT_EQ(db.records[1].data, std::string("Call J\xfcrgen \x96 5 \x80\0", 18));
  // The same attribute value that the dump below prints as "dirty".
  EXPECT_EQ(db.records[1].attributes, 0x40);

  ASSERT_EQ(Palm("db dump 'Ann Lee' Memos"), 0) << output;
  EXPECT_NE(output.find("creator     memo\ntype        DATA\n"), std::string::npos) << output;
  EXPECT_NE(output.find("record 0  id 0x000001 (1)  attributes dirty  category 0  19 bytes  text\n"
                        "    Buy milk and bread\n"
                        "record 1  id 0x000002 (2)  attributes dirty  category 0  18 bytes  text\n"
                        "    Call J\u00fcrgen \u2013 5 \u20ac\n"),
            std::string::npos)
      << output;
  // --hex and -v give the same hex listing, starting at offset 0000.
  for (const char* hex : {"--hex", "-v"}) {
    ASSERT_EQ(Palm(std::string("db dump 'Ann Lee' Memos ") + hex), 0) << output;
    EXPECT_NE(output.find("19 bytes\n    0000  42 75 79 20"), std::string::npos) << hex << "\n" << output;
  }
  // -q hides record text but keeps each record's summary line.
  ASSERT_EQ(Palm("-q db dump 'Ann Lee' Memos"), 0) << output;
  EXPECT_EQ(output.find("Buy milk"), std::string::npos) << output;
  EXPECT_NE(output.find("record 1  id 0x000002"), std::string::npos) << output;

  // A record that is not text shows its bytes.
  ASSERT_TRUE(handheld.Load("Memos", db, error) == palm::HandheldError::None);
  // Bytes that are not text make the dump fall back to hex for this record.
  db.records[0].data = std::string("\x01\x02" "ab", 4);
  ASSERT_EQ(handheld.Save(db, error), palm::HandheldError::None) << error;
  ASSERT_EQ(Palm("db dump 'Ann Lee' Memos"), 0) << output;
  EXPECT_NE(output.find("4 bytes\n    0000  01 02 61 62"), std::string::npos) << output;
}

}  // namespace
