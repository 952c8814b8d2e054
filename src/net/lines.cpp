// Header and chunk-size lines, received one byte per socket call so that no
// byte of the body is taken along with them.
#include "net/http_internal.h"

int32_t HttpReadLine(HttpConnection* connection, char* buffer, int32_t capacity) {
  int32_t length = 0;
  // One byte less than the buffer, so the zeroed buffer keeps its terminator.
  while (length < capacity - 1) {
    if (HttpReceive(connection, buffer + length, 1) != 1) return -1;
    if (buffer[length++] == '\n') return length;
  }
  return 0;
}

bool HttpSkipThroughLf(HttpConnection* connection, int32_t limit) {
  for (int32_t i = 0; i < limit; ++i) {
    char byte = 0;
    if (HttpReceive(connection, &byte, 1) != 1) return false;
    if (byte == '\n') return true;
  }
  return false;
}
