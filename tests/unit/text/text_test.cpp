/*
 * Checks the small helpers in text.h: joining, removing a character, shifting Palm timestamps,
 * parsing integers, bounded length and case-insensitive comparison. Helpers that return an
 * allocated string go through Take, which turns a null result into "<null>" and frees the text, so
 * a null return compares like any other text.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "text/text.h"
#include "xml/memory.h"

namespace {

// The text, or "<null>", and releases it.
std::string Take(char* text) {
  std::string result = text ? text : "<null>";
  MemFree(text);
  return result;
}

TEST(TextJoin, ConcatenatesWithNullAsEmpty) {
  const struct {
    const char* first;
    const char* second;
    const char* joined;
  } cases[] = {
      {nullptr, "x", "x"},   {"x", nullptr, "x"},       {"", "x", "x"},
      {"ab", "cd", "abcd"},  {"DBNAME:a;", "RECID:1", "DBNAME:a;RECID:1"},
      {nullptr, "", "<null>"}, {nullptr, nullptr, "<null>"}, {"", "", "<null>"},
  };
  // The last three cases show that a join with an empty result returns null rather than an empty
  // string.
  for (const auto& c : cases) {
    EXPECT_EQ(Take(TextJoin(c.first, c.second)), c.joined)
        << (c.first ? c.first : "null") << " + " << (c.second ? c.second : "null");
  }
}

TEST(TextWithout, RemovesEveryOccurrence) {
  const struct {
    const char* text;
    char character;
    const char* result;
  } cases[] = {
      {"line one\nline two\n", '\n', "line oneline two"},
      {"\n\n\n", '\n', ""},
      {"", '\n', ""},
      {"abc", 'x', "abc"},
      {"a-b-c", '-', "abc"},
  };
  for (const auto& c : cases) EXPECT_EQ(Take(TextWithout(c.text, c.character)), c.result) << c.text;
}

// Subtracts 2082844800 seconds, the gap between the Palm and Unix epochs, modulo 2^32; only 0 maps
// to 0. For example, 3000000000 - 2082844800 = 917155200, and 1 wraps to 4294967297 - 2082844800 =
// 2212122497.
TEST(PalmToUnixSeconds, ShiftsEpochKeepingZero) {
  const struct {
    uint32_t palm;
    uint32_t unix;
  } cases[] = {
      {0, 0},
      {2082844800u, 0},
      {3000000000u, 917155200u},
      {1, 2212122497u},  // wraps around in 32 bits
      {UINT32_MAX, 2212122495u},
  };
  for (const auto& c : cases) EXPECT_EQ(PalmToUnixSeconds(c.palm), c.unix) << c.palm;
}

// Leading white space and one sign are accepted, parsing stops at the first non-digit, and no
// digits or a null pointer give 0. Values outside the int32 range clamp to INT32_MAX or INT32_MIN.
TEST(TextToInt, ReadsTheLeadingNumber) {
  const struct {
    const char* text;
    int32_t value;
  } cases[] = {
      {nullptr, 0},       {"", 0},          {"42", 42},           {"  -7x", -7},
      {"+5", 5},          {"\t12;", 12},    {"abc", 0},           {"- 5", 0},
      {"007", 7},         {"2147483647", INT32_MAX},              {"-2147483648", INT32_MIN},
      {"99999999999999999999", INT32_MAX}, {"-99999999999999999999", INT32_MIN},
  };
  for (const auto& c : cases) EXPECT_EQ(TextToInt(c.text), c.value) << (c.text ? c.text : "null");
}

// Counts up to the first zero byte but never reads past the limit, so the unterminated four-byte
// array can be measured.
TEST(TextLengthWithin, StopsAtTheLimit) {
  const char full[4] = {'a', 'b', 'c', 'd'};  // no terminator
  EXPECT_EQ(TextLengthWithin(full, 4), 4u);
  EXPECT_EQ(TextLengthWithin("ab", 4), 2u);
  EXPECT_EQ(TextLengthWithin("abcdef", 3), 3u);
}

// Folds ASCII letters only and orders like strcasecmp: bytes above 127 are
// compared as they are, a prefix comes first.
TEST(TextCompareNoCase, FoldsAsciiLettersOnly) {
  const struct {
    const char* a;
    const char* b;
    int sign;
  } cases[] = {
      {"SyncHdr", "synchdr", 0}, {"MAPITEM", "MapItem", 0}, {"", "", 0},
      {"Add", "Alert", -1},      {"alert", "ADD", 1},       {"Map", "MapItem", -1},
      {"[", "a", -1},  // '[' sorts before 'a', though after 'A'
      {"\xC4", "\xE4", -1},    {"\xE9t\xE9", "\xE9T\xE9", 0},
  };
  // Only the sign of the result is compared, since a strcasecmp-style order may return any
  // magnitude.
  for (const auto& c : cases) {
    const int order = TextCompareNoCase(c.a, c.b);
    EXPECT_EQ((order > 0) - (order < 0), c.sign) << c.a << " vs " << c.b;
  }
}

}  // namespace
