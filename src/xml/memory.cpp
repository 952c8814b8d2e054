// Heap helpers: every block of the plug-in comes from here, so exhaustion is
// always reported the same way, by a null result.
#include "xml/memory.h"

#include <cstdlib>
#include <cstring>

void* MemAlloc(int32_t size) {
  if (size <= 0) return nullptr;
  return std::malloc(static_cast<size_t>(size));
}

void MemFree(void* block) { std::free(block); }

// The old block is released whatever happens, so a null result means its
// contents are gone and the caller must treat the resize as failed.
void* MemResize(void* oldBlock, int32_t oldSize, int32_t newSize) {
  void* block = MemAlloc(newSize);
  if (block != nullptr && oldBlock != nullptr) {
    const int32_t keep = oldSize < newSize ? oldSize : newSize;
    if (keep > 0) std::memcpy(block, oldBlock, static_cast<size_t>(keep));
  }
  MemFree(oldBlock);
  return block;
}

void* MemGrow(void* block, int32_t newSize) {
  if (newSize <= 0) return nullptr;
  return std::realloc(block, static_cast<size_t>(newSize));
}

char* TextDuplicate(const char* text) {
  if (text == nullptr || text[0] == '\0') return nullptr;
  const size_t length = std::strlen(text);
  if (length >= INT32_MAX) return nullptr;
  char* copy = static_cast<char*>(MemAlloc(static_cast<int32_t>(length + 1)));
  if (copy != nullptr) std::memcpy(copy, text, length + 1);
  return copy;
}
