#include "palm/handheld/palm_time.h"

#include <ctime>

namespace palm {

uint32_t PalmNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // The handheld's clock shows local time, so the offset from UTC is added.
  const int64_t wall = static_cast<int64_t>(now) + local.tm_gmtoff;
  return static_cast<uint32_t>(wall + kPalmEpochOffset);
}

}  // namespace palm
