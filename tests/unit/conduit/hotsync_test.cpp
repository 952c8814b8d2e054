// The conduit run by `palm hotsync` as a registered conduit: a registration
// file dropped into the user's folder becomes the handheld's record.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "palm/syncmgr/syncmgr.h"

namespace {

namespace fs = std::filesystem;

// The test drives the built `palm` tool through shell commands, so CORVANE_BIN must point at the
// built binaries. Each std::system call must return 0, or the test stops before the sync is
// checked.
TEST(HotSync, RunsTheConduitOverTheUsersFolder) {
  char pattern[] = "/tmp/cvregistration-hotsync-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string desktop = std::string(pattern) + "/";
  // Every command shares the same `--desktop` root, so init, user add, conduit add and hotsync all
  // act on the one temporary tree. The trailing space lets the subcommand be appended directly.
  const std::string palm = std::string(CORVANE_BIN) + "/palm --desktop " + desktop + " ";
  const std::string quiet = " </dev/null >/dev/null";
  ASSERT_EQ(std::system((palm + "init" + quiet).c_str()), 0);
  ASSERT_EQ(std::system((palm + "user add Alice" + quiet).c_str()), 0);
  ASSERT_EQ(std::system((palm + "conduit add CVrg " + CORVANE_BIN + "/CVRegistration.dll --folder CVRegistration" +
                         quiet).c_str()),
            0);
  const std::string folder = desktop + "Alice/CVRegistration/";
  fs::create_directories(folder);
  // The file holds eight comma-separated fields. The second, 8080, should land big-endian in bytes
  // 4 and 5, and the fifth, sixth and eighth texts at offsets 160, 235 and 320.
  std::ofstream(folder + "alice.reg") << "1,8080,a,b,alice,secret,e,127.0.0.1";

  ASSERT_EQ(std::system((palm + "hotsync Alice" + quiet).c_str()), 0);
  // The conduit removes a file once it has imported it, so the file being gone shows the import
  // ran.
  EXPECT_FALSE(fs::exists(folder + "alice.reg"));

  // The handheld is opened through the Sync Manager after the hotsync command has exited, and it
  // is detached again before the folder is removed.
  ASSERT_EQ(SyncAttachHandheld((desktop + "Alice/Handheld/").c_str()), SYNC_ERR_NONE);
  SyncDbHandle db = 0;
  ASSERT_EQ(SyncOpenDB("cvane-prefs", 0, &db, SYNC_MODE_READ), SYNC_ERR_NONE);
  // The buffer is exactly one record long, and recordSize is checked on its own to confirm the
  // stored record fills all 398 bytes.
  uint8_t record[398] = {};
  SyncRecordInfo block{};
  block.dbHandle = db;
  block.buffer = record;
  block.bufferSize = sizeof record;
  ASSERT_EQ(SyncReadRecordByIndex(&block), SYNC_ERR_NONE);
  SyncCloseDB(db);
  SyncDetachHandheld();
  EXPECT_EQ(block.recordSize, 398u);
  EXPECT_EQ(record[4], 0x1F);  // port 8080, big-endian
  EXPECT_EQ(record[5], 0x90);
  EXPECT_STREQ(reinterpret_cast<const char*>(record + 160), "alice");
  EXPECT_STREQ(reinterpret_cast<const char*>(record + 235), "secret");
  EXPECT_STREQ(reinterpret_cast<const char*>(record + 320), "127.0.0.1");
  fs::remove_all(desktop);
}

}  // namespace
