/*
 * Checks two field helpers with tables of cases. FieldNumber turns a text field into a 16-bit
 * number. FieldText copies text into a fixed-width field and zero-pads it.
 */
#include "conduit/record_fields.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Every byte, digit or not, adds its code minus '0' after the running total is multiplied by ten,
// all in 16-bit arithmetic. For example, "1a" gives 1*10 + ('a' - '0' = 49) = 59.
TEST(FieldNumber, DigitsWrapInSixteenBits) {
  const struct {
    const char* field;
    uint16_t value;
  } cases[] = {
      {"", 0},
      {"0", 0},
      {"80", 80},
      {"65535", 65535},
      {"65536", 0},
      {"70000", 4464},  // 70000 mod 65536
      {"1a", 59},       // 'a' counts as the digit 49
      {"-1", 65507},    // '-' is the digit -3: (65536 - 3) * 10 + 1, wrapped
      {"\xff", 207},    // bytes are unsigned codes
      {"99999999999999999999", 65535},  // (10^20 - 1) mod 65536
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FieldNumber(c.field), c.value) << "field: " << c.field;
  }
}

TEST(FieldText, PadsCutsAndLeavesNoTerminatorWhenFull) {
  const struct {
    std::string text;
    std::string stored;  // the whole 10-byte field
  } cases[] = {
      {"", std::string(10, '\0')},
      {"abc", std::string("abc") + std::string(7, '\0')},
      {"0123456789", "0123456789"},
      {"0123456789XYZ", "0123456789"},
  };
  for (const auto& c : cases) {
    char field[12];
    // Two '#' bytes past the 10-byte field reveal any write beyond it. Prefilling the field itself
    // shows that unused bytes are zeroed rather than left as they were.
    std::memset(field, '#', sizeof field);
    FieldText(field, 10, c.text.c_str());
    EXPECT_EQ(std::string(field, 10), c.stored) << "text: " << c.text;
    EXPECT_EQ(std::string(field + 10, 2), "##") << "wrote past the field for: " << c.text;
  }
}

}  // namespace
