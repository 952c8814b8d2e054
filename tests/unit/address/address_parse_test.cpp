/*
 * Checks address parsing and its helpers. ParseAddress fills an ItemAddress from address text.
 * AddressValue returns an allocated copy of one key's value. PackCode and StoreCode turn up to
 * four characters into a 32-bit code and back. The parsing tests prefill the structure with a 0x5a
 * pattern, so any field the parser leaves untouched shows up as a mismatch.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "syncml/address.h"
#include "xml/memory.h"

namespace {

// The first character becomes the high byte, the order PackCode is checked for below. Going
// through unsigned char keeps bytes above 0x7f from spreading sign bits into the upper bytes.
constexpr uint32_t Code(const char (&text)[5]) {
  return (uint32_t{static_cast<unsigned char>(text[0])} << 24) | (uint32_t{static_cast<unsigned char>(text[1])} << 16) |
         (uint32_t{static_cast<unsigned char>(text[2])} << 8) | uint32_t{static_cast<unsigned char>(text[3])};
}

// Text without a usable "DBNAME:" value becomes the whole name, split only at a ".". A missing or
// empty RECID leaves recordNumber at -1 with both range ends 0. "RECID:abc;" yields 0, so a
// present but non-numeric value counts as record 0. A lone RECID sets recordNumber, firstRecord
// and lastRecord to the same number.
TEST(ParseAddress, FillsFieldsFromKeys) {
  const struct {
    const char* text;
    const char* name;
    const char* suffix;
    const char* applicationId;
    int32_t record, first, last;
    uint32_t creator, type;
  } cases[] = {
      {"DBNAME:Notes.pdb;RECID:7;", "Notes", "pdb", "", 7, 7, 7, 0, 0},
      {"Notes.pdb", "Notes", "pdb", "", -1, 0, 0, 0, 0},
      {"RECID:7", "RECID:7", "", "", 7, 7, 7, 0, 0},
      {"BEGINRECID:3;ENDRECID:9;", "BEGINRECID:3;ENDRECID:9;", "", "", 3, 3, 9, 0, 0},
      {"BEGINRECID:4;", "BEGINRECID:4;", "", "", 4, 4, 0, 0, 0},
      {"RECID:;", "RECID:;", "", "", -1, 0, 0, 0, 0},
      // "RECID:" is found inside "ENDRECID:".
      {"DBNAME:x;ENDRECID:5;", "x", "", "", 5, 5, 5, 0, 0},
      {"RECID:abc;", "RECID:abc;", "", "", 0, 0, 0, 0, 0},
      {"CRTR:AB", "CRTR:AB", "", "", -1, 0, 0, 0x41420000u, 0},
      {"APPID:1001;DBNAME:MemoDB;CRTR:memo;RECTYPE:DATA;RECID:12;", "MemoDB", "", "1001", 12, 12, 12,
       Code("memo"), Code("DATA")},
      {"DBNAME:a.b.c;", "a", "b.c", "", -1, 0, 0, 0, 0},
      // Without "DBNAME:" the suffix runs to the next ";".
      {"x.pdb;RECID:1", "x", "pdb", "", 1, 1, 1, 0, 0},
      // A name without "." stays whole, even when a later value has one.
      {"DBNAME:Notes;APPID:a.b;", "Notes", "", "a.b", -1, 0, 0, 0, 0},
      {"DBNAME:;RECID:2", "DBNAME:;RECID:2", "", "", 2, 2, 2, 0, 0},
      {"", "", "", "", -1, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    ItemAddress address;
    std::memset(&address, 0x5a, sizeof address);
    EXPECT_EQ(ParseAddress(c.text, &address), 0);
    EXPECT_STREQ(address.databaseName, c.name) << c.text;
    EXPECT_STREQ(address.databaseSuffix, c.suffix) << c.text;
    EXPECT_STREQ(address.applicationId, c.applicationId) << c.text;
    EXPECT_EQ(address.recordNumber, c.record) << c.text;
    EXPECT_EQ(address.firstRecord, c.first) << c.text;
    EXPECT_EQ(address.lastRecord, c.last) << c.text;
    EXPECT_EQ(address.creator, c.creator) << c.text;
    EXPECT_EQ(address.recordType, c.type) << c.text;
  }
}

// A null text gives the zero-filled structure except recordNumber, which is -1, the same value
// used when no record is named. The memcmp covers every byte, padding included.
TEST(ParseAddress, NullTextNamesNothing) {
  ItemAddress address;
  std::memset(&address, 0x5a, sizeof address);
  ParseAddress(nullptr, &address);
  ItemAddress empty{};
  empty.recordNumber = -1;
  EXPECT_EQ(std::memcmp(&address, &empty, sizeof address), 0);
}

// Overlong values are cut to their fields: 74 characters of identifier and name and 5 of suffix.
// These are the same widths FormatItemAddress reads back.
TEST(ParseAddress, TruncatesOverlongValuesToTheirFields) {
  const std::string longText(300, 'n');
  const std::string text = "APPID:" + std::string(300, 'a') + ";DBNAME:" + longText + "." + std::string(40, 's') + ";";
  ItemAddress address;
  ParseAddress(text.c_str(), &address);
  EXPECT_EQ(std::string(address.applicationId), std::string(74, 'a'));
  EXPECT_EQ(std::string(address.databaseName), std::string(74, 'n'));
  EXPECT_EQ(std::string(address.databaseSuffix), "sssss");
  // Whole-text names are held to the field too.
  ParseAddress(longText.c_str(), &address);
  EXPECT_EQ(std::string(address.databaseName), std::string(74, 'n'));
}

// A key is found anywhere, even inside a longer key such as "ENDRECID:", and its value runs to the
// next ";" or the end. An empty value before ";" counts as absent, but an empty value at the very
// end is returned as an empty string.
TEST(AddressValue, FindsTheValueOfTheFirstOccurrence) {
  const struct {
    const char* text;
    const char* key;
    const char* value;  // null: absent
  } cases[] = {
      {"A:1;B:2;", "B:", "2"}, {"A:xyz", "A:", "xyz"}, {"A:", "A:", ""},  // empty, not absent
      {"A:;", "A:", nullptr},  {"X:1;", "A:", nullptr}, {"A:1;A:2;", "A:", "1"},
      {"ENDRECID:5;", "RECID:", "5"},
  };
  for (const auto& c : cases) {
    char* value = AddressValue(c.text, c.key);
    if (c.value == nullptr) {
      EXPECT_EQ(value, nullptr) << c.text;
    } else {
      ASSERT_NE(value, nullptr) << c.text;
      EXPECT_STREQ(value, c.value) << c.text;
    }
    // A found value is allocated for the caller, who releases it.
    MemFree(value);
  }
}

// PackCode reads at most four characters, stops at a terminator with the remaining low bytes left
// zero, and gives 0 for null. StoreCode writes exactly four bytes and no terminator, so the result
// is compared with an explicit length of 4.
TEST(PackCode, FirstCharacterIsTheHighByte) {
  const struct {
    const char* text;
    uint32_t code;
  } cases[] = {
      {"ABCD", 0x41424344u}, {"AB", 0x41420000u}, {"", 0}, {nullptr, 0}, {"ABCDE", 0x41424344u},
      {"\xff\x01", 0xff010000u},
  };
  for (const auto& c : cases) EXPECT_EQ(PackCode(c.text), c.code) << (c.text ? c.text : "null");
  char stored[4];
  StoreCode(0x41424344u, stored);
  EXPECT_EQ(std::string(stored, 4), "ABCD");
  StoreCode(PackCode("\xfe\x80z9"), stored);
  EXPECT_EQ(std::string(stored, 4), "\xfe\x80z9");
}

}  // namespace
