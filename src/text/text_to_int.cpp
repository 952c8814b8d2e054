// The integer of a protocol text (CmdID, MsgID, record numbers, status codes).
#include <cctype>
#include <cstdint>

#include "text/text.h"

int32_t TextToInt(const char* text) {
  if (text == nullptr) return 0;
  const unsigned char* cursor = reinterpret_cast<const unsigned char*>(text);
  while (std::isspace(*cursor)) ++cursor;
  const bool negative = *cursor == '-';
  if (*cursor == '-' || *cursor == '+') ++cursor;
  // Accumulated as a magnitude and held at the 32-bit bounds, so a long run
  // of digits from the network cannot overflow.
  const int64_t limit = negative ? -int64_t{INT32_MIN} : INT32_MAX;
  int64_t magnitude = 0;
  for (; *cursor >= '0' && *cursor <= '9'; ++cursor) {
    magnitude = magnitude * 10 + (*cursor - '0');
    if (magnitude > limit) magnitude = limit;
  }
  return static_cast<int32_t>(negative ? -magnitude : magnitude);
}
