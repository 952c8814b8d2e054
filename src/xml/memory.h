// Allocation and text-copy helpers that all tree code, and the rest of the
// plug-in, rests on. Exhaustion is reported by a null result, never thrown.
#pragma once
#include <cstdint>

void* MemAlloc(int32_t size);
void MemFree(void* block);
void* MemResize(void* oldBlock, int32_t oldSize, int32_t newSize);
char* TextDuplicate(const char* text);
// Resizes a block in place where the heap allows (no copy for large blocks).
// Unlike MemResize, a null result leaves the old block valid and owned by
// the caller; a size of 0 or less gives null.
void* MemGrow(void* block, int32_t newSize);
