/*
 * Converts between the single-byte code page and UTF-8, one character per byte. Bytes 0x80..0x9F
 * map through the kHighControls table, and every other byte maps to the character of the same
 * number. The reverse direction scans that same table. Utf8ToCodePage decodes one sequence at a
 * time with DecodeUtf8 and emits exactly one byte for each decoded character or rejected byte.
 */
#include "platform/code_page.h"

#include <cstdint>

namespace platform {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Bytes 0x80..0x9F; the others are the Latin-1 characters of the same number.
constexpr char32_t kHighControls[32] = {
    0x20AC, kReplacement, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152,
    kReplacement, 0x017D, kReplacement, kReplacement, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, kReplacement, 0x017E, 0x0178};

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    // Two-byte form: the top bits go in the lead byte and the low six in a continuation byte, so
    // U+00E9 becomes C3 A9.
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    // Three-byte form, used for every character from 0x800 up.
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// The character starting at text[i] and its length in bytes; a malformed,
// overlong or truncated sequence is one byte long and reads as kReplacement.
char32_t DecodeUtf8(std::string_view text, size_t i, size_t& length) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  length = 1;
  if (lead < 0x80) return lead;
  size_t count;
  char32_t c;
  char32_t minimum;
  // The lead byte's high bits fix the sequence length and how many payload bits the lead itself
  // carries.
  if ((lead & 0xE0) == 0xC0) {
    count = 2, c = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    count = 3, c = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    count = 4, c = lead & 0x07, minimum = 0x10000;
  } else {
    return kReplacement;
  }
  // A sequence cut off by the end of the text is rejected as one byte.
  if (i + count > text.size()) return kReplacement;
  for (size_t k = 1; k < count; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return kReplacement;
    c = (c << 6) | (byte(i + k) & 0x3F);
  }
  // The minimum rejects overlong forms; for example, C0 80 decodes to 0, which is below 0x80.
  // Values above 0x10FFFF lie outside Unicode.
  if (c < minimum || c > 0x10FFFF) return kReplacement;
  length = count;
  return c;
}

}  // namespace

char32_t CodePageCharacter(unsigned char byte) {
  return byte >= 0x80 && byte < 0xA0 ? kHighControls[byte - 0x80] : byte;
}

char CodePageByte(char32_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
  for (int i = 0; i < 32; ++i) {
    // The kReplacement check keeps U+FFFD from mapping back to an undefined byte, so it falls
    // through to '?'.
    if (kHighControls[i] == c && c != kReplacement) return static_cast<char>(0x80 + i);
  }
  return '?';
}

std::string CodePageToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char byte : text) AppendUtf8(out, CodePageCharacter(static_cast<unsigned char>(byte)));
  return out;
}

std::string Utf8ToCodePage(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    size_t length = 1;
    const char32_t c = DecodeUtf8(text, i, length);
    out.push_back(CodePageByte(c));
    // Advancing by length, which is 1 for a rejected byte, lets decoding resume at the very next
    // byte.
    i += length;
  }
  return out;
}

}  // namespace platform
