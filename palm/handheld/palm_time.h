// Handheld time: local wall-clock seconds since 1904-01-01, as Palm OS keeps it.
#pragma once
#include <cstdint>

namespace palm {

constexpr uint32_t kPalmEpochOffset = 2082844800u;  // seconds from 1904 to 1970

// The current local time in handheld seconds.
uint32_t PalmNow();

}  // namespace palm
