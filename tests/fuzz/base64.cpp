// Base64 under arbitrary input: encoding round-trips exactly, also wrapped as
// servers send it, and decoding any text stays inside its buffer with the
// byte count its last group gives; record-data decoding accepts or refuses.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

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
  MemFree(decoded);
  // Wrapped at 76 characters with CR LF and indented, it decodes the same.
  std::string wrapped;
  for (int32_t at = 0; at < textLength; at += 76)
    wrapped += "\r\n\t " + std::string(text + at, static_cast<size_t>(textLength - at < 76 ? textLength - at : 76));
  Check(Base64DecodeData(wrapped.data(), static_cast<int32_t>(wrapped.size()), &decoded, &decodedLength) == 0);
  Check(decodedLength == size && (size == 0 || std::memcmp(decoded, data, static_cast<size_t>(size)) == 0));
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
  decoded = nullptr;
  const int result = Base64DecodeData(text, size, &decoded, &decodedLength);
  Check(result == 0 || (result == kBase64Malformed && decoded == nullptr));
  if (result == 0) Check(decodedLength <= size / 4 * 3 + 3 && decoded[decodedLength] == 0);
  MemFree(decoded);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  RoundTrip(data, static_cast<int32_t>(size));
  DecodeAnything(data, static_cast<int32_t>(size));
  return 0;
}
