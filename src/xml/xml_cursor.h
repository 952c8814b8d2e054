// The parser's view of its input: the bytes kept in carry followed by the
// current piece, read as one stream through a single logical position.
// Internal to the XML reader.
#pragma once
#include <cstdint>
#include <cstring>

namespace xml_reader {

constexpr uint32_t kNotFound = UINT32_MAX;

inline bool IsWhiteSpace(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

inline bool IsNameCharacter(int c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == ':' ||
         c == '-' || c == '.';
}

struct Cursor {
  const char* carry;
  uint32_t carryLength;
  const char* chunk;
  uint32_t end;       // carryLength + length of the piece
  uint32_t position;  // logical: below carryLength reads carry, above reads the piece

  char At(uint32_t index) const {
    return index < carryLength ? carry[index] : chunk[index - carryLength];
  }

  // Next byte, or -1 at the end of the data held.
  int Read() {
    if (position >= end) return -1;
    return static_cast<unsigned char>(At(position++));
  }

  void SkipWhiteSpace() {
    while (position < end && IsWhiteSpace(static_cast<unsigned char>(At(position)))) ++position;
  }

  // Length of the name at the current position; the position moves past it.
  uint32_t ReadName() {
    const uint32_t start = position;
    while (position < end && IsNameCharacter(static_cast<unsigned char>(At(position)))) ++position;
    return position - start;
  }

  // First occurrence of byte at or after from, searched segment by segment.
  uint32_t FindByte(char byte, uint32_t from) const {
    if (from < carryLength) {
      const void* hit = std::memchr(carry + from, byte, carryLength - from);
      if (hit != nullptr) return static_cast<uint32_t>(static_cast<const char*>(hit) - carry);
      from = carryLength;
    }
    if (from < end) {
      const char* piece = chunk + (from - carryLength);
      const void* hit = std::memchr(piece, byte, end - from);
      if (hit != nullptr) return from + static_cast<uint32_t>(static_cast<const char*>(hit) - piece);
    }
    return kNotFound;
  }

  // Copies [from, from + count) out of carry and piece.
  void CopyOut(uint32_t from, uint32_t count, char* destination) const {
    uint32_t done = 0;
    if (from < carryLength) {
      done = carryLength - from < count ? carryLength - from : count;
      std::memcpy(destination, carry + from, done);
    }
    if (done < count) std::memcpy(destination + done, chunk + (from + done - carryLength), count - done);
  }
};

}  // namespace xml_reader
