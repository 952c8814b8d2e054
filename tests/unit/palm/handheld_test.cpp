// The handheld folder: databases by name, installs, atomic writes, the device
// profile and free memory.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "palm/handheld/database_file.h"
#include "palm/handheld/handheld.h"
#include "palm/handheld/pdb_file.h"
#include "platform/files.h"
#include "test_support.h"

namespace {

using palm::HandheldError;
using palm::PalmDatabase;

TEST(Handheld, SavesLoadsListsAndRemovesDatabases) {
  palm_test::TempFolder folder;
  palm::Handheld handheld(folder.path());
  std::string error;
  ASSERT_EQ(handheld.Create(palm_test::SampleRecordDatabase("Records"), error), HandheldError::None) << error;
  ASSERT_EQ(handheld.Save(palm_test::SampleResourceDatabase("../odd/name"), error), HandheldError::None) << error;
  EXPECT_EQ(handheld.Create(palm_test::SampleRecordDatabase("Records"), error), HandheldError::AlreadyExists);

  // A name that is not a plain file name stays inside the folder.
  EXPECT_TRUE(platform::FileExists(folder.path() + "Records.pdb"));
  EXPECT_TRUE(platform::FileExists(folder.path() + "%2E.%2Fodd%2Fname.prc"));
  const std::vector<palm::DatabaseEntry> entries = handheld.List();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].db.name, "../odd/name");
  EXPECT_EQ(entries[0].entryCount, 2u);
  EXPECT_EQ(entries[1].db.name, "Records");
  EXPECT_EQ(entries[1].entryCount, 3u);

  PalmDatabase db;
  ASSERT_EQ(handheld.Load("../odd/name", db, error), HandheldError::None) << error;
  EXPECT_EQ(palm_test::ToolListing(db), palm_test::ToolListing(palm_test::SampleResourceDatabase("../odd/name")));
  EXPECT_EQ(handheld.Remove("Records", error), HandheldError::None);
  EXPECT_EQ(handheld.Load("Records", db, error), HandheldError::NotFound);
  EXPECT_NE(error.find("no database named \"Records\""), std::string::npos) << error;
  EXPECT_EQ(handheld.Remove("Records", error), HandheldError::NotFound);
}

TEST(Handheld, InstallUsesTheNameInsideTheFile) {
  palm_test::TempFolder folder, source;
  palm::Handheld handheld(folder.path());
  std::string error, name, bytes;
  PalmDatabase old = palm_test::SampleRecordDatabase("Inner Name");
  old.records.resize(1);
  ASSERT_EQ(handheld.Save(old, error), HandheldError::None);
  const PalmDatabase replacement = palm_test::SampleRecordDatabase("Inner Name");
  ASSERT_TRUE(palm::SerializeDatabase(replacement, bytes, error));
  palm_test::WriteFile(source.path() + "outer-file-name.pdb", bytes);

  ASSERT_EQ(handheld.Install(source.path() + "outer-file-name.pdb", name, error), HandheldError::None) << error;
  EXPECT_EQ(name, "Inner Name");
  PalmDatabase db;
  ASSERT_EQ(handheld.Load("Inner Name", db, error), HandheldError::None);
  EXPECT_EQ(db.records.size(), 3u) << "the installed file replaced the old database";
  EXPECT_EQ(handheld.List().size(), 1u);

  palm_test::WriteFile(source.path() + "broken.pdb", bytes.substr(0, 100));
  EXPECT_EQ(handheld.Install(source.path() + "broken.pdb", name, error), HandheldError::Damaged);
  EXPECT_NE(error.find("broken.pdb"), std::string::npos) << error;
  EXPECT_EQ(handheld.Install(source.path() + "missing.pdb", name, error), HandheldError::NotFound);
}

TEST(Handheld, ADamagedDatabaseIsReportedNotSkipped) {
  palm_test::TempFolder folder;
  palm_test::WriteFile(folder.path() + "Broken.pdb", std::string(40, 'x'));
  palm::Handheld handheld(folder.path());
  const std::vector<palm::DatabaseEntry> entries = handheld.List();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_NE(entries[0].damage.find("truncated header"), std::string::npos) << entries[0].damage;
  PalmDatabase db;
  std::string error;
  EXPECT_EQ(handheld.Load("Broken", db, error), HandheldError::Damaged);
  EXPECT_NE(error.find("truncated header"), std::string::npos) << error;
}

// Listing and finding read headers only: entries damaged behind a sound
// header show up when the database is loaded; a header that promises more
// entries than the file holds is damage the listing sees.
TEST(Handheld, ListingReadsHeadersOnly) {
  palm_test::TempFolder folder;
  palm::Handheld handheld(folder.path());
  std::string bytes, error;
  ASSERT_TRUE(palm::SerializeDatabase(palm_test::SampleRecordDatabase("Body"), bytes, error));
  bytes[palm::kHeaderSize + 8] = '\x7F';  // the second record's offset points far beyond the end
  palm_test::WriteFile(folder.path() + "Body.pdb", bytes);
  palm_test::WriteFile(folder.path() + "List.pdb", bytes.substr(0, palm::kHeaderSize + 10));

  const std::vector<palm::DatabaseEntry> entries = handheld.List();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].db.name, "Body");
  EXPECT_EQ(entries[0].damage, "");
  EXPECT_EQ(entries[0].entryCount, 3u);
  EXPECT_EQ(entries[0].fileSize, bytes.size());
  EXPECT_NE(entries[1].damage.find("entry list truncated"), std::string::npos) << entries[1].damage;
  palm::DatabaseEntry entry;
  EXPECT_EQ(handheld.Find("Body", entry, error), HandheldError::None) << error;
  EXPECT_EQ(entry.entryCount, 3u);
  PalmDatabase db;
  EXPECT_EQ(handheld.Load("Body", db, error), HandheldError::Damaged);
  EXPECT_NE(error.find("out of range"), std::string::npos) << error;
}

// An open database file gives its index once and then any piece of it: small
// entries in a row come from one window of the file, entries larger than the
// window and pieces across its edge are read whole; nothing past the end.
// Damage behind a sound header is found when the file is opened.
TEST(Handheld, OpenReadsEntriesWhereTheyLie) {
  palm_test::TempFolder folder;
  palm::Handheld handheld(folder.path());
  PalmDatabase db = palm_test::SampleRecordDatabase("Many");
  for (size_t i = 0; i < 300; ++i) {
    // 300 records of up to 2 KiB fill several windows; one of 200 KiB, as
    // another tool may write, is larger than any window.
    const size_t size = i == 150 ? 200 * 1024 : i * 7 % 2048;
    std::string data(size, '\0');
    for (size_t b = 0; b < size; ++b) data[b] = static_cast<char>(i * 31 + b);
    db.records.push_back({0x40, static_cast<uint8_t>(i % 16), static_cast<uint32_t>(0x1000 + i), data});
  }
  std::string error;
  ASSERT_EQ(handheld.Save(db, error), HandheldError::None) << error;

  palm::DatabaseFile file;
  palm::DatabaseIndex index;
  ASSERT_EQ(handheld.Open("Many", file, index, error), HandheldError::None) << error;
  EXPECT_EQ(index.db.name, "Many");
  EXPECT_EQ(index.db.appInfo, db.appInfo);
  EXPECT_EQ(index.db.sortInfo, db.sortInfo);
  EXPECT_TRUE(index.db.records.empty());
  ASSERT_EQ(index.entries.size(), db.records.size());
  EXPECT_EQ(file.size(), palm::DatabaseFileSize(db));
  // Forwards, then backwards: every entry is its record, wherever the window is.
  for (const bool forwards : {true, false}) {
    for (size_t n = 0; n < db.records.size(); ++n) {
      const size_t i = forwards ? n : db.records.size() - 1 - n;
      const palm::EntryHead& e = index.entries[i];
      const palm::PalmRecord& r = db.records[i];
      EXPECT_EQ(e.uniqueId, r.uniqueId);
      EXPECT_EQ(e.attributes, r.attributes | r.category);
      std::string data(e.size, '\0');
      ASSERT_TRUE(file.Read(e.offset, e.size, data.data())) << i;
      ASSERT_EQ(data, r.data) << "record " << i;
    }
  }
  char byte;
  EXPECT_TRUE(file.Read(file.size() - 1, 1, &byte));
  EXPECT_FALSE(file.Read(file.size(), 1, &byte));
  EXPECT_FALSE(file.Read(file.size() - 1, 2, &byte));

  std::string bytes;
  ASSERT_TRUE(palm::SerializeDatabase(palm_test::SampleRecordDatabase("Body"), bytes, error));
  bytes[palm::kHeaderSize + 8] = '\x7F';  // the second record's offset points far beyond the end
  palm_test::WriteFile(folder.path() + "Body.pdb", bytes);
  palm::DatabaseFile damaged;
  EXPECT_EQ(handheld.Open("Body", damaged, index, error), HandheldError::Damaged);
  EXPECT_NE(error.find("record 1 offset"), std::string::npos) << error;
  EXPECT_EQ(handheld.Open("Nowhere", damaged, index, error), HandheldError::NotFound);
}

// A write that is cut off before its rename, by a crash or by a full disk,
// leaves the database as it was.
TEST(Handheld, InterruptedWriteLeavesTheOldFileIntact) {
  for (const bool crash : {true, false}) {
    palm_test::TempFolder folder;
    palm::Handheld handheld(folder.path());
    std::string error;
    const PalmDatabase old = palm_test::SampleRecordDatabase("Precious");
    ASSERT_EQ(handheld.Save(old, error), HandheldError::None);
    const std::string before = palm_test::ReadFile(folder.path() + "Precious.pdb");

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Files may grow to 1 KiB only: the new 64 KiB database cannot be written.
      signal(SIGXFSZ, crash ? SIG_DFL : SIG_IGN);
      const rlimit limit{1024, 1024};
      setrlimit(RLIMIT_FSIZE, &limit);
      PalmDatabase bigger = old;
      bigger.records[0].data.assign(64 * 1024, 'n');
      std::string childError;
      _exit(handheld.Save(bigger, childError) == HandheldError::Storage ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (crash) {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "the writer was cut off mid-write";
    } else {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a full disk is reported as a storage error";
      EXPECT_FALSE(platform::FileExists(folder.path() + "Precious.pdb.part")) << "the half-written copy is removed";
    }
    EXPECT_EQ(palm_test::ReadFile(folder.path() + "Precious.pdb"), before);
    PalmDatabase db;
    ASSERT_EQ(handheld.Load("Precious", db, error), HandheldError::None) << error;
    EXPECT_EQ(handheld.List().size(), 1u) << "a left-over partial file is no database";
  }
}

TEST(Handheld, ProfileAndFreeMemory) {
  palm_test::TempFolder folder;
  palm::Handheld handheld(folder.path());
  palm::DeviceProfile profile;
  std::string error;
  ASSERT_EQ(handheld.ReadProfile(profile, error), HandheldError::None) << "no device.ini: the defaults";
  profile.deviceId = "ANN-1";
  profile.memorySize = 1000;
  ASSERT_TRUE(handheld.WriteProfile(profile));
  palm::DeviceProfile back;
  ASSERT_EQ(handheld.ReadProfile(back, error), HandheldError::None) << error;
  EXPECT_EQ(back.deviceId, "ANN-1");
  EXPECT_EQ(back.screenWidth, 320);
  EXPECT_EQ(handheld.FreeMemory(), 1000u);

  const PalmDatabase small = palm_test::SampleRecordDatabase("Small");
  ASSERT_EQ(handheld.Save(small, error), HandheldError::None) << error;
  EXPECT_EQ(handheld.FreeMemory(), 1000u - palm::DatabaseFileSize(small));
  PalmDatabase big = palm_test::SampleRecordDatabase("Big");
  big.records[0].data.assign(1000, 'b');
  EXPECT_EQ(handheld.Save(big, error), HandheldError::Full);
  EXPECT_NE(error.find("not enough memory"), std::string::npos) << error;
  // Replacing a database counts only the difference.
  PalmDatabase grown = small;
  grown.records[0].data += std::string(500, 'g');
  EXPECT_EQ(handheld.Save(grown, error), HandheldError::None) << error;
}

TEST(DeviceProfile, ParsesKeysAndRejectsMalformedLines) {
  palm::DeviceProfile profile;
  std::string error;
  ASSERT_TRUE(palm::ParseDeviceProfile("# comment\n[device]\nOSName = Palm OS 5\r\nScreenDepth=8\nUnknown=1\n",
                                       profile, error))
      << error;
  EXPECT_EQ(profile.osName, "Palm OS 5");
  EXPECT_EQ(profile.screenDepth, 8);
  for (const char* bad : {"no equals sign\n", "MemorySize=lots\n", "ScreenWidth=12x\n", "MemorySize=-1\n"}) {
    EXPECT_FALSE(palm::ParseDeviceProfile(bad, profile, error)) << bad;
    EXPECT_NE(error.find("line 1"), std::string::npos) << error;
  }
}

}  // namespace
