// Base64 of RFC 4648 for record data, file data and credentials.
// Both directions are table driven: the hot loops do one lookup per output
// pair (encoding) or per input character (decoding) and no branch per byte.
#include <array>
#include <bit>
#include <cstring>

#include "text/text.h"
#include "xml/memory.h"

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Two output characters for every 12-bit input value.
constexpr std::array<std::array<char, 2>, 4096> MakePairTable() {
  std::array<std::array<char, 2>, 4096> table{};
  for (int value = 0; value < 4096; ++value) {
    table[value][0] = kAlphabet[value >> 6];
    table[value][1] = kAlphabet[value & 63];
  }
  return table;
}
constexpr auto kPairs = MakePairTable();

// The decoder's value of each character. Nothing is rejected: every
// character outside the alphabet reads as 63 (the value of "/"), and "="
// outside the final positions reads as 61.
constexpr std::array<uint8_t, 256> MakeValueTable() {
  std::array<uint8_t, 256> table{};
  for (auto& value : table) value = 63;
  for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<uint8_t>(i);
  table['='] = 61;
  return table;
}
constexpr auto kValues = MakeValueTable();

// For the character at position `slot` of a group, its six bits already moved
// to where they land in the three output bytes, laid out in memory order so
// that a group is the OR of four lookups stored with one 4-byte write.
constexpr uint32_t PlaceBytes(uint32_t group) {
  const uint32_t b0 = (group >> 16) & 0xff, b1 = (group >> 8) & 0xff, b2 = group & 0xff;
  if constexpr (std::endian::native == std::endian::little) return b0 | (b1 << 8) | (b2 << 16);
  return (b0 << 24) | (b1 << 16) | (b2 << 8);
}

constexpr std::array<std::array<uint32_t, 256>, 4> MakeSlotTables() {
  std::array<std::array<uint32_t, 256>, 4> tables{};
  for (int slot = 0; slot < 4; ++slot) {
    for (int c = 0; c < 256; ++c) tables[slot][c] = PlaceBytes(uint32_t{kValues[c]} << (18 - 6 * slot));
  }
  return tables;
}
constexpr auto kSlots = MakeSlotTables();

inline uint32_t DecodeGroup(const unsigned char* in) {
  return kSlots[0][in[0]] | kSlots[1][in[1]] | kSlots[2][in[2]] | kSlots[3][in[3]];
}

// Eight input bytes, first byte highest, whatever the machine's byte order.
inline uint64_t LoadBigEndian(const unsigned char* in) {
  uint64_t word;
  std::memcpy(&word, in, 8);
  if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
  return word;
}

inline void EncodeGroup(uint32_t group, char* out) {
  std::memcpy(out, kPairs[group >> 12].data(), 2);
  std::memcpy(out + 2, kPairs[group & 0xfff].data(), 2);
}

}  // namespace

int Base64Encode(const unsigned char* data, int32_t length, char** text, int32_t* textLength) {
  *text = nullptr;
  *textLength = 0;
  if (length < 0 || (length > 0 && data == nullptr)) return -1;
  // Sized in 64 bits: the buffer must still fit a signed 32-bit size.
  const int64_t size = (int64_t{length} + 2) / 3 * 4 + 1;
  if (size > INT32_MAX) return -1;
  char* out = static_cast<char*>(MemAlloc(static_cast<int32_t>(size)));
  if (out == nullptr) return -1;

  const unsigned char* in = data;
  const unsigned char* const wholeEnd = data + length / 3 * 3;
  char* cursor = out;
  // Two groups from one 8-byte load while 8 bytes remain, then one at a time.
  for (; wholeEnd - in >= 8; in += 6, cursor += 8) {
    const uint64_t word = LoadBigEndian(in);
    EncodeGroup(static_cast<uint32_t>(word >> 40), cursor);
    EncodeGroup(static_cast<uint32_t>(word >> 16) & 0xffffff, cursor + 4);
  }
  for (; in < wholeEnd; in += 3, cursor += 4) {
    EncodeGroup((uint32_t{in[0]} << 16) | (uint32_t{in[1]} << 8) | in[2], cursor);
  }
  switch (length % 3) {
    case 1:
      EncodeGroup(uint32_t{in[0]} << 16, cursor);
      cursor[2] = cursor[3] = '=';
      cursor += 4;
      break;
    case 2:
      EncodeGroup((uint32_t{in[0]} << 16) | (uint32_t{in[1]} << 8), cursor);
      cursor[3] = '=';
      cursor += 4;
      break;
  }
  *cursor = '\0';
  *text = out;
  *textLength = static_cast<int32_t>(cursor - out);
  return 0;
}

int Base64Decode(const char* text, int32_t length, unsigned char** data, int32_t* dataLength) {
  if (length < 0 || (length > 0 && text == nullptr)) return -1;
  // Only whole groups are decoded; a trailing partial group is ignored
  // rather than read past the given length.
  const int32_t groups = length / 4;
  const int32_t size = groups * 3 + 3;
  unsigned char* out = static_cast<unsigned char*>(MemAlloc(size));
  if (out == nullptr) return -1;

  const unsigned char* in = reinterpret_cast<const unsigned char*>(text);
  unsigned char* cursor = out;
  // Every group but the last: three bytes, stored as a 4-byte word whose
  // spare byte the next group overwrites (the buffer has 3 bytes to spare).
  for (int32_t group = 1; group < groups; ++group, in += 4, cursor += 3) {
    const uint32_t word = DecodeGroup(in);
    std::memcpy(cursor, &word, 4);
  }
  if (groups > 0) {
    // The last group: "=" in third place ends it after one byte, "=" in
    // fourth place after two.
    const uint32_t word = DecodeGroup(in);
    unsigned char bytes[4];
    std::memcpy(bytes, &word, 4);
    const int produced = in[2] == '=' ? 1 : in[3] == '=' ? 2 : 3;
    std::memcpy(cursor, bytes, static_cast<size_t>(produced));
    cursor += produced;
  }
  const int32_t produced = static_cast<int32_t>(cursor - out);
  // The bytes after the data, terminator included, are zero.
  std::memset(cursor, 0, static_cast<size_t>(size - produced));
  *data = out;
  *dataLength = produced;
  return 0;
}
