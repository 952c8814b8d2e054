/*
 * Converts four-character codes between their text form and a 32-bit value, with the first
 * character in the high byte.
 */
#include "palm/handheld/four_cc.h"

#include <cstdio>

namespace palm {

bool ParseFourCC(std::string_view text, uint32_t& code) {
  if (text.size() != 4) return false;
  code = 0;
  for (unsigned char c : text) code = (code << 8) | c;
  return true;
}

std::string FormatFourCC(uint32_t code) {
  std::string text;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const unsigned char c = static_cast<unsigned char>(code >> shift);
    // A backslash is escaped too, as \x5C, so a backslash in the output always starts an escape.
    if (c >= 0x20 && c <= 0x7E && c != '\\') {
      text.push_back(static_cast<char>(c));
    } else {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      text += escaped;
    }
  }
  return text;
}

}  // namespace palm
