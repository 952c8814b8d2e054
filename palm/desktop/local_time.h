// The desktop's clock as people read it in logs and messages.
#pragma once
#include <string>

namespace palm {

// Now, in local time: "2026-12-12 14:30:17".
std::string LocalTimestamp();

}  // namespace palm
