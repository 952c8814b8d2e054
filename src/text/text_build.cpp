// New texts built from others: joining an address prefix to a server
// address, and dropping the line feeds that wrap Base64 data.
#include <cstring>

#include "text/text.h"
#include "xml/memory.h"

char* TextJoin(const char* first, const char* second) {
  const size_t firstLength = first ? std::strlen(first) : 0;
  const size_t secondLength = second ? std::strlen(second) : 0;
  if (firstLength + secondLength == 0) return nullptr;
  // A result whose size does not fit a 32-bit allocation fails like
  // exhausted memory instead of wrapping.
  if (firstLength + secondLength >= INT32_MAX) return nullptr;
  char* joined = static_cast<char*>(MemAlloc(static_cast<int32_t>(firstLength + secondLength + 1)));
  if (joined == nullptr) return nullptr;
  if (firstLength > 0) std::memcpy(joined, first, firstLength);
  if (secondLength > 0) std::memcpy(joined + firstLength, second, secondLength);
  joined[firstLength + secondLength] = '\0';
  return joined;
}

char* TextWithout(const char* text, char character) {
  const size_t length = std::strlen(text);
  if (length >= INT32_MAX) return nullptr;
  char* copy = static_cast<char*>(MemAlloc(static_cast<int32_t>(length + 1)));
  if (copy == nullptr) return nullptr;
  char* cursor = copy;
  for (const char* from = text; *from != '\0'; ++from) {
    *cursor = *from;
    cursor += *from != character;
  }
  *cursor = '\0';
  return copy;
}
