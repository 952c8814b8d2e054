#include "conduit/csv_fields.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Splits a copy of `input` and returns its fields as texts.
std::vector<std::string> Split(const std::string& input) {
  std::string buffer = input;
  buffer.push_back('\0');
  const size_t count = SplitCsvFields(buffer.data());
  std::vector<std::string> fields;
  for (const char* field : CsvFieldList(buffer.data(), count, count)) fields.emplace_back(field);
  return fields;
}

struct DialectCase {
  const char* input;
  std::vector<std::string> fields;
};

TEST(SplitCsvFields, Dialect) {
  const DialectCase cases[] = {
      {"\"Smith, J.\"", {"Smith, J."}},
      {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
      {"  John  Doe  ", {"John  Doe"}},
      {"\"abc\"xyz", {"abc"}},
      {"ab\"c,d\"e", {"abc,d"}},
      {"", {""}},
      {"1,80,a,b", {"1", "80", "a", "b"}},
      {"a,,b,", {"a", "", "b", ""}},
      {"a\r\nb", {"a", "", "b"}},                 // CR LF gives an extra empty field
      {"a\nb\rc", {"a", "b", "c"}},
      {"  \"  x  \"  ,y", {"  x  ", "y"}},         // spaces inside quotes survive
      {"\"a,\r\nb\"", {"a,\r\nb"}},                // separators inside quotes are text
      {"x  \"y\"", {"x  y"}},                      // a quoted part after a space run
      {"\"open to the end", {"open to the end"}},  // an unclosed quote ends at the end
      {"\"\"", {""}},
      {"\"\"\"\"", {"\""}},
      {"a   ,b   \r", {"a", "b", ""}},
  };
  for (const DialectCase& c : cases) {
    EXPECT_EQ(Split(c.input), c.fields) << "input: " << c.input;
  }
}

TEST(SplitCsvFields, StopsAtTheFirstNul) {
  const std::string input("a,b\0c,d", 7);
  EXPECT_EQ(Split(input), (std::vector<std::string>{"a", "b"}));
}

TEST(CsvFieldList, MissingFieldsAreEmptyAndExtraFieldsIgnored) {
  std::string buffer = "a,b";
  const size_t count = SplitCsvFields(buffer.data());
  ASSERT_EQ(count, 2u);
  const std::vector<const char*> fields = CsvFieldList(buffer.data(), count, 4);
  ASSERT_EQ(fields.size(), 4u);
  EXPECT_STREQ(fields[0], "a");
  EXPECT_STREQ(fields[1], "b");
  EXPECT_STREQ(fields[2], "");
  EXPECT_STREQ(fields[3], "");
  EXPECT_EQ(CsvFieldList(buffer.data(), count, 1).size(), 1u);
}

TEST(SplitCsvFields, LongInputStaysInsideItsBuffer) {
  // One megabyte of a quoted field with doubled quotes and spaces: the output
  // shrinks in place and never passes the terminator.
  std::string input = "\"";
  for (int i = 0; i < 100000; ++i) input += "ab \"\" cd  ";
  input += "\",   tail   ";
  std::vector<std::string> fields = Split(input);
  ASSERT_EQ(fields.size(), 2u);
  EXPECT_EQ(fields[0].size(), 100000u * 9u);
  EXPECT_EQ(fields[0].substr(0, 9), "ab \" cd  ");
  EXPECT_EQ(fields[1], "tail");
}

}  // namespace
