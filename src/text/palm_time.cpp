// Handheld times count seconds from 1904-01-01; the server's anchors count
// from 1970-01-01.
#include "text/text.h"

namespace {
constexpr uint32_t kPalmToUnixOffset = 2082844800u;  // 1904-01-01 to 1970-01-01
}

uint32_t PalmToUnixSeconds(uint32_t palmSeconds) {
  // 0 means "no date" and stays so; everything else wraps in 32 bits.
  return palmSeconds == 0 ? 0 : palmSeconds - kPalmToUnixOffset;
}
