/*
 * Gives each test a fresh temporary folder holding Handheld and CVRegistration subfolders. SetUp
 * attaches the Sync Manager to the handheld folder, and TearDown detaches it and deletes the whole
 * tree. MakePrefsDb and PrefsRecords write and read "cvane-prefs" through Sync Manager calls, so
 * they work only between SetUp and TearDown.
 */
#include "handheld_fixture.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

void HandheldTest::SetUp() {
  // mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable array, and afterwards
  // it holds the new folder's path.
  char pattern[] = "/tmp/cvregistration-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  root_ = pattern;
  handheld_ = root_ + "/Handheld/";
  conduitFolder_ = root_ + "/CVRegistration/";
  std::filesystem::create_directories(handheld_);
  std::filesystem::create_directories(conduitFolder_);
  // A fatal failure here skips the test body, but gtest still runs TearDown, which removes the
  // folder.
  ASSERT_EQ(SyncAttachHandheld(handheld_.c_str()), SYNC_ERR_NONE);
}

void HandheldTest::TearDown() {
  SyncDetachHandheld();
  std::filesystem::remove_all(root_);
}

void HandheldTest::WriteConduitFile(const std::string& name, const std::string& bytes) const {
  std::ofstream(ConduitFile(name), std::ios::binary) << bytes;
}

void HandheldTest::MakePrefsDb(const std::vector<Bytes>& records) const {
  SyncCreateDbBlock create{};
  create.creator = 0x4356616E;
  std::strcpy(create.name, "cvane-prefs");
  create.type = 0x64617461;
  create.version = 1;
  ASSERT_EQ(SyncCreateDB(&create), SYNC_ERR_NONE);
  // Each record is copied because SyncRecordInfo takes a non-const buffer pointer.
  for (Bytes record : records) {
    SyncRecordInfo block{};
    block.dbHandle = create.dbHandle;
    block.buffer = record.data();
    block.bufferSize = static_cast<uint32_t>(record.size());
    ASSERT_EQ(SyncWriteRecord(&block), SYNC_ERR_NONE);
  }
  SyncCloseDB(create.dbHandle);
}

std::vector<Bytes> HandheldTest::PrefsRecords() const {
  std::vector<Bytes> records;
  SyncDbHandle db = 0;
  EXPECT_EQ(SyncOpenDB("cvane-prefs", 0, &db, SYNC_MODE_READ), SYNC_ERR_NONE);
  // A failed open leaves db at 0; the EXPECT above has already recorded the failure, and an empty
  // list is returned.
  if (db == 0) return records;
  uint16_t count = 0;
  EXPECT_EQ(SyncGetDBRecordCount(db, &count), SYNC_ERR_NONE);
  for (uint16_t i = 0; i < count; ++i) {
    Bytes buffer(1024);
    SyncRecordInfo block{};
    block.dbHandle = db;
    block.recordIndex = i;
    block.buffer = buffer.data();
    block.bufferSize = static_cast<uint32_t>(buffer.size());
    EXPECT_EQ(SyncReadRecordByIndex(&block), SYNC_ERR_NONE);
    // The buffer is cut back to the size the read reports, so each entry holds only the record's
    // bytes.
    buffer.resize(block.recordSize);
    records.push_back(buffer);
  }
  SyncCloseDB(db);
  return records;
}
