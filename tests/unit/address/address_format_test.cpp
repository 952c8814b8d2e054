/*
 * Checks the text builders for sync addresses against exact strings. AppendAddressKey adds one
 * "KEY:value;" pair to a caller's buffer. FormatTargetAddress joins a SyncTarget's identifier,
 * database name and extra pairs into an allocated string. FormatItemAddress writes an
 * ItemAddress's fields as text. Results passed through Take are freed there. The last test parses
 * formatted text back with ParseAddress to show both directions agree on the fields they share.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "syncml/address.h"
#include "xml/memory.h"

namespace {

// A null result becomes the text "<null>", so comparing it with an expected string fails with a
// readable message instead of building a std::string from a null pointer.
std::string Take(char* text) {
  std::string result = text ? text : "<null>";
  MemFree(text);
  return result;
}

// The table fixes the fit rule: a pair goes in only when "key:value;" plus the terminator fits the
// capacity. "B:2;" is 4 characters, so it fits in 5 but not in 4. After "A:1;", a capacity of 8
// leaves room for only 3 more characters plus the terminator. A null key writes the value alone,
// and an empty or null value writes nothing.
TEST(AppendAddressKey, AppendsPairsThatFit) {
  const struct {
    const char* start;
    size_t capacity;
    const char* key;
    const char* value;
    const char* result;
  } cases[] = {
      {"", 32, "APPID", "1001", "APPID:1001;"},
      {"A:1;", 32, "B", "2", "A:1;B:2;"},
      {"A:1;", 32, nullptr, "v", "A:1;v;"},
      {"A:1;", 32, "B", "", "A:1;"},
      {"A:1;", 32, "B", nullptr, "A:1;"},
      {"", 5, "B", "2", "B:2;"},  // exactly fills the buffer with its terminator
      {"", 4, "B", "2", ""},      // would not fit: left out whole
      {"A:1;", 8, "B", "2", "A:1;"},
  };
  for (const auto& c : cases) {
    // The real buffer is 64 bytes whatever capacity is claimed, so a write past the claimed
    // capacity still lands in memory and shows up in the compared string.
    char buffer[64] = {};
    std::strcpy(buffer, c.start);
    // The buffer itself is returned whether or not the pair was appended.
    EXPECT_EQ(AppendAddressKey(buffer, c.capacity, c.key, c.value), buffer);
    EXPECT_STREQ(buffer, c.result) << c.start << " + " << (c.value ? c.value : "null") << " in " << c.capacity;
  }
}

// Builds a SyncTarget whose key and value arrays point into strings this object owns. The record
// is valid only while the Target lives. A copy would still point at the original's strings.
struct Target {
  std::vector<std::string> keys, values;
  std::vector<char*> keyPointers, valuePointers;
  SyncTarget record{};

  Target(const char* applicationId, const char* databaseName, std::vector<std::string> extraKeys = {},
         std::vector<std::string> extraValues = {})
      : keys(std::move(extraKeys)), values(std::move(extraValues)) {
    // Pointers are taken only after the extras are moved into the members, because short strings
    // keep their characters inside the string object and a pointer into the parameter would not
    // survive the move.
    for (auto& k : keys) keyPointers.push_back(k.data());
    for (auto& v : values) valuePointers.push_back(v.data());
    record.applicationId = const_cast<char*>(applicationId);
    record.databaseName = const_cast<char*>(databaseName);
    record.extraKeys = keyPointers.data();
    record.extraValues = valuePointers.data();
    // The count comes from the keys alone; every caller here passes as many values as keys.
    record.extraCount = static_cast<int32_t>(keys.size());
  }
};

TEST(FormatTargetAddress, WritesIdentifierNameAndExtraPairs) {
  // Pairs come out as APPID, DBNAME, then the extras in array order. An empty or null identifier
  // or name is left out, and an extra with an empty value is dropped as in AppendAddressKey.
  Target full("1001", "Notes", {"VER", "MODE"}, {"2", "x"});
  EXPECT_EQ(Take(FormatTargetAddress(&full.record)), "APPID:1001;DBNAME:Notes;VER:2;MODE:x;");
  Target one("1001", "Notes", {"VER"}, {"2"});
  EXPECT_EQ(Take(FormatTargetAddress(&one.record)), "APPID:1001;DBNAME:Notes;VER:2;");
  Target emptyId("", "Notes");
  EXPECT_EQ(Take(FormatTargetAddress(&emptyId.record)), "DBNAME:Notes;");
  Target none(nullptr, nullptr);
  // With nothing to write, the result is an empty string, not null; only a null record gives null.
  EXPECT_EQ(Take(FormatTargetAddress(&none.record)), "");
  Target emptyValue(nullptr, "Notes", {"VER"}, {""});
  EXPECT_EQ(Take(FormatTargetAddress(&emptyValue.record)), "DBNAME:Notes;");
  EXPECT_EQ(FormatTargetAddress(nullptr), nullptr);
}

// Only the low 16 bits of extraCount count: 0x10001 keeps 1, so one pair is written, and -1 writes
// no pairs at all.
TEST(FormatTargetAddress, TakesThePairCountAs16Bits) {
  Target target(nullptr, "N", {"K"}, {"v"});
  target.record.extraCount = 0x10001;  // 1 in 16 bits
  EXPECT_EQ(Take(FormatTargetAddress(&target.record)), "DBNAME:N;K:v;");
  target.record.extraCount = -1;
  EXPECT_EQ(Take(FormatTargetAddress(&target.record)), "DBNAME:N;");
}

TEST(FormatTargetAddress, RefusesAddressesThatReachThe16BitLimit) {
  // 1 + "DBNAME:;" + name: the largest name that stays below 65,536 bytes.
  const size_t largest = kTargetAddressLimit - 1 - 8 - 1;
  // The text is the name plus 8 characters and a terminator. Adding one more character below
  // brings that total up to kTargetAddressLimit, and the formatter then returns null instead of a
  // string.
  std::string name(largest, 'n');
  Target fits(nullptr, name.c_str());
  EXPECT_EQ(Take(FormatTargetAddress(&fits.record)).size(), largest + 8);
  name.push_back('n');
  Target tooLong(nullptr, name.c_str());
  EXPECT_EQ(FormatTargetAddress(&tooLong.record), nullptr);
  // Extra pairs count towards the same limit.
  Target manyPairs(nullptr, "N", std::vector<std::string>(3, std::string(30000, 'k')), {"a", "b", "c"});
  EXPECT_EQ(FormatTargetAddress(&manyPairs.record), nullptr);
}

// Text fields are copied up to one less than their size, so the zero-filled last byte always
// terminates them and longer input is cut without notice. The two codes are packed from their text
// with PackCode.
ItemAddress Record(const char* applicationId, const char* name, const char* suffix, const char* creator,
                   int32_t number, const char* type) {
  ItemAddress address{};
  std::strncpy(address.applicationId, applicationId, sizeof address.applicationId - 1);
  std::strncpy(address.databaseName, name, sizeof address.databaseName - 1);
  std::strncpy(address.databaseSuffix, suffix, sizeof address.databaseSuffix - 1);
  address.creator = PackCode(creator);
  address.recordNumber = number;
  address.recordType = PackCode(type);
  return address;
}

// Name and suffix are always joined by ".", even when the suffix is empty, and APPID appears only
// for a non-empty identifier. The record number is written as signed decimal, down to INT32_MIN.
TEST(FormatItemAddress, WritesTheRecordAddress) {
  const struct {
    ItemAddress address;
    const char* text;
  } cases[] = {
      {Record("", "Notes", "pdb", "ABCD", 12, "DATA"), "DBNAME:Notes.pdb;CRTR:ABCD;RECID:12;RECTYPE:DATA;"},
      {Record("1001", "Memo", "", "memo", -1, "DATA"), "APPID:1001;DBNAME:Memo.;CRTR:memo;RECID:-1;RECTYPE:DATA;"},
      // A zero byte ends a code's text.
      {Record("", "N", "p", "", 0, "AB"), "DBNAME:N.p;CRTR:;RECID:0;RECTYPE:AB;"},
      {Record("", "", "", "A", INT32_MIN, ""), "DBNAME:.;CRTR:A;RECID:-2147483648;RECTYPE:;"},
  };
  for (const auto& c : cases) EXPECT_EQ(Take(FormatItemAddress(&c.address)), c.text);
  EXPECT_EQ(FormatItemAddress(nullptr), nullptr);
}

// The name is cut so that name plus suffix take 33 characters: with "pdb", 30 of the 74 name
// characters remain.
TEST(FormatItemAddress, CutsTheNameSoNameAndSuffixTakeAtMost33) {
  const ItemAddress address = Record("", std::string(74, 'n').c_str(), "pdb", "", 1, "");
  EXPECT_EQ(Take(FormatItemAddress(&address)), "DBNAME:" + std::string(30, 'n') + ".pdb;CRTR:;RECID:1;RECTYPE:;");
}

// With no terminator anywhere, only the field sizes bound the copied text: 74 characters of
// identifier, 28 of name, 5 of suffix and 4 for each code. The whole text must still end below
// kItemAddressBufferSize.
TEST(FormatItemAddress, StaysInItsBufferWithUnterminatedHostFields) {
  ItemAddress address;
  std::memset(&address, 'x', sizeof address);  // no terminator anywhere
  // The longest signed decimal form is used so the worst-case length is what gets checked.
  address.recordNumber = INT32_MIN;
  const std::string text = Take(FormatItemAddress(&address));
  EXPECT_LT(text.size(), kItemAddressBufferSize);
  EXPECT_EQ(text, "APPID:" + std::string(74, 'x') + ";DBNAME:" + std::string(28, 'x') +
                      ".xxxxx;CRTR:xxxx;RECID:-2147483648;RECTYPE:xxxx;");
}

TEST(FormatItemAddress, ParsesBackToTheSameRecord) {
  const ItemAddress cases[] = {
      Record("1001", "MemoDB", "pdb", "memo", 42, "DATA"),
      Record("", "Addr", "", "addr", 0, "DATA"),
  };
  for (const ItemAddress& original : cases) {
    const std::string text = Take(FormatItemAddress(&original));
    // parsed is not cleared first, so the comparisons rely on ParseAddress setting every field
    // compared below.
    ItemAddress parsed;
    ParseAddress(text.c_str(), &parsed);
    EXPECT_STREQ(parsed.applicationId, original.applicationId) << text;
    EXPECT_STREQ(parsed.databaseName, original.databaseName) << text;
    EXPECT_STREQ(parsed.databaseSuffix, original.databaseSuffix) << text;
    EXPECT_EQ(parsed.creator, original.creator) << text;
    EXPECT_EQ(parsed.recordNumber, original.recordNumber) << text;
    EXPECT_EQ(parsed.recordType, original.recordType) << text;
  }
}

}  // namespace
