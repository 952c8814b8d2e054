// Standard Base64 (RFC 4648) for record data and basic credentials.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace cvserver {

std::string Base64Encode(std::string_view data);
// Skips CR, LF, blanks and tabs (the client may break lines); nullopt when
// any other character is outside the alphabet or the length is wrong.
std::optional<std::string> Base64Decode(std::string_view text);

}  // namespace cvserver
