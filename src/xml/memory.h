// Allocation and text-copy helpers that all tree code, and the rest of the
// plug-in, rests on. Exhaustion is reported by a null result, never thrown.
#pragma once
#include <cstdint>

void* MemAlloc(int32_t size);
void MemFree(void* block);
void* MemResize(void* oldBlock, int32_t oldSize, int32_t newSize);
char* TextDuplicate(const char* text);
