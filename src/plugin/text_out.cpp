/*
 * Copies a text into a caller's buffer: a null buffer returns the text's length plus one, a buffer
 * that fits gets the terminated text and returns `length`, and 0 means `length` was below 1 or
 * truncation was refused.
 */
#include "plugin/text_out.h"

#include <cstring>

int32_t CopyTextOut(const char* text, char* buffer, int32_t length, bool truncationAllowed) {
  const size_t textLength = std::strlen(text);
  const int64_t needed = static_cast<int64_t>(textLength) + 1;
  if (buffer == nullptr) return static_cast<int32_t>(needed);
  if (length < 1) return 0;
  if (length >= needed) {
    std::memcpy(buffer, text, textLength + 1);
    return length;
  }
  if (!truncationAllowed) return 0;
  // A truncated copy is the first `length` bytes, with no terminator.
  std::memcpy(buffer, text, static_cast<size_t>(length));
  return length;
}
