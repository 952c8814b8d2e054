#include "conduit/record_fields.h"

#include <cstring>

uint16_t FieldNumber(const char* field) {
  uint32_t value = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(field); *p != 0; ++p) {
    value = (value * 10u + (*p - uint32_t{'0'})) & 0xFFFFu;
  }
  return static_cast<uint16_t>(value);
}

void FieldText(char* destination, size_t width, const char* text) {
  const size_t length = strnlen(text, width);
  std::memcpy(destination, text, length);
  std::memset(destination + length, 0, width - length);
}
