/*
 * Checks the two number parsers: ParseHex for chunk-size lines, where an optional 0x prefix is
 * taken and parsing stops at a semicolon, blank or line end, and ParseDecimal for lengths and
 * ports. Text with no digits, a null pointer and negative decimals give 0. Values too large are
 * held at a bound: 1 << 32 for hex and INT32_MAX for decimal.
 */
#include <gtest/gtest.h>

#include "net/http_internal.h"

namespace {

TEST(Numbers, ChunkSizesAreHexadecimal) {
  const struct {
    const char* text;
    int64_t value;
  } cases[] = {
      {"1A\r\n", 26},    {"1a\r\n", 26},   {"0x1a\r\n", 26},        {"0X1A\r\n", 26},
      {"1a;name=v\r\n", 26}, {"1a \r\n", 26}, {"0\r\n", 0},        {"\r\n", 0},
      {"zz\r\n", 0},     {"", 0},          {"ffff\r\n", 65535},     {"7fffffff\r\n", 0x7fffffff},
      {"FFFFFFFF\r\n", 0xFFFFFFFFLL},
      // Past 32 bits the value is held, never wrapped into a small size.
      {"100000000\r\n", int64_t{1} << 32}, {"FFFFFFFFFFFFFFFFFFFF1\r\n", int64_t{1} << 32},
  };
  // "zz" and an empty line both give 0, the same as the last-chunk size "0".
  for (const auto& c : cases) EXPECT_EQ(ParseHex(c.text), c.value) << c.text;
  EXPECT_EQ(ParseHex(nullptr), 0);
}

TEST(Numbers, LengthsAndPortsAreDecimal) {
  const struct {
    const char* text;
    int32_t value;
  } cases[] = {
      {"0", 0}, {"10000\r\n", 10000}, {"8080/a", 8080}, {"", 0}, {"-5", 0}, {"x1", 0},
      {"2147483646", 2147483646}, {"2147483647", INT32_MAX}, {"99999999999999999999", INT32_MAX},
  };
  // "8080/a" shows that parsing stops at the first non-digit, as it must for a port followed by a
  // path.
  for (const auto& c : cases) EXPECT_EQ(ParseDecimal(c.text), c.value) << c.text;
  EXPECT_EQ(ParseDecimal(nullptr), 0);
}

}  // namespace
