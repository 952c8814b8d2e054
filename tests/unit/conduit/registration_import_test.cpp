/*
 * Tests that a comma-separated registration file becomes one 398-byte record of the handheld's
 * cvane-prefs database and is deleted once imported. An existing record with a zero first word is
 * replaced rather than joined by a second one. Expected records are built by Record and compared
 * field by field along kLayout, so a failure names the field. The HandheldTest fixture supplies
 * the handheld and conduit folders, file writing and PrefsRecords. Folder import is checked for
 * processing order, for non-regular entries left in place, and for a folder that cannot be listed.
 */
#include "conduit/registration_import.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <filesystem>
#include <string>

#include "handheld_fixture.h"

namespace {

// The eleven kLayout fields tile this size exactly: the last one starts at 395 and is 3 bytes
// long.
constexpr size_t kRecordSize = 398;

struct RecordField {
  const char* name;
  size_t offset;
  size_t size;
};
// Record reads entries 4 to 9 as the six text fields in file order, so the table must stay in
// offset order.
constexpr std::array<RecordField, 11> kLayout = {{
    {"marker", 0, 2},
    {"number1", 2, 2},
    {"serverPort", 4, 2},
    {"reserved1", 6, 4},
    {"text1", 10, 75},
    {"text2", 85, 75},
    {"userName", 160, 75},
    {"password", 235, 75},
    {"text5", 310, 10},
    {"serverAddress", 320, 75},
    {"reserved2", 395, 3},
}};

// A record as the import should write it: numbers big-endian, texts cut to
// their field and zero padded, reserved bytes as given.
Bytes Record(uint16_t number1, uint16_t port, const std::array<std::string, 6>& texts,
             uint8_t reserved = 0) {
  // The marker bytes 0 and 1 stay zero, the mark the import uses to recognise its own record in an
  // existing database.
  Bytes record(kRecordSize, 0);
  record[2] = static_cast<uint8_t>(number1 >> 8);
  record[3] = static_cast<uint8_t>(number1);
  record[4] = static_cast<uint8_t>(port >> 8);
  record[5] = static_cast<uint8_t>(port);
  for (size_t i = 0; i < 6; ++i) {
    const RecordField& field = kLayout[4 + i];
    const std::string& text = texts[i];
    // A longer text is cut to the field size with nothing appended. A text exactly as long as its
    // field therefore has no terminator.
    std::copy_n(text.begin(), std::min(text.size(), field.size), record.begin() + field.offset);
  }
  // Both reserved areas, bytes 6 to 9 and 395 to 397, get the same value, so a caller expecting
  // bytes kept from an existing record passes that record's fill.
  for (size_t i : {6, 7, 8, 9, 395, 396, 397}) record[i] = reserved;
  return record;
}

// Compares two records field by field, so a failure names the field.
void ExpectRecord(const Bytes& actual, const Bytes& expected) {
  // ASSERT returns from this helper only. A wrong size ends the comparison before any iterator
  // past the end is formed.
  ASSERT_EQ(actual.size(), kRecordSize);
  for (const RecordField& field : kLayout) {
    EXPECT_EQ(Bytes(actual.begin() + field.offset, actual.begin() + field.offset + field.size),
              Bytes(expected.begin() + field.offset, expected.begin() + field.offset + field.size))
        << "field " << field.name;
  }
}

class RegistrationImport : public HandheldTest {};

// The second field, 80, should be stored as 0x00 0x50, which the checks after ExpectRecord confirm
// byte by byte.
TEST_F(RegistrationImport, FileBecomesTheRecordOfANewDatabase) {
  WriteConduitFile("reg", "1,80,a,b,c,d,e,f");
  ImportRegistrationFile(ConduitFile("reg").c_str());
  EXPECT_FALSE(std::filesystem::exists(ConduitFile("reg")));
  const std::vector<Bytes> records = PrefsRecords();
  ASSERT_EQ(records.size(), 1u);
  ExpectRecord(records[0], Record(1, 80, {"a", "b", "c", "d", "e", "f"}));
  EXPECT_EQ(records[0][4], 0x00);  // port 80 is stored big-endian
  EXPECT_EQ(records[0][5], 0x50);
}

TEST_F(RegistrationImport, TextsFillTheirFieldsWithoutTerminatorOrAreCut) {
  const std::string full(75, 'A');
  const std::string over = std::string(75, 'B') + "Z";
  // Spaces around the fifth text are trimmed while inner ones are kept. A quoted field may hold a
  // comma, and a doubled quote becomes one. The 12-character seventh field is cut to ten.
  WriteConduitFile("reg", "7,8," + full + "," + over + ",  John  Doe  ,\"p,w \"\"x\"\"\",0123456789AB,host");
  ImportRegistrationFile(ConduitFile("reg").c_str());
  const std::vector<Bytes> records = PrefsRecords();
  ASSERT_EQ(records.size(), 1u);
  ExpectRecord(records[0],
               Record(7, 8, {full, std::string(75, 'B'), "John  Doe", "p,w \"x\"", "0123456789", "host"}));
  EXPECT_EQ(records[0][84], 'A');  // text1 runs into text2 with no terminator
  EXPECT_EQ(records[0][85], 'B');
}

struct HostileCase {
  const char* name;
  std::string contents;
  Bytes expected;
};

TEST_F(RegistrationImport, HostileFilesAreImportedWithinTheRecord) {
  // The binary literal's length of 18 keeps its embedded NUL and drops the final x. Its first
  // field is numbered the FieldNumber way, (1 - 48) * 10 + (2 - 48), wrapped to 16 bits. With CR
  // LF, CR and LF each end a field: 1, empty port (0), 80, empty, a, empty, b. Ten million nines
  // wrap to 65535, because 10^n is a multiple of 65536 once n is 16 or more.
  const std::string huge(10 * 1024 * 1024, 'z');
  const HostileCase cases[] = {
      {"empty", "", Record(0, 0, {})},
      {"binary with NULs", std::string("\x01\x02,9,\x80\xff\"q\0,hidden,x", 18),
       Record(static_cast<uint16_t>((0x01 - 48) * 10 + (0x02 - 48)), 9, {"\x80\xff" "q"})},
      {"ten megabytes in one text", "1,2," + huge + ",u", Record(1, 2, {std::string(75, 'z'), "u"})},
      {"ten megabytes of digits", std::string(10 * 1024 * 1024, '9') + ",5", Record(65535, 5, {})},
      {"lines with CR LF", "1\r\n80\r\na\r\nb", Record(1, 0, {"80", "", "a", "", "b"})},
      {"fields past the eighth", "1,2,a,b,c,d,e,f,g,h", Record(1, 2, {"a", "b", "c", "d", "e", "f"})},
  };
  for (const HostileCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Removing the database before each case makes every case create a fresh one holding a single
    // record.
    std::filesystem::remove(handheld_ + "cvane-prefs.pdb");
    WriteConduitFile("reg", c.contents);
    ImportRegistrationFile(ConduitFile("reg").c_str());
    EXPECT_FALSE(std::filesystem::exists(ConduitFile("reg")));
    const std::vector<Bytes> records = PrefsRecords();
    ASSERT_EQ(records.size(), 1u);
    ExpectRecord(records[0], c.expected);
  }
}

TEST_F(RegistrationImport, ReplacesTheRegistrationRecordKeepingItsReservedBytes) {
  // The 0x11 fill makes the first word 0x1111, so the import must skip this record.
  const Bytes other(kRecordSize, 0x11);  // first word 0x1111: not the registration record
  Bytes registration(kRecordSize, 0xAA);
  // Only the first two bytes are zero. The 0xAA elsewhere lets the check see reserved bytes kept
  // while numbers and texts are overwritten with zero padding.
  registration[0] = registration[1] = 0;
  MakePrefsDb({other, registration});
  WriteConduitFile("reg", "5,6,u,v,w,x,y,z");
  ImportRegistrationFile(ConduitFile("reg").c_str());
  const std::vector<Bytes> records = PrefsRecords();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0], other);
  ExpectRecord(records[1], Record(5, 6, {"u", "v", "w", "x", "y", "z"}, 0xAA));
}

TEST_F(RegistrationImport, AddsARecordWhenNoneIsTheRegistrationRecord) {
  const Bytes other(kRecordSize, 0x11);
  // A three-byte record whose first word is 0x0001 is also skipped, so a third record is appended.
  const Bytes shortOther = {0x00, 0x01, 0x02};
  MakePrefsDb({other, shortOther});
  WriteConduitFile("reg", "5,6,u");
  ImportRegistrationFile(ConduitFile("reg").c_str());
  const std::vector<Bytes> records = PrefsRecords();
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0], other);  // the records looked at are left alone
  EXPECT_EQ(records[1], shortOther);
  ExpectRecord(records[2], Record(5, 6, {"u"}));
}

TEST_F(RegistrationImport, FileStaysWhenTheHandheldCannotBeReached) {
  WriteConduitFile("reg", "1,2,a");
  // With the handheld detached the import fails. The file stays for a later sync, and no database
  // appears once the handheld is attached again.
  SyncDetachHandheld();
  ImportRegistrationFile(ConduitFile("reg").c_str());
  EXPECT_TRUE(std::filesystem::exists(ConduitFile("reg")));
  ASSERT_EQ(SyncAttachHandheld(handheld_.c_str()), SYNC_ERR_NONE);
  EXPECT_FALSE(std::filesystem::exists(handheld_ + "cvane-prefs.pdb"));
}

TEST_F(RegistrationImport, FolderImportsEveryFileInListingOrder) {
  WriteConduitFile("a.reg", "1,1,first");
  WriteConduitFile(".hidden", "2,2,second");  // lists before "a.reg"
  WriteConduitFile("b", "3,3,third");
  std::filesystem::create_directory(ConduitFile("sub"));
  std::filesystem::create_symlink(root_ + "/missing", ConduitFile("unreadable"));
  // mkfifo must succeed so the folder import is shown to pass over the pipe without blocking on
  // it.
  ASSERT_EQ(mkfifo(ConduitFile("pipe").c_str(), 0600), 0);  // opening it would wait for a writer

  // The result is true even though some entries are not imported. Only a folder that cannot be
  // listed, or a null path, gives false.
  EXPECT_TRUE(ImportRegistrationFolder(conduitFolder_.c_str()));
  for (const char* gone : {"a.reg", ".hidden", "b"}) {
    EXPECT_FALSE(std::filesystem::exists(ConduitFile(gone))) << gone;
  }
  EXPECT_TRUE(std::filesystem::is_directory(ConduitFile("sub")));
  EXPECT_TRUE(std::filesystem::is_symlink(ConduitFile("unreadable")));
  EXPECT_TRUE(std::filesystem::is_fifo(ConduitFile("pipe")));
  const std::vector<Bytes> records = PrefsRecords();
  ASSERT_EQ(records.size(), 1u);  // each file replaced the record of the one before
  // The surviving record holds "third", so the file "b" was imported last.
  ExpectRecord(records[0], Record(3, 3, {"third"}));
}

TEST_F(RegistrationImport, FolderThatCannotBeListed) {
  EXPECT_FALSE(ImportRegistrationFolder((root_ + "/nowhere/").c_str()));
  EXPECT_FALSE(ImportRegistrationFolder(nullptr));
}

}  // namespace
