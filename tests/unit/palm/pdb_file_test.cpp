// The database file format: round trips and damaged files.
#include <gtest/gtest.h>

#include "palm/handheld/big_endian.h"
#include "palm/handheld/pdb_file.h"
#include "test_support.h"

namespace {

using palm::PalmDatabase;

// Two databases count as the same when the test-support listings match and the attributes, backup
// flag, modification number and unique-ID seed are equal; fields outside these and the listing are
// not compared here.
void ExpectSame(const PalmDatabase& a, const PalmDatabase& b) {
  EXPECT_EQ(palm_test::ToolListing(a), palm_test::ToolListing(b));
  EXPECT_EQ(a.attributes, b.attributes);
  EXPECT_EQ(a.backedUp, b.backedUp);
  EXPECT_EQ(a.modNumber, b.modNumber);
  EXPECT_EQ(a.uniqueIdSeed, b.uniqueIdSeed);
}

// A failed serialization is recorded as a test failure with its error text, but the function still
// returns whatever is in the buffer so the calling test runs on.
std::string Serialized(const PalmDatabase& db) {
  std::string bytes, error;
  EXPECT_TRUE(palm::SerializeDatabase(db, bytes, error)) << error;
  return bytes;
}

// Each database goes through write, size check, parse and a second write. The set covers a record
// database, a resource database, one with no records at all and one with a 31-character name.
TEST(PdbFile, RoundTripsRecordAndResourceDatabases) {
  PalmDatabase empty;
  empty.name = "Empty";
  // 31 characters is the longest accepted name; 32 is refused in RefusesWhatTheFormatCannotHold.
  PalmDatabase longName = palm_test::SampleRecordDatabase(std::string(31, 'n'));
  for (const PalmDatabase& db : {palm_test::SampleRecordDatabase("Records"),
                                 palm_test::SampleResourceDatabase("Resources"), empty, longName}) {
    const std::string bytes = Serialized(db);
    // DatabaseFileSize must predict the serialized length exactly, so callers can size a file
    // before writing it.
    EXPECT_EQ(bytes.size(), palm::DatabaseFileSize(db));
    PalmDatabase back;
    std::string error;
    ASSERT_TRUE(palm::ParseDatabase(bytes, back, error)) << db.name << ": " << error;
    ExpectSame(db, back);
    // Writing the parsed copy again must give identical bytes, so parsing loses nothing the writer
    // uses.
    EXPECT_EQ(Serialized(back), bytes) << db.name;
  }
}

// The header takes 78 bytes, then 8-byte record entries, a 2-byte gap, the app-info block, the
// sort-info block and the record data, in that order.
TEST(PdbFile, WritesTheStandardLayout) {
  const std::string bytes = Serialized(palm_test::SampleRecordDatabase("Layout"));
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  EXPECT_EQ(std::string(bytes.data(), 7), std::string("Layout\0", 7));
  // The big-endian record count sits at offset 76, just before the entry list at 78.
  EXPECT_EQ(palm::ReadBig16(p + 76), 3);                          // record count
  // With three entries the app-info block starts at 78 + 24 + 2 = 104. Its 9 bytes put sort-info
  // at 113, and sort-info's 4 bytes put the first record at 117.
  EXPECT_EQ(palm::ReadBig32(p + 52), 78u + 3 * 8 + 2);            // app-info right after list and gap
  EXPECT_EQ(palm::ReadBig32(p + 56), 78u + 3 * 8 + 2 + 9);        // sort-info after app-info
  EXPECT_EQ(palm::ReadBig32(p + 78), 78u + 3 * 8 + 2 + 9 + 4);    // first record after sort-info
  // Byte 4 of a record entry holds flag bits and category together: 0x43 is the 0x40 flag plus
  // category 3 in the low nibble.
  EXPECT_EQ(p[78 + 4], 0x43);                                     // dirty, category 3
  // The entry's last three bytes are the unique ID, here 0x100.
  EXPECT_EQ(palm::ReadBig24(p + 78 + 5), 0x100u);
}

// An empty name, a 32-character name with no room left for its terminator, and a name with an
// embedded NUL must each be refused before any bytes are produced.
TEST(PdbFile, RefusesWhatTheFormatCannotHold) {
  PalmDatabase db;
  std::string bytes, error;
  for (const std::string& name : {std::string(), std::string(32, 'x'), std::string("a\0b", 3)}) {
    db.name = name;
    EXPECT_FALSE(palm::SerializeDatabase(db, bytes, error)) << name;
  }
  db.name = "Many";
  // Default-constructed records are enough, because the entry count alone exceeds the limit.
  db.records.resize(palm::kMaxEntries + 1);
  EXPECT_FALSE(palm::SerializeDatabase(db, bytes, error));
  EXPECT_NE(error.find("too many entries"), std::string::npos) << error;
}

// Overwrites a big-endian 32-bit field of a valid file.
std::string WithField(std::string bytes, size_t offset, uint32_t value) {
  // The replacement is exactly 4 bytes, so the file keeps its length and every other offset stays
  // valid.
  std::string field;
  palm::AppendBig32(field, value);
  bytes.replace(offset, 4, field);
  return bytes;
}

// Every damaged file must fail to parse, and the error text must contain the case's message, so
// each failure names its cause.
TEST(PdbFile, DamagedFilesGiveClearErrors) {
  const std::string good = Serialized(palm_test::SampleRecordDatabase("Damaged"));
  const std::string resources = Serialized(palm_test::SampleResourceDatabase("DamagedRes"));
  // These are the offsets of the three record entries; the first 4 bytes of each entry are the
  // record's data offset.
  const size_t firstRecord = 78, secondRecord = 78 + 8, thirdRecord = 78 + 16;
  std::string unterminated = good;
  // All 32 bytes of the name field become 'A', leaving no terminating NUL.
  unterminated.replace(0, 32, std::string(32, 'A'));
  std::string tooManyEntries = good;
  // Offset 76 is the high byte of the count, so the count goes from 3 to 0x1003 = 4099. That needs
  // 32792 bytes of entries, far past the end of the file.
  tooManyEntries[76] = '\x10';
  // In the cases, offset 72 is the field pointing to a further entry list, and a 90-byte file
  // stops inside the 102-byte list. Resource entries are 10 bytes, so the second one's offset
  // field is at 78 + 10 + 6. A 115-byte file ends inside the sort-info block, which runs from 113
  // to 117.
  const struct {
    const char* what;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"empty file", "", "truncated header"},
      {"truncated header", good.substr(0, 77), "truncated header"},
      {"unterminated name", unterminated, "not terminated"},
      {"empty name", std::string(1, '\0') + good.substr(1), "name is empty"},
      {"chained list", WithField(good, 72, 500), "chained"},
      {"entry list past the end", tooManyEntries, "entry list truncated"},
      {"list cut short", good.substr(0, 90), "entry list truncated"},
      {"record offset past the end", WithField(good, thirdRecord, 100000), "record 2 offset 100000 is out of range"},
      {"record offset inside the list", WithField(good, firstRecord, 20), "record 0 offset 20 is out of range"},
      {"overlapping records", WithField(good, secondRecord, 110), "record 1 at offset 110 overlaps record 0"},
      {"app-info after the records", WithField(good, 52, static_cast<uint32_t>(good.size() - 1)), "overlaps"},
      {"app-info past the end", WithField(good, 52, 0x7FFFFFFF), "app-info block offset"},
      {"resource offset past the end", WithField(resources, 78 + 10 + 6, 9999), "resource 1 offset 9999"},
      {"truncated file", good.substr(0, 115), "out of range"},
  };
  // A fresh database and error string for each case keep one case's leftovers from hiding
  // another's message.
  for (const auto& c : cases) {
    PalmDatabase db;
    std::string error;
    EXPECT_FALSE(palm::ParseDatabase(c.bytes, db, error)) << c.what;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
  }
}

// The file is built by hand from a normal one. The two gap bytes are dropped, every offset behind
// them is moved back by 2, and the empty sort-info block is pointed at the first record's new
// start.
TEST(PdbFile, AcceptsZeroLengthBlocksAndNoGap) {
  // Other tools may point an empty sort-info at the first record and leave
  // out the two bytes after the list.
  PalmDatabase db = palm_test::SampleRecordDatabase("NoGap");
  db.appInfo.clear();
  db.sortInfo.clear();
  // An empty record shares its offset with the record after it, so zero-length records must pass
  // the overlap check.
  db.records[1].data.clear();
  std::string bytes = Serialized(db);
  // Removes the gap at 78 + 24 = 102; everything after it moves 2 bytes forward.
  bytes.erase(78 + 3 * 8, 2);
  for (size_t i = 0; i < 3; ++i) {
    const size_t at = 78 + i * 8;
    // Each record offset drops by 2 to follow the erase, so the first record now starts at 102.
    bytes = WithField(bytes, at, palm::ReadBig32(reinterpret_cast<const unsigned char*>(bytes.data()) + at) - 2);
  }
  // The sort-info offset becomes 102, equal to the first record's offset, which a zero-length
  // block must be allowed to share.
  bytes = WithField(bytes, 56, 78 + 3 * 8);
  PalmDatabase back;
  std::string error;
  ASSERT_TRUE(palm::ParseDatabase(bytes, back, error)) << error;
  ExpectSame(db, back);
}

// Sample IDs run up to 0x2ff. With the seed at 5, fresh IDs still start at 0x300, above every ID
// in use, and the seed ends one past the last ID handed out.
TEST(PalmDatabase, AddRecordHandsOutFreshUniqueIds) {
  PalmDatabase db = palm_test::SampleRecordDatabase("Ids");
  db.uniqueIdSeed = 5;  // behind the IDs in use, as another tool may leave it
  const uint32_t first = palm::AddRecord(db, {});
  const uint32_t second = palm::AddRecord(db, {});
  EXPECT_EQ(first, 0x300u);
  EXPECT_EQ(second, 0x301u);
  EXPECT_EQ(db.uniqueIdSeed, 0x302u);
  // The two additions bring the modification number to 44.
  EXPECT_EQ(db.modNumber, 44u);
  // With the highest possible ID already taken, AddRecord has no ID left and returns 0 instead of
  // wrapping.
  db.records.back().uniqueId = palm::kMaxUniqueId;
  EXPECT_EQ(palm::AddRecord(db, {}), 0u) << "unique IDs exhausted";
  EXPECT_TRUE(palm::DeleteRecordById(db, 0x101));
  // A second delete of the same ID finds nothing and reports false.
  EXPECT_FALSE(palm::DeleteRecordById(db, 0x101));
  // 0x2ff was at index 2; deleting 0x101 at index 1 moves it down to 1.
  EXPECT_EQ(palm::FindRecordIndex(db, 0x2ff), 1);
}

}  // namespace
