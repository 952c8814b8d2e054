// One-line wrappers over the standard string functions, so the rest of the
// plug-in speaks in the system's own names.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "text/text.h"

const char* TextFind(const char* text, const char* part) { return std::strstr(text, part); }
size_t TextLength(const char* text) { return std::strlen(text); }

size_t TextLengthWithin(const char* text, size_t limit) {
  const void* end = std::memchr(text, '\0', limit);
  return end ? static_cast<size_t>(static_cast<const char*>(end) - text) : limit;
}
// Case folds ASCII letters only, as strcasecmp does in the "C" locale the
// plug-in runs in; written out because the parser compares every element
// name with a dozen others, and most differ in their first byte.
int TextCompareNoCase(const char* a, const char* b) {
  const auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
  for (;; ++a, ++b) {
    const int ca = lower(static_cast<unsigned char>(*a)), cb = lower(static_cast<unsigned char>(*b));
    if (ca != cb || ca == 0) return ca - cb;
  }
}

int TextCompare(const char* a, const char* b) {
  const int order = std::strcmp(a, b);
  return (order > 0) - (order < 0);
}

void* MemFill(void* buffer, int value, size_t count) { return std::memset(buffer, value, count); }
char* TextCopy(char* destination, const char* source) { return std::strcpy(destination, source); }

char* TextCopyN(char* destination, const char* source, size_t count) {
  return std::strncpy(destination, source, count);
}

char* IntToText(int32_t value, char* buffer, size_t bufferSize) {
  if (bufferSize > 0) std::snprintf(buffer, bufferSize, "%d", static_cast<int>(value));
  return buffer;
}

char* TextAppend(char* destination, const char* source) { return std::strcat(destination, source); }

char* TextLowerCopy(char* destination, const char* source, size_t destinationSize) {
  if (destinationSize == 0) return destination;
  size_t i = 0;
  for (; i + 1 < destinationSize && source[i] != '\0'; ++i) {
    destination[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(source[i])));
  }
  destination[i] = '\0';
  return destination;
}

void* RawAlloc(size_t size) { return std::malloc(size); }
