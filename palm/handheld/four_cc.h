// Four-character codes (creator, type): held as a 32-bit value whose high
// byte is the first character.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace palm {

// "CVan" -> 0x4356616E. False unless the text has exactly four characters.
bool ParseFourCC(std::string_view text, uint32_t& code);
// Printable form: the four characters, with bytes outside 0x20..0x7E as \xNN.
std::string FormatFourCC(uint32_t code);

}  // namespace palm
