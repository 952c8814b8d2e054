#include "base64.h"

#include <array>
#include <cstdint>

namespace cvserver {

namespace {
constexpr char kAlphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// What a byte of Base64 text is: its value (0-63) or one of these.
constexpr uint8_t kInvalid = 64, kBlank = 65, kPad = 66;

constexpr std::array<uint8_t, 256> DecodingTable() {
  std::array<uint8_t, 256> table{};
  for (auto& entry : table) entry = kInvalid;
  for (uint8_t value = 0; value < 64; ++value) table[static_cast<unsigned char>(kAlphabet[value])] = value;
  for (unsigned char blank : {'\r', '\n', ' ', '\t'}) table[blank] = kBlank;
  table['='] = kPad;
  return table;
}
constexpr std::array<uint8_t, 256> kDecoding = DecodingTable();
}  // namespace

std::string Base64Encode(std::string_view data) {
  std::string out((data.size() + 2) / 3 * 4, '\0');
  char* to = out.data();
  const auto* from = reinterpret_cast<const unsigned char*>(data.data());
  size_t i = 0;
  for (; i + 2 < data.size(); i += 3, to += 4) {
    unsigned v = (from[i] << 16) | (from[i + 1] << 8) | from[i + 2];
    to[0] = kAlphabet[(v >> 18) & 63];
    to[1] = kAlphabet[(v >> 12) & 63];
    to[2] = kAlphabet[(v >> 6) & 63];
    to[3] = kAlphabet[v & 63];
  }
  if (i < data.size()) {
    bool pair = i + 1 < data.size();
    unsigned v = (from[i] << 16) | (pair ? from[i + 1] << 8 : 0);
    to[0] = kAlphabet[(v >> 18) & 63];
    to[1] = kAlphabet[(v >> 12) & 63];
    to[2] = pair ? kAlphabet[(v >> 6) & 63] : '=';
    to[3] = '=';
  }
  return out;
}

// One pass over the text, a quad at a time. "=" may only end the last quad,
// in its third and fourth place or its fourth; blanks may stand anywhere.
std::optional<std::string> Base64Decode(std::string_view text) {
  std::string out(text.size() / 4 * 3, '\0');
  char* to = out.data();
  unsigned quad = 0;
  int digits = 0, pads = 0;
  bool ended = false;  // a quad with padding was the last
  for (char c : text) {
    const uint8_t kind = kDecoding[static_cast<unsigned char>(c)];
    if (kind == kBlank) continue;
    if (ended || kind == kInvalid) return std::nullopt;
    if (kind == kPad) {
      if (digits < 2) return std::nullopt;
      ++pads;
    } else {
      if (pads > 0) return std::nullopt;
      quad = (quad << 6) | kind;
      ++digits;
    }
    if (digits + pads < 4) continue;
    quad <<= 6 * pads;
    *to++ = static_cast<char>(quad >> 16);
    if (pads < 2) *to++ = static_cast<char>(quad >> 8);
    if (pads < 1) *to++ = static_cast<char>(quad);
    ended = pads > 0;
    quad = 0;
    digits = pads = 0;
  }
  if (digits + pads != 0) return std::nullopt;
  out.resize(static_cast<size_t>(to - out.data()));
  return out;
}

}  // namespace cvserver
