// Numbers in header texts: decimal lengths and ports, hexadecimal chunk sizes.
#include <cstdint>

#include "net/http_internal.h"

namespace {

// Numbers are held at these ceilings, far beyond any length or port that is
// accepted, so hostile digits can never overflow.
constexpr int64_t kHexCeiling = int64_t{1} << 32;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;  // the same as lowering it first
  return -1;
}

}  // namespace

int64_t ParseHex(const char* text, const char** end) {
  if (end != nullptr) *end = text;
  if (text == nullptr) return 0;
  if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text += 2;
  int64_t value = 0;
  for (int digit; (digit = HexDigit(*text)) >= 0; ++text) {
    // Past the ceiling the digits are still passed over, the value held.
    value = value < kHexCeiling ? value * 16 + digit : kHexCeiling;
    if (value > kHexCeiling) value = kHexCeiling;
  }
  if (end != nullptr) *end = text;
  return value;
}

int32_t ParseDecimal(const char* text) {
  if (text == nullptr) return 0;
  int64_t value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    value = value * 10 + (*text - '0');
    if (value >= INT32_MAX) return INT32_MAX;
  }
  return static_cast<int32_t>(value);
}
