// The Sync Manager library against a real handheld folder.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "palm/handheld/handheld.h"
#include "palm/handheld/pdb_file.h"
#include "palm/syncmgr/syncmgr.h"
#include "platform/files.h"
#include "test_support.h"

namespace {

// No sample database uses this creator, so searches for it find nothing until a test creates a
// database with it.
constexpr uint32_t kCVan = 0x4356616E;  // 'CVan'
constexpr uint32_t kData = 0x64617461;  // 'data'

// Each test gets a handheld with two databases of creator 'CVt1' and is
// attached to it.
class SyncManager : public ::testing::Test {
 protected:
  // The sample files are written through Handheld before attaching, so the Sync Manager finds both
  // databases when it attaches.
  void SetUp() override {
    palm::Handheld handheld(folder.path());
    std::string error;
    ASSERT_EQ(handheld.Save(palm_test::SampleRecordDatabase("Records"), error), palm::HandheldError::None);
    ASSERT_EQ(handheld.Save(palm_test::SampleResourceDatabase("Resources"), error), palm::HandheldError::None);
    ASSERT_EQ(SyncAttachHandheld(folder.path().c_str()), SYNC_ERR_NONE);
  }
  // Detaching writes back held databases; tests that already detached call it a second time here,
  // and its result is ignored.
  void TearDown() override { SyncDetachHandheld(); }

  // Every database name a search finds, in order.
  std::vector<std::string> Search(uint32_t creator, uint32_t type) {
    std::vector<std::string> names;
    SyncDbSearch search{};
    // ROM and RAM are both searched, so no sample database is skipped because of where it lives.
    search.optionFlags = SYNC_SEARCH_OPT_RAM | SYNC_SEARCH_OPT_ROM;
    // The first call starts a new search; later calls continue from where the last match left off.
    search.searchFlags = SYNC_SEARCH_NEW;
    search.creator = creator;
    search.type = type;
    SyncDbInfo info;
    // Searching stops at the first non-success result, whichever error it is.
    while (SyncFindDbByTypeCreator(&search, &info) == SYNC_ERR_NONE) {
      names.push_back(info.name);
      // Clearing the flag makes the next call continue instead of restarting and returning the
      // same first match forever.
      search.searchFlags = 0;
    }
    return names;
  }

  palm_test::TempFolder folder;
};

TEST_F(SyncManager, SearchesByCreatorAndType) {
  const uint32_t cvt1 = 0x43567431, appl = 0x6170706C;
  // A zero creator and a zero type match everything; results come in the order Records, then
  // Resources.
  EXPECT_EQ(Search(0, 0), (std::vector<std::string>{"Records", "Resources"}));
  EXPECT_EQ(Search(cvt1, 0), (std::vector<std::string>{"Records", "Resources"}));
  EXPECT_EQ(Search(cvt1, appl), std::vector<std::string>{"Resources"});
  EXPECT_EQ(Search(kCVan, 0), std::vector<std::string>{});

  SyncDbSearch search{};
  // A bare option value, as a caller may pass, instead of the named flags.
  search.optionFlags = 0xC0;
  search.searchFlags = SYNC_SEARCH_NEW;
  search.type = appl;
  SyncDbInfo info;
  ASSERT_EQ(SyncFindDbByTypeCreator(&search, &info), SYNC_ERR_NONE);
  EXPECT_EQ(info.cardNo, 0);
  EXPECT_EQ(info.recordCount, 2);
  EXPECT_EQ(info.flags & SYNC_DB_RESOURCE, SYNC_DB_RESOURCE);
  EXPECT_EQ(info.version, 7);
  // The creation date is kept exactly as stored in the sample database.
  EXPECT_EQ(info.createDate, 3850070400u);
  search.searchFlags = 0;
  // With searchFlags cleared, the call after the only match reports NOT_FOUND.
  EXPECT_EQ(SyncFindDbByTypeCreator(&search, &info), SYNC_ERR_NOT_FOUND) << "the end of the search";
  search.searchFlags = SYNC_SEARCH_NEW;
  // SYNC_SEARCH_NEW resets the search, so the same database is found again.
  EXPECT_EQ(SyncFindDbByTypeCreator(&search, &info), SYNC_ERR_NONE) << "a new search starts over";
}

// The registration conduit's road: find or create 'cvane-prefs', read by
// index, replace in place, add new, and find it again at the next HotSync.
TEST_F(SyncManager, CreateReadAndWriteRecords) {
  SyncCreateDbBlock create{};
  create.creator = kCVan;
  create.type = kData;
  create.version = 1;
  std::strcpy(create.name, "cvane-prefs");
  // SyncCreateDB leaves the new database open and puts its handle in create.dbHandle.
  ASSERT_EQ(SyncCreateDB(&create), SYNC_ERR_NONE);
  // A second create under the same name is refused rather than replacing the database.
  EXPECT_EQ(SyncCreateDB(&create), SYNC_ERR_ALREADY_EXISTS);
  const SyncDbHandle handle = create.dbHandle;
  uint16_t count = 99;
  ASSERT_EQ(SyncGetDBRecordCount(handle, &count), SYNC_ERR_NONE);
  EXPECT_EQ(count, 0);

  uint8_t record[398] = {};
  // Bytes 4 and 5 hold a big-endian 16-bit value, so setting byte 5 alone gives 80.
  record[5] = 80;  // serverPort, big-endian
  SyncRecordInfo info{};
  info.dbHandle = handle;
  info.bufferSize = sizeof record;
  info.buffer = record;
  // recordId 0 asks for a new record; the assigned ID is written back into info.
  ASSERT_EQ(SyncWriteRecord(&info), SYNC_ERR_NONE);
  const uint32_t firstId = info.recordId;
  EXPECT_NE(firstId, 0u);
  // Without resetting the ID, the second write would replace the first record instead of adding
  // one.
  info.recordId = 0;
  ASSERT_EQ(SyncWriteRecord(&info), SYNC_ERR_NONE);
  // New records get consecutive IDs.
  EXPECT_EQ(info.recordId, firstId + 1);
  SyncDbInfo openInfo;
  ASSERT_EQ(SyncReadOpenDbInfo(handle, &openInfo), SYNC_ERR_NONE);
  EXPECT_STREQ(openInfo.name, "cvane-prefs");
  EXPECT_EQ(openInfo.recordCount, 2);
  // Each of the two writes counted as one modification.
  EXPECT_EQ(openInfo.modNumber, 2u);
  // 78 header + 2 entries of 8 + 2 gap + 2 records of 398 = 892 bytes.
  EXPECT_EQ(openInfo.totalBytes, 78u + 2 * 8 + 2 + 2 * 398);
  ASSERT_EQ(SyncCloseDB(handle), SYNC_ERR_NONE);
  // A closed handle is invalid; closing it again is an error, not a no-op.
  EXPECT_EQ(SyncCloseDB(handle), SYNC_ERR_BAD_HANDLE);

  // The next HotSync: search, open with mode 0xE0, read by index, replace.
  SyncDbSearch search{0xC0, SYNC_SEARCH_NEW, 0, kCVan, 0, 0};
  SyncDbInfo dbInfo;
  ASSERT_EQ(SyncFindDbByTypeCreator(&search, &dbInfo), SYNC_ERR_NONE);
  EXPECT_STREQ(dbInfo.name, "cvane-prefs");
  SyncDbHandle opened = 0;
  // Mode 0xE0 opens the database exclusively, so the read-only open on the next line is refused
  // with BUSY.
  ASSERT_EQ(SyncOpenDB(dbInfo.name, dbInfo.cardNo, &opened, 0xE0), SYNC_ERR_NONE);
  EXPECT_EQ(SyncOpenDB("cvane-prefs", 0, &opened, SYNC_MODE_READ), SYNC_ERR_BUSY) << "opened exclusively";
  uint8_t buffer[398];
  // 0xAA filler shows whether the read fills all 398 bytes.
  std::memset(buffer, 0xAA, sizeof buffer);
  SyncRecordInfo read{};
  read.dbHandle = opened;
  read.recordIndex = 1;
  read.bufferSize = sizeof buffer;
  read.buffer = buffer;
  ASSERT_EQ(SyncReadRecordByIndex(&read), SYNC_ERR_NONE);
  EXPECT_EQ(read.recordId, firstId + 1);
  EXPECT_EQ(read.recordSize, 398u);
  // The read reports the record's size in recordSize and does not shrink bufferSize to fit it.
  EXPECT_EQ(read.bufferSize, 398u) << "left as the caller set it";
  // Bytes 4 and 5 are big-endian on the handheld; the conversion gives the host value 80.
  EXPECT_EQ(SyncHHToHostWord(*reinterpret_cast<uint16_t*>(buffer + 4)), 80);
  buffer[5] = 81;
  // The read filled in the recordId, so this write replaces that record rather than adding one.
  ASSERT_EQ(SyncWriteRecord(&read), SYNC_ERR_NONE);
  EXPECT_EQ(read.recordId, firstId + 1) << "written in place";
  read.recordIndex = 2;
  // Index 2 is past the two records.
  EXPECT_EQ(SyncReadRecordByIndex(&read), SYNC_ERR_NOT_FOUND);
  ASSERT_EQ(SyncCloseDB(opened), SYNC_ERR_NONE);

  // What reached the file at the end of the HotSync.
  ASSERT_EQ(SyncDetachHandheld(), SYNC_ERR_NONE);
  palm::Handheld handheld(folder.path());
  palm::PalmDatabase db;
  std::string error;
  ASSERT_EQ(handheld.Load("cvane-prefs", db, error), palm::HandheldError::None) << error;
  ASSERT_EQ(db.records.size(), 2u);
  // Only the replaced second record carries 81; the first record keeps 80.
  EXPECT_EQ(db.records[1].data[5], 81);
  EXPECT_EQ(db.records[0].data[5], 80);
  EXPECT_EQ(db.creator, kCVan);
  EXPECT_EQ(db.version, 1);
}

TEST_F(SyncManager, RecordsByUniqueId) {
  SyncDbHandle handle = 0;
  ASSERT_EQ(SyncOpenDB("Records", 0, &handle, SYNC_MODE_READ | SYNC_MODE_WRITE), SYNC_ERR_NONE);
  SyncRecordInfo info{};
  info.dbHandle = handle;
  info.recordId = 0x2ff;
  // With no buffer, the read fills in size, index, category and attributes without copying data.
  ASSERT_EQ(SyncReadRecordById(&info), SYNC_ERR_NONE) << "a null buffer asks for the size";
  EXPECT_EQ(info.recordSize, 10u);
  EXPECT_EQ(info.recordIndex, 2u);
  EXPECT_EQ(info.category, 15);
  EXPECT_EQ(info.attributes, SYNC_REC_SECRET);
  uint8_t small[4];
  info.buffer = small;
  info.bufferSize = sizeof small;
  // A 4-byte buffer cannot take the 10-byte record, so the call fails instead of copying part of
  // it.
  EXPECT_EQ(SyncReadRecordById(&info), SYNC_ERR_BUFFER_TOO_SMALL);

  ASSERT_EQ(SyncDeleteRecord(&info), SYNC_ERR_NONE);
  EXPECT_EQ(SyncReadRecordById(&info), SYNC_ERR_NOT_FOUND);
  EXPECT_EQ(SyncDeleteRecord(&info), SYNC_ERR_NOT_FOUND);
  // A write naming an ID that no longer exists is refused; it does not add a new record in its
  // place.
  EXPECT_EQ(SyncWriteRecord(&info), SYNC_ERR_NOT_FOUND) << "replacing a record that is gone";
  uint16_t count = 0;
  ASSERT_EQ(SyncGetDBRecordCount(handle, &count), SYNC_ERR_NONE);
  // Three sample records less the deleted one.
  EXPECT_EQ(count, 2);
  ASSERT_EQ(SyncCloseDB(handle), SYNC_ERR_NONE);
}

TEST_F(SyncManager, RefusesWhatTheModeOrKindForbids) {
  SyncDbHandle handle = 0;
  ASSERT_EQ(SyncOpenDB("Records", 0, &handle, SYNC_MODE_READ), SYNC_ERR_NONE);
  uint8_t byte = 1;
  SyncRecordInfo info{};
  info.dbHandle = handle;
  info.buffer = &byte;
  info.bufferSize = 1;
  // A handle opened read-only refuses writes even on a database that another handle may write.
  EXPECT_EQ(SyncWriteRecord(&info), SYNC_ERR_READ_ONLY);
  std::vector<uint8_t> huge(0x10000);
  SyncDbHandle writable = 0;
  ASSERT_EQ(SyncOpenDB("Records", 0, &writable, SYNC_MODE_READ | SYNC_MODE_WRITE), SYNC_ERR_NONE);
  info.dbHandle = writable;
  info.buffer = huge.data();
  info.bufferSize = static_cast<uint32_t>(huge.size());
  // A 65536-byte record is refused as too large.
  EXPECT_EQ(SyncWriteRecord(&info), SYNC_ERR_TOO_LARGE);
  info.buffer = nullptr;
  info.bufferSize = 4;
  // A null buffer with a non-zero size is an argument error; only reads take a null buffer as a
  // size query.
  EXPECT_EQ(SyncWriteRecord(&info), SYNC_ERR_BAD_ARGUMENT);

  SyncDbHandle resources = 0;
  ASSERT_EQ(SyncOpenDB("Resources", 0, &resources, SYNC_MODE_READ), SYNC_ERR_NONE);
  info.dbHandle = resources;
  // Record calls on a resource database are refused; resources have their own calls.
  EXPECT_EQ(SyncReadRecordByIndex(&info), SYNC_ERR_WRONG_KIND);
  // A database with open handles cannot be deleted.
  EXPECT_EQ(SyncDeleteDB("Records", 0), SYNC_ERR_BUSY) << "open databases stay";
  for (SyncDbHandle h : {handle, writable, resources}) EXPECT_EQ(SyncCloseDB(h), SYNC_ERR_NONE);

  EXPECT_EQ(SyncOpenDB("Missing", 0, &handle, SYNC_MODE_READ), SYNC_ERR_NOT_FOUND);
  // Only card 0 exists, so card 1 finds nothing even for an existing name.
  EXPECT_EQ(SyncOpenDB("Records", 1, &handle, SYNC_MODE_READ), SYNC_ERR_NOT_FOUND) << "only card 0";
  char unterminated[SYNC_DB_NAME_SIZE];
  std::memset(unterminated, 'x', sizeof unterminated);
  SyncCreateDbBlock create{};
  // The name field is filled to its end with no NUL, so the create is refused.
  std::memcpy(create.name, unterminated, sizeof create.name);
  EXPECT_EQ(SyncCreateDB(&create), SYNC_ERR_BAD_ARGUMENT);
  // With every handle closed the delete succeeds; a second delete finds nothing.
  EXPECT_EQ(SyncDeleteDB("Records", 0), SYNC_ERR_NONE);
  EXPECT_EQ(SyncDeleteDB("Records", 0), SYNC_ERR_NOT_FOUND);
}

// A write the handheld cannot take (it is full) leaves the open database and
// its file as they were.
TEST_F(SyncManager, AFailedWriteChangesNothing) {
  palm::Handheld handheld(folder.path());
  palm::DeviceProfile profile;
  // Only 10 bytes are left free, so adding 100 bytes, or growing the 12-byte record 0x100 to 100,
  // does not fit.
  profile.memorySize = static_cast<uint32_t>(handheld.UsedBytes() + 10);
  ASSERT_TRUE(handheld.WriteProfile(profile));
  // The file snapshot is taken before any change, to prove that failed and successful changes both
  // stay in memory until detach.
  const std::string before = palm_test::ReadFile(folder.path() + "Records.pdb");
  SyncDbHandle handle = 0;
  ASSERT_EQ(SyncOpenDB("Records", 0, &handle, SYNC_MODE_READ | SYNC_MODE_WRITE), SYNC_ERR_NONE);
  uint8_t data[100] = {};
  SyncRecordInfo info{};
  info.dbHandle = handle;
  info.buffer = data;
  info.bufferSize = sizeof data;
  EXPECT_EQ(SyncWriteRecord(&info), SYNC_ERR_HANDHELD_FULL);
  // 0x100 is the first sample record, 12 bytes long.
  info.recordId = 0x100;
  EXPECT_EQ(SyncWriteRecord(&info), SYNC_ERR_HANDHELD_FULL) << "replacing with a bigger record";
  uint16_t count = 0;
  ASSERT_EQ(SyncGetDBRecordCount(handle, &count), SYNC_ERR_NONE);
  EXPECT_EQ(count, 3);
  // A null buffer turns the read into a size query.
  info.buffer = nullptr;
  ASSERT_EQ(SyncReadRecordById(&info), SYNC_ERR_NONE);
  EXPECT_EQ(info.recordSize, 12u) << "the record the failed replace aimed at is unchanged";
  // Deleting frees memory, so it succeeds while the handheld is full.
  EXPECT_EQ(SyncDeleteRecord(&info), SYNC_ERR_NONE) << "shrinking still works";
  EXPECT_EQ(SyncCloseDB(handle), SYNC_ERR_NONE);
  // Closing a handle does not write; the file is still the snapshot.
  EXPECT_EQ(palm_test::ReadFile(folder.path() + "Records.pdb"), before) << "written at the end of the HotSync";
  ASSERT_EQ(SyncDetachHandheld(), SYNC_ERR_NONE);
  palm::PalmDatabase db;
  std::string error;
  ASSERT_EQ(handheld.Load("Records", db, error), palm::HandheldError::None) << error;
  // The failed writes left no trace; only the delete took the count from 3 to 2.
  EXPECT_EQ(db.records.size(), 2u) << "only the delete reached the file";
}

// A database is read once per HotSync: closing and opening it again, or a
// second handle, sees the records in memory; the file changes only when the
// handheld is detached, in one write.
TEST_F(SyncManager, DatabasesStayInMemoryUntilDetached) {
  const std::string path = folder.path() + "Records.pdb";
  const std::string before = palm_test::ReadFile(path);
  SyncDbHandle handle = 0;
  ASSERT_EQ(SyncOpenDB("Records", 0, &handle, SYNC_MODE_READ | SYNC_MODE_WRITE), SYNC_ERR_NONE);
  uint8_t data[5] = {'m', 'e', 'm', 'o', 0};
  std::vector<uint32_t> ids;
  // A fresh, zeroed info block on each pass means recordId 0, so each write adds a new record.
  for (int i = 0; i < 3; ++i) {
    SyncRecordInfo info{};
    info.dbHandle = handle;
    info.buffer = data;
    info.bufferSize = sizeof data;
    ASSERT_EQ(SyncWriteRecord(&info), SYNC_ERR_NONE);
    ids.push_back(info.recordId);
  }
  EXPECT_EQ(ids[1], ids[0] + 1);
  EXPECT_EQ(ids[2], ids[0] + 2);
  SyncDbHandle second = 0;
  ASSERT_EQ(SyncOpenDB("Records", 0, &second, SYNC_MODE_READ), SYNC_ERR_NONE);
  uint16_t count = 0;
  ASSERT_EQ(SyncGetDBRecordCount(second, &count), SYNC_ERR_NONE);
  // The second handle sees the three sample records plus the three unsaved additions.
  EXPECT_EQ(count, 6) << "a second handle shares the records";
  ASSERT_EQ(SyncCloseDB(second), SYNC_ERR_NONE);
  ASSERT_EQ(SyncCloseDB(handle), SYNC_ERR_NONE);
  // Even after both handles close, nothing has reached the file.
  EXPECT_EQ(palm_test::ReadFile(path), before);

  // Closed, the database is still what the Sync Manager reports and opens.
  SyncDbInfo info;
  ASSERT_EQ(SyncFindDbByName(0, "Records", &info), SYNC_ERR_NONE);
  EXPECT_EQ(info.recordCount, 6);
  // The reported size is the old file plus three entries of 8 bytes and three 5-byte records, 39
  // bytes more.
  EXPECT_EQ(info.totalBytes, palm_test::ReadFile(path).size() + 3 * (8 + sizeof data));
  SyncDbSearch search{0xC0, SYNC_SEARCH_NEW, 0, 0, 0, 0};
  ASSERT_EQ(SyncFindDbByTypeCreator(&search, &info), SYNC_ERR_NONE);
  EXPECT_STREQ(info.name, "Records");
  EXPECT_EQ(info.recordCount, 6);
  ASSERT_EQ(SyncOpenDB("Records", 0, &handle, SYNC_MODE_READ), SYNC_ERR_NONE);
  SyncRecordInfo read{};
  read.dbHandle = handle;
  read.recordId = ids[2];
  ASSERT_EQ(SyncReadRecordById(&read), SYNC_ERR_NONE);
  EXPECT_EQ(read.recordSize, sizeof data);
  uint32_t free = 0;
  ASSERT_EQ(SyncGetFreeMemory(&free), SYNC_ERR_NONE);
  palm::Handheld handheld(folder.path());
  // A Handheld on the folder still sees the old file; the Sync Manager's free memory is lower by
  // the 39 bytes held in memory.
  EXPECT_EQ(free, handheld.FreeMemory() - 3 * (8 + sizeof data)) << "free memory counts what is held";

  // Detach also closes the handle left open above before writing.
  ASSERT_EQ(SyncDetachHandheld(), SYNC_ERR_NONE) << "closes the open handle and writes";
  palm::PalmDatabase db;
  std::string error;
  ASSERT_EQ(handheld.Load("Records", db, error), palm::HandheldError::None) << error;
  ASSERT_EQ(db.records.size(), 6u);
  // The last added record ends up last in the file, at index 5.
  EXPECT_EQ(db.records[5].uniqueId, ids[2]);
  EXPECT_EQ(db.records[5].data, std::string(reinterpret_cast<char*>(data), sizeof data));
}

// A held database reads its records from the file and keeps only what changed:
// the write-back at detach copies the unchanged records from the old file,
// whatever their size, and the result is the database with the changes.
TEST_F(SyncManager, WriteBackCopiesUnchangedRecordsFromTheFile) {
  palm::Handheld handheld(folder.path());
  palm::PalmDatabase expected = palm_test::SampleRecordDatabase("Records");
  // 200 records go after the three sample ones, with IDs 0x400 upward, categories cycling through
  // 16, and sizes 300 + i, except record 100, which is 150 KiB.
  for (uint32_t i = 0; i < 200; ++i) {
    // One record larger than any piece of the copy, as another tool may write.
    const size_t size = i == 100 ? 150 * 1024 : 300 + i;
    const std::string data(size, static_cast<char>('a' + i % 26));
    expected.records.push_back({0x00, static_cast<uint8_t>(i % 16), 0x400 + i, data});
  }
  std::string error;
  ASSERT_EQ(handheld.Save(expected, error), palm::HandheldError::None) << error;
  ASSERT_EQ(SyncAttachHandheld(folder.path().c_str()), SYNC_ERR_NONE);

  SyncDbHandle handle = 0;
  ASSERT_EQ(SyncOpenDB("Records", 0, &handle, SYNC_MODE_READ | SYNC_MODE_WRITE), SYNC_ERR_NONE);
  // 200 KiB is enough for the largest record.
  std::vector<uint8_t> buffer(200 * 1024);
  // Every record, the 150 KiB one included, must read back exactly as saved.
  for (uint32_t i = 0; i < expected.records.size(); ++i) {
    SyncRecordInfo read{};
    read.dbHandle = handle;
    read.recordIndex = i;
    read.buffer = buffer.data();
    read.bufferSize = static_cast<uint32_t>(buffer.size());
    ASSERT_EQ(SyncReadRecordByIndex(&read), SYNC_ERR_NONE) << i;
    ASSERT_EQ(std::string(reinterpret_cast<char*>(buffer.data()), read.recordSize), expected.records[i].data) << i;
  }
  // Replace one, delete one, add one; the same changes to the expected copy.
  const std::string replacement = "replaced";
  SyncRecordInfo write{};
  write.dbHandle = handle;
  // ID 0x405 is the sixth added record, at index 3 + 5 in the expected list.
  write.recordId = 0x405;
  write.category = 2;
  write.buffer = reinterpret_cast<uint8_t*>(const_cast<char*>(replacement.data()));
  write.bufferSize = static_cast<uint32_t>(replacement.size());
  ASSERT_EQ(SyncWriteRecord(&write), SYNC_ERR_NONE);
  expected.records[3 + 5].data = replacement;
  expected.records[3 + 5].category = 2;
  SyncRecordInfo remove{};
  remove.dbHandle = handle;
  // 0x101 is the sample record at index 1, so every later index in the expected list moves down by
  // one.
  remove.recordId = 0x101;
  ASSERT_EQ(SyncDeleteRecord(&remove), SYNC_ERR_NONE);
  expected.records.erase(expected.records.begin() + 1);
  // Resetting to 0 adds a new record; the write still carries "replaced" with category 2, and the
  // new ID comes back in write.recordId.
  write.recordId = 0;
  ASSERT_EQ(SyncWriteRecord(&write), SYNC_ERR_NONE);
  // Records given during this HotSync change again or go.
  const std::string again = "written twice";
  write.buffer = reinterpret_cast<uint8_t*>(const_cast<char*>(again.data()));
  write.bufferSize = static_cast<uint32_t>(again.size());
  // The ID from the addition is still set, so this replaces the new record; only "written twice"
  // must reach the file.
  ASSERT_EQ(SyncWriteRecord(&write), SYNC_ERR_NONE);
  expected.records.push_back({0x00, 2, write.recordId, again});
  const uint32_t added = write.recordId;
  // 0x406 is replaced first and then deleted, so neither change may leave anything behind.
  write.recordId = 0x406;
  ASSERT_EQ(SyncWriteRecord(&write), SYNC_ERR_NONE);
  remove.recordId = 0x406;
  ASSERT_EQ(SyncDeleteRecord(&remove), SYNC_ERR_NONE);
  // 0x406 was at 3 + 6 = 9; after the earlier erase it sits at 8 = 2 + 6.
  expected.records.erase(expected.records.begin() + 2 + 6);
  SyncDbInfo info;
  // The size and modification number are read while attached, to compare with the written file
  // afterwards.
  ASSERT_EQ(SyncReadOpenDbInfo(handle, &info), SYNC_ERR_NONE);
  ASSERT_EQ(SyncDetachHandheld(), SYNC_ERR_NONE);

  const std::string written = palm_test::ReadFile(folder.path() + "Records.pdb");
  EXPECT_EQ(written.size(), info.totalBytes);
  palm::PalmDatabase db;
  ASSERT_TRUE(palm::ParseDatabase(written, db, error)) << error;
  EXPECT_EQ(db.modNumber, info.modNumber);
  // The file is the standard layout of the changed database, byte for byte.
  expected.modified = db.modified;
  expected.modNumber = db.modNumber;
  expected.uniqueIdSeed = db.uniqueIdSeed;
  std::string bytes;
  ASSERT_TRUE(palm::SerializeDatabase(expected, bytes, error)) << error;
  EXPECT_EQ(written, bytes);
  // The seed ends one past the ID handed to the record added during this HotSync.
  EXPECT_EQ(db.uniqueIdSeed, added + 1);
}

// Records are read from the file while the database is held: a file cut short
// behind the HotSync's back gives a storage error, never bytes that are not
// the record's.
TEST_F(SyncManager, AFileCutShortWhileHeldIsAStorageError) {
  palm::Handheld handheld(folder.path());
  palm::PalmDatabase db = palm_test::SampleRecordDatabase("Records");
  // The extra 100 KiB record, at index 3, lies well past the first 1000 bytes of the file.
  db.records.push_back({0x00, 0, 0x500, std::string(100 * 1024, 'z')});
  std::string error;
  ASSERT_EQ(handheld.Save(db, error), palm::HandheldError::None) << error;
  ASSERT_EQ(SyncAttachHandheld(folder.path().c_str()), SYNC_ERR_NONE);
  SyncDbHandle handle = 0;
  ASSERT_EQ(SyncOpenDB("Records", 0, &handle, SYNC_MODE_READ), SYNC_ERR_NONE);
  // The file is cut to 1000 bytes while the database is open, so the big record's bytes are gone.
  ASSERT_EQ(truncate((folder.path() + "Records.pdb").c_str(), 1000), 0);
  std::vector<uint8_t> buffer(128 * 1024);
  SyncRecordInfo read{};
  read.dbHandle = handle;
  read.recordIndex = 3;
  read.buffer = buffer.data();
  read.bufferSize = static_cast<uint32_t>(buffer.size());
  // The data can no longer be read, so the call reports a storage error instead of returning
  // partial or wrong bytes.
  EXPECT_EQ(SyncReadRecordByIndex(&read), SYNC_ERR_STORAGE);
  read.buffer = nullptr;
  // A size query still succeeds, because sizes come from the index read at open, not from the
  // file.
  EXPECT_EQ(SyncReadRecordByIndex(&read), SYNC_ERR_NONE) << "the size comes from the index";
  EXPECT_EQ(read.recordSize, 100u * 1024);
}

// Whatever happens to a HotSync before the handheld is detached, and a write
// that cannot finish, leave every file as it was; a write that fails is
// reported by the detach.
TEST_F(SyncManager, ACutOffHotSyncLeavesTheFilesAsBefore) {
  const std::string path = folder.path() + "Records.pdb";
  const std::string before = palm_test::ReadFile(path);
  // Each pass runs the HotSync in a child process. In one pass the child is killed before it
  // detaches; in the other the write-back at detach hits a file-size limit.
  for (const bool killed : {true, false}) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      SyncDbHandle handle = 0;
      // Exit codes 2 to 4 mark which step failed in the child, since the child cannot use the
      // test's assertions.
      if (SyncOpenDB("Records", 0, &handle, SYNC_MODE_READ | SYNC_MODE_WRITE) != SYNC_ERR_NONE) _exit(2);
      std::vector<uint8_t> data(4000, 'x');
      SyncRecordInfo info{};
      info.dbHandle = handle;
      info.buffer = data.data();
      info.bufferSize = static_cast<uint32_t>(data.size());
      if (SyncWriteRecord(&info) != SYNC_ERR_NONE) _exit(3);
      // SIGKILL ends the child without any cleanup, as a crashed HotSync would.
      if (killed) raise(SIGKILL);
      // Files may grow to 1 KiB only: the database cannot be written.
      signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{1024, 1024};
      setrlimit(RLIMIT_FSIZE, &limit);
      // _exit skips atexit handlers and stdio flushing in the forked copy of the test process.
      _exit(SyncDetachHandheld() == SYNC_ERR_STORAGE ? 0 : 4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (killed) {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    } else {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the failed write is reported";
    }
    // Neither the killed HotSync nor the failed write-back may change the original file.
    EXPECT_EQ(palm_test::ReadFile(path), before);
    // Only the two sample databases may be listed afterwards.
    EXPECT_EQ(palm::Handheld(folder.path()).List().size(), 2u) << "no partial file is left as a database";
  }
}

TEST_F(SyncManager, ResourcesByIndexAndType) {
  SyncDbHandle handle = 0;
  ASSERT_EQ(SyncOpenDB("Resources", 0, &handle, SYNC_MODE_READ | SYNC_MODE_WRITE), SYNC_ERR_NONE);
  uint8_t buffer[16] = {};
  SyncResourceInfo info{};
  info.dbHandle = handle;
  info.resourceIndex = 1;
  info.buffer = buffer;
  info.bufferSize = sizeof buffer;
  // Index 1 of the resource sample is 'code' ID 1, 2 bytes long.
  ASSERT_EQ(SyncReadResourceByIndex(&info), SYNC_ERR_NONE);
  EXPECT_EQ(info.resourceType, 0x636F6465u);  // 'code'
  EXPECT_EQ(info.resourceId, 1);
  EXPECT_EQ(info.resourceSize, 2u);
  const uint8_t text[] = "new";
  info.buffer = const_cast<uint8_t*>(text);
  info.bufferSize = 3;
  info.resourceId = 2;
  // resourceType still holds 'code' from the read; with ID 2, which no resource has, the write
  // adds a third resource.
  ASSERT_EQ(SyncWriteResource(&info), SYNC_ERR_NONE);
  info.buffer = buffer;
  info.bufferSize = sizeof buffer;
  // The lookup uses resourceType and resourceId and fills in the index, 2 for the new resource.
  ASSERT_EQ(SyncReadResourceByType(&info), SYNC_ERR_NONE);
  EXPECT_EQ(info.resourceIndex, 2u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 3), "new");
  uint16_t count = 0;
  ASSERT_EQ(SyncGetDBRecordCount(handle, &count), SYNC_ERR_NONE);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(SyncCloseDB(handle), SYNC_ERR_NONE);
}

TEST_F(SyncManager, InstallDeviceInfoAndFreeMemory) {
  palm_test::TempFolder source;
  palm::Handheld other(source.path());
  std::string error;
  ASSERT_EQ(other.Save(palm_test::SampleRecordDatabase("Installed"), error), palm::HandheldError::None);
  // Installing copies a database file from elsewhere into the handheld and keeps its stored dates.
  ASSERT_EQ(SyncInstallDatabaseFile((source.path() + "Installed.pdb").c_str()), SYNC_ERR_NONE);
  SyncDbInfo info;
  ASSERT_EQ(SyncFindDbByName(0, "Installed", &info), SYNC_ERR_NONE);
  EXPECT_EQ(info.recordCount, 3);
  EXPECT_EQ(info.modifyDate, 3850070500u);
  palm_test::WriteFile(source.path() + "bad.pdb", "short");
  // A 5-byte file is shorter than the 78-byte header, so the install reports it as damaged.
  EXPECT_EQ(SyncInstallDatabaseFile((source.path() + "bad.pdb").c_str()), SYNC_ERR_DAMAGED);

  palm::DeviceProfile profile;
  profile.deviceId = std::string(100, 'D');  // longer than the field: cut, terminated
  profile.memorySize = 100000;
  ASSERT_TRUE(palm::Handheld(folder.path()).WriteProfile(profile));
  SyncDeviceInfo device;
  ASSERT_EQ(SyncReadDeviceInfo(&device), SYNC_ERR_NONE);
  // The device ID is cut to the field size less one and always terminated.
  EXPECT_EQ(std::string(device.deviceId), std::string(sizeof device.deviceId - 1, 'D'));
  EXPECT_STREQ(device.osName, "Palm OS");
  EXPECT_EQ(device.memorySize, 100000u);
  uint32_t free = 0;
  ASSERT_EQ(SyncGetFreeMemory(&free), SYNC_ERR_NONE);
  // Free memory is the profile's memory size less what the databases use.
  EXPECT_EQ(free, 100000u - palm::Handheld(folder.path()).UsedBytes());
  EXPECT_EQ(device.freeMemory, free);
}

// These calls run with no handheld attached; a detach first ensures that.
TEST(SyncManagerDetached, AnswersNotAttachedAndConvertsByteOrder) {
  SyncDetachHandheld();
  SyncDbHandle handle;
  uint16_t count;
  EXPECT_EQ(SyncOpenDB("x", 0, &handle, SYNC_MODE_READ), SYNC_ERR_NOT_ATTACHED);
  EXPECT_EQ(SyncGetDBRecordCount(1, &count), SYNC_ERR_NOT_ATTACHED);
  // Attaching to a folder that does not exist fails, and no handheld is left attached.
  EXPECT_EQ(SyncAttachHandheld("/nonexistent/handheld"), SYNC_ERR_NOT_FOUND);

  const uint8_t bigEndian[4] = {0x12, 0x34, 0x56, 0x78};
  uint16_t word;
  uint32_t dword;
  std::memcpy(&word, bigEndian, 2);
  // The bytes go in exactly as the handheld stores them, so the checks below hold whatever the
  // host's byte order.
  std::memcpy(&dword, bigEndian, 4);
  EXPECT_EQ(SyncHHToHostWord(word), 0x1234);
  EXPECT_EQ(SyncHHToHostDWord(dword), 0x12345678u);
  const uint16_t back = SyncHostToHHWord(0x1234);
  const uint32_t backDword = SyncHostToHHDWord(0x12345678);
  // Converting back must reproduce the original big-endian bytes.
  EXPECT_EQ(std::memcmp(&back, bigEndian, 2), 0);
  EXPECT_EQ(std::memcmp(&backDword, bigEndian, 4), 0);
}

}  // namespace
