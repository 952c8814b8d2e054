// Big-endian byte access for the handheld's file format.
#pragma once
#include <cstdint>
#include <string>

namespace palm {

inline uint16_t ReadBig16(const unsigned char* p) {
  // The first byte is the high one: bytes 0x12 0x34 read as 0x1234.
  return static_cast<uint16_t>((p[0] << 8) | p[1]);
}
inline uint32_t ReadBig24(const unsigned char* p) {
  return (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
}
inline uint32_t ReadBig32(const unsigned char* p) {
  // Each byte is widened to uint32_t before shifting, so a first byte of 0x80 or more never shifts
  // into the sign of an int.
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

inline void AppendBig16(std::string& out, uint16_t v) {
  // The casts keep the low 8 bits of each shifted value, high byte first.
  out.push_back(static_cast<char>(v >> 8));
  out.push_back(static_cast<char>(v));
}
inline void AppendBig24(std::string& out, uint32_t v) {
  // Only the low 24 bits of v are written; higher bits are dropped.
  out.push_back(static_cast<char>(v >> 16));
  AppendBig16(out, static_cast<uint16_t>(v));
}
inline void AppendBig32(std::string& out, uint32_t v) {
  AppendBig16(out, static_cast<uint16_t>(v >> 16));
  AppendBig16(out, static_cast<uint16_t>(v));
}

}  // namespace palm
