// Base64 record data as it arrives in a message: wrapped, indented or with
// its padding left off, but never anything outside the alphabet.
#include <cstring>

#include "text/text.h"
#include "xml/memory.h"

namespace {

bool IsWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool InAlphabet(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

// The text without white space, padded to whole groups, in a new buffer.
// False when a character is not Base64 or "=" stands anywhere but at the end
// of the last group.
bool Compact(const char* text, int32_t length, char* out, int32_t* outLength) {
  int32_t used = 0;
  int32_t padding = 0;
  for (int32_t i = 0; i < length; ++i) {
    const char c = text[i];
    if (IsWhiteSpace(c)) continue;
    if (c == '=') {
      ++padding;
    } else if (!InAlphabet(c) || padding > 0) {
      return false;
    }
    out[used++] = c;
  }
  // A last group of one character holds no whole byte.
  if (padding > 2 || (used - padding) % 4 == 1) return false;
  if (padding > 0 && used % 4 != 0) return false;
  while (used % 4 != 0) out[used++] = '=';
  *outLength = used;
  return true;
}

}  // namespace

int Base64DecodeData(const char* text, int32_t length, unsigned char** data, int32_t* dataLength) {
  if (length < 0 || (length > 0 && text == nullptr) || length > INT32_MAX - 4) return -1;
  // Room for up to three "=" added to complete the last group.
  char* compact = static_cast<char*>(MemAlloc(length + 4));
  if (compact == nullptr) return -1;
  int32_t compactLength = 0;
  int result = kBase64Malformed;
  if (Compact(text, length, compact, &compactLength)) {
    result = Base64Decode(compact, compactLength, data, dataLength);
  }
  MemFree(compact);
  return result;
}
