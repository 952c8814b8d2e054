// Base64 under arbitrary input: encoding round-trips exactly, and decoding
// any text stays inside its buffer with the byte count its last group gives.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "text/text.h"
#include "xml/memory.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

void RoundTrip(const uint8_t* data, int32_t size) {
  char* text = nullptr;
  int32_t textLength = 0;
  Check(Base64Encode(data, size, &text, &textLength) == 0);
  Check(textLength == (size + 2) / 3 * 4 && text[textLength] == '\0');
  unsigned char* decoded = nullptr;
  int32_t decodedLength = 0;
  Check(Base64Decode(text, textLength, &decoded, &decodedLength) == 0);
  Check(decodedLength == size && (size == 0 || std::memcmp(decoded, data, static_cast<size_t>(size)) == 0));
  Check(decoded[decodedLength] == 0);
  MemFree(text);
  MemFree(decoded);
}

void DecodeAnything(const uint8_t* data, int32_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  unsigned char* decoded = nullptr;
  int32_t decodedLength = -1;
  Check(Base64Decode(text, size, &decoded, &decodedLength) == 0);
  const int32_t groups = size / 4;
  int32_t expected = 0;
  if (groups > 0) {
    const char* last = text + 4 * (groups - 1);
    expected = 3 * (groups - 1) + (last[2] == '=' ? 1 : last[3] == '=' ? 2 : 3);
  }
  Check(decodedLength == expected && decoded[decodedLength] == 0);
  MemFree(decoded);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  RoundTrip(data, static_cast<int32_t>(size));
  DecodeAnything(data, static_cast<int32_t>(size));
  return 0;
}
