// CVDesktop's HostServices on a real handheld folder through the Sync Manager.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "palm/cvdesktop/address_text.h"
#include "palm/cvdesktop/handheld_host.h"
#include "palm/cvdesktop/target_list.h"
#include "palm/syncmgr/syncmgr.h"
#include "src/syncml/address.h"

namespace {

// Packs four characters into 32 bits with the first in the top byte. Each character is cast
// through uint8_t so bytes above 0x7F do not sign-extend.
constexpr uint32_t Code(const char (&text)[5]) {
  return (uint32_t(uint8_t(text[0])) << 24) | (uint32_t(uint8_t(text[1])) << 16) | (uint32_t(uint8_t(text[2])) << 8) |
         uint8_t(text[3]);
}

class Host : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/corvane-cvhost-XXXXXX";
    folder_ = std::string(mkdtemp(pattern)) + "/";
    // The device.ini values are what GetDeviceInfo reports later, and MemorySize is the upper
    // bound checked for GetFreeMemory.
    std::ofstream(folder_ + "device.ini") << "[device]\nOSName=Palm OS\nSwV=5.4.9\nScreenWidth=320\n"
                                             "ScreenHeight=320\nScreenDepth=16\nDevId=DEV-9\nLanguage=de\n"
                                             "Charset=windows-1252\nTimeZone=UTC\nEndianness=big\n"
                                             "SyncChannel=usb\nMemorySize=1048576\n";
    // Every test runs with the handheld attached; TearDown detaches it before deleting the folder.
    ASSERT_EQ(SyncAttachHandheld(folder_.c_str()), SYNC_ERR_NONE);
  }
  void TearDown() override {
    SyncDetachHandheld();
    std::filesystem::remove_all(folder_);
  }
  void CreateDatabase(const char* name, uint32_t type) {
    SyncCreateDbBlock block{};
    block.creator = Code("CVan");
    block.type = type;
    std::strcpy(block.name, name);
    ASSERT_EQ(SyncCreateDB(&block), SYNC_ERR_NONE);
    ASSERT_EQ(SyncCloseDB(block.dbHandle), SYNC_ERR_NONE);
  }
  // Checks the status for the address and returns the bytes, or an empty string when no buffer
  // came back. ReleaseBuffer is called in both cases.
  std::string Read(const std::string& uri, int32_t expectedStatus = 200) {
    void* data = nullptr;
    int32_t length = 0;
    EXPECT_EQ(host.ReadItem(uri.c_str(), &data, &length), expectedStatus) << uri;
    std::string text = data != nullptr ? std::string(static_cast<char*>(data), static_cast<size_t>(length)) : "";
    host.ReleaseBuffer(data);
    return text;
  }

  std::string folder_;
  // The path given here is what GetWorkFolder returns. Records themselves are reached through the
  // handheld attached in SetUp.
  HandheldHost host{"/work/folder/"};
};

TEST_F(Host, RecordsByAddressText) {
  CreateDatabase("MemoDB", Code("DATA"));
  int32_t id = -1;
  ASSERT_EQ(host.AddItem("DBNAME:MemoDB;", "hello", 5, &id), 200);
  ASSERT_GT(id, 0);
  // The count is 1 with an APPID part present, so the database is picked by its DBNAME part.
  EXPECT_EQ(host.CountItems("APPID:1001;DBNAME:MemoDB;"), 1);

  void* data = nullptr;
  int32_t length = 0;
  ItemAddress address;
  // Index 0 is the only record. The address comes back with the name split from its "pdb" suffix,
  // the record id from AddItem, and the database's creator and type.
  ASSERT_EQ(host.ReadItemAt("APPID:1001;DBNAME:MemoDB;", 0, &data, &length, &address), 200);
  EXPECT_EQ(std::string(static_cast<char*>(data), static_cast<size_t>(length)), "hello");
  host.ReleaseBuffer(data);
  EXPECT_STREQ(address.databaseName, "MemoDB");
  EXPECT_STREQ(address.databaseSuffix, "pdb");
  EXPECT_EQ(address.recordNumber, id);
  EXPECT_EQ(address.creator, Code("CVan"));
  EXPECT_EQ(address.recordType, Code("DATA"));
  // Index 1 lies past the last record and yields 400.
  EXPECT_EQ(host.ReadItemAt("DBNAME:MemoDB;", 1, &data, &length, &address), 400);

  // A full address with suffix, creator, record id and type reaches the same record that AddItem
  // created.
  const std::string record = "DBNAME:MemoDB.pdb;CRTR:CVan;RECID:" + std::to_string(id) + ";RECTYPE:DATA;";
  EXPECT_EQ(Read(record), "hello");
  EXPECT_EQ(host.ReplaceItem(record.c_str(), "bye", 3), 200);
  EXPECT_EQ(Read(record), "bye");
  EXPECT_EQ(host.DeleteItem(record.c_str(), 0), 200);
  EXPECT_EQ(host.CountItems("DBNAME:MemoDB;"), 0);
  // After the delete, reading by the same address must give 400, which Read checks.
  Read(record, 400);
  EXPECT_EQ(host.ReplaceItem(record.c_str(), "x", 1), 400);
  EXPECT_EQ(host.DeleteItem(record.c_str(), 0), 400);
  EXPECT_EQ(host.CountItems("DBNAME:Missing;"), 0);
  // Counting in a missing database gives zero, but adding to it fails with 400.
  EXPECT_EQ(host.AddItem("DBNAME:Missing;", "x", 1, &id), 400);
}

TEST_F(Host, DatabaseTimesCountFrom1970) {
  CreateDatabase("Times", Code("DATA"));
  SyncDbInfo info{};
  ASSERT_EQ(SyncFindDbByName(0, "Times", &info), SYNC_ERR_NONE);
  uint32_t created = 0, modified = 0;
  EXPECT_EQ(host.GetDatabaseTimes("Times", &created, &modified), 0);
  // The host reports the Sync Manager's create and modify stamps minus 2082844800.
  EXPECT_EQ(created, info.createDate - 2082844800u);
  EXPECT_EQ(modified, info.modifyDate - 2082844800u);
  EXPECT_NE(host.GetDatabaseTimes("Nope", &created, &modified), 0);
  // A target the session added from a server Alert is named with its suffix.
  uint32_t suffixedModified = 0;
  // A name carrying ".pdb" resolves to the same database and the same times.
  EXPECT_EQ(host.GetDatabaseTimes("Times.pdb", &created, &suffixedModified), 0);
  EXPECT_EQ(suffixedModified, modified);
}

TEST_F(Host, PreferencesRecordIsTheOneWhoseFirstWordIsZero) {
  CreateDatabase("cvane-prefs", Code("data"));
  SyncDbHandle handle = 0;
  ASSERT_EQ(SyncOpenDB("cvane-prefs", 0, &handle, SYNC_MODE_READ | SYNC_MODE_WRITE), SYNC_ERR_NONE);
  // The other record's first word is 0x0101. The prefs record's is zero, so ReadPreferences must
  // pick it even though it is written second.
  std::string other(398, '\x01'), prefs(398, '\0');
  // Byte 2 stays zero, so the big-endian number1 at bytes 2 and 3 is 225.
  prefs[3] = static_cast<char>(225);
  prefs[4] = 0x1F;  // port 8080, big-endian
  prefs[5] = static_cast<char>(0x90);
  prefs.replace(160, 5, "alice");
  for (std::string* bytes : {&other, &prefs}) {
    SyncRecordInfo record{};
    record.dbHandle = handle;
    record.buffer = reinterpret_cast<uint8_t*>(bytes->data());
    record.bufferSize = static_cast<uint32_t>(bytes->size());
    ASSERT_EQ(SyncWriteRecord(&record), SYNC_ERR_NONE);
  }
  SyncCloseDB(handle);

  uint8_t record[kPrefsRecordSize] = {};
  ASSERT_TRUE(host.ReadPreferences(record));
  uint16_t number1, port;
  // memcpy yields host-order values equal to 225 and 8080, so ReadPreferences hands back the
  // numbers already converted from big-endian.
  std::memcpy(&number1, record + 2, 2);
  std::memcpy(&port, record + 4, 2);
  EXPECT_EQ(number1, 225);
  EXPECT_EQ(port, 8080);
  EXPECT_STREQ(reinterpret_cast<char*>(record) + 160, "alice");

  port = 80;
  // The port is written in host order; the check below expects WritePreferences to store it as
  // 0x00 0x50.
  std::memcpy(record + 4, &port, 2);
  EXPECT_EQ(host.WritePreferences(record), 0);
  ASSERT_EQ(SyncOpenDB("cvane-prefs", 0, &handle, SYNC_MODE_READ), SYNC_ERR_NONE);
  uint8_t stored[398] = {};
  SyncRecordInfo info{};
  info.dbHandle = handle;
  // Index 1 is the prefs record, because it was written after the other one.
  info.recordIndex = 1;
  info.buffer = stored;
  info.bufferSize = sizeof stored;
  ASSERT_EQ(SyncReadRecordByIndex(&info), SYNC_ERR_NONE);
  SyncCloseDB(handle);
  EXPECT_EQ(stored[4], 0);
  EXPECT_EQ(stored[5], 80);
  // number1's low byte is unchanged, so the write rewrites the record from the buffer without
  // losing fields read earlier.
  EXPECT_EQ(stored[3], 225);
}

TEST_F(Host, NoPreferencesDatabaseMeansNoRead) {
  uint8_t record[kPrefsRecordSize] = {};
  EXPECT_FALSE(host.ReadPreferences(record));
  // Without the cvane-prefs database, reading fails and writing returns -1.
  EXPECT_EQ(host.WritePreferences(record), -1);
}

TEST_F(Host, DeviceRecordAndMemoryComeFromTheHandheld) {
  DeviceInfo* info = host.GetDeviceInfo();
  ASSERT_NE(info, nullptr);
  EXPECT_STREQ(info->swVersion, "5.4.9");
  EXPECT_STREQ(info->devId, "DEV-9");
  EXPECT_STREQ(info->language, "de");
  EXPECT_STREQ(info->syncChannel, "usb");
  EXPECT_EQ(info->screenDepth, 16);
  EXPECT_GT(host.GetFreeMemory(), 0u);
  // Free memory must be positive and no more than the MemorySize given in device.ini.
  EXPECT_LE(host.GetFreeMemory(), 1048576u);
  host.ReleaseDeviceInfo(info);
  EXPECT_STREQ(host.GetWorkFolder(), "/work/folder/");
}

TEST(AddressText, RecordIdsAndDatabaseNames) {
  struct Case {
    const char* uri;
    bool hasId;
    uint32_t id;
    const char* database;
  };
  // An id comes only from a RECID part followed by digits: ENDRECID, letters and an empty value
  // give none, while BEGINRECID:3 is passed over for the later RECID:4. The database is the DBNAME
  // value without ".pdb", a bare name loses its suffix, text without DBNAME is returned whole, and
  // null gives an empty string.
  const Case cases[] = {
      {"DBNAME:Notes.pdb;RECID:7;", true, 7, "Notes"},
      {"RECID:12", true, 12, "RECID:12"},
      {"DBNAME:X;ENDRECID:9;", false, 0, "X"},
      {"BEGINRECID:3;RECID:4;", true, 4, "BEGINRECID:3;RECID:4;"},
      {"DBNAME:Y;RECID:abc;", false, 0, "Y"},
      {"DBNAME:Y;RECID:;", false, 0, "Y"},
      {"Notes.pdb", false, 0, "Notes"},
      {nullptr, false, 0, ""},
  };
  for (const Case& c : cases) {
    uint32_t id = 0;
    // id is compared only when a record id was found, since a failed parse leaves its value
    // unchecked.
    EXPECT_EQ(AddressRecordId(c.uri, id), c.hasId) << (c.uri ? c.uri : "(null)");
    if (c.hasId) {
      EXPECT_EQ(id, c.id);
    }
    EXPECT_EQ(AddressDatabase(c.uri), c.database) << (c.uri ? c.uri : "(null)");
  }
}

TEST(TargetListFile, CompletedSlowAndRefreshSyncsAskForTwoWayNextTime) {
  char pattern[] = "/tmp/corvane-targets-XXXXXX";
  const std::string path = std::string(mkdtemp(pattern)) + "/Corvane.dat";
  // Completed syncs with state 4 in modes 201, 203 and 205 are written back as 200. Modes 200, 202
  // and 204 stay as they are, as does any mode when completed is 0 or the state is not 4.
  const struct {
    unsigned mode;
    uint8_t completed;
    int32_t state;
    unsigned written;
  } cases[] = {
      {201, 1, 4, 200}, {203, 1, 4, 200}, {205, 1, 4, 200},  // caught up: two-way next
      {200, 1, 4, 200}, {202, 1, 4, 202}, {204, 1, 4, 204},  // standing choices stay
      {201, 1, 7, 201}, {201, 0, 5, 201}, {205, 0, 8, 205},  // not completed: ask again
  };
  for (const auto& c : cases) {
    // Each case starts from one line: name, application id, mode 200, and last and next anchors of
    // zero.
    std::ofstream(path, std::ios::trunc) << "Notes\t1001\t200\t0\t0\n";
    TargetList list;
    std::string error;
    ASSERT_TRUE(list.Load(path, error)) << error;
    list.First()->syncMode = static_cast<uint8_t>(c.mode);
    list.First()->completed = c.completed;
    list.First()->finalState = c.state;
    ASSERT_TRUE(list.Save(path));
    TargetList reread;
    ASSERT_TRUE(reread.Load(path, error)) << error;
    // unsigned{} makes a failure message print the mode as a number rather than a character.
    EXPECT_EQ(unsigned{reread.First()->syncMode}, c.written) << c.mode << " state " << c.state;
  }
  std::filesystem::remove_all(std::filesystem::path(path).parent_path());
}

TEST(TargetListFile, MalformedLinesAreRefused) {
  char pattern[] = "/tmp/corvane-targets-XXXXXX";
  const std::string folder = std::string(mkdtemp(pattern)) + "/";
  // Load accepts comment and blank lines, an empty application id, a negative last anchor and
  // trailing KEY=VALUE fields. It refuses four fields, mode 300, a mode that is not a number, and
  // an extra field without '='.
  const std::pair<const char*, bool> cases[] = {
      {"Notes\t1001\t200\t0\t0\n", true},        {"# comment\n\nNotes\t\t0\t-5\t9\tK=V\n", true},
      {"Notes\t1001\t200\t0\n", false},          {"Notes\t1001\t300\t0\t0\n", false},
      {"Notes\t1001\tx\t0\t0\n", false},         {"Notes\t1001\t200\t0\t0\tnoequals\n", false},
  };
  for (const auto& [contents, ok] : cases) {
    std::ofstream(folder + "Corvane.dat", std::ios::trunc) << contents;
    TargetList list;
    std::string error;
    EXPECT_EQ(list.Load(folder + "Corvane.dat", error), ok) << contents;
    // The error text is empty exactly when Load succeeds.
    EXPECT_EQ(error.empty(), ok) << error;
  }
  TargetList missing;
  std::string error;
  // A missing file loads as an empty list, and First() then returns null.
  EXPECT_TRUE(missing.Load(folder + "none.dat", error));
  EXPECT_EQ(missing.First(), nullptr);
  std::filesystem::remove_all(folder);
}

}  // namespace
