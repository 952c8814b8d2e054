// The process's pseudo-random generator: one sequence for the whole process,
// as the C runtime's rand gives it, numbers 0 to 32,767.
#pragma once
#include <cstdint>

namespace platform {

constexpr int kRandomMax = 32767;

void RandomSeed(uint32_t seed);
int RandomNext();  // 0 to kRandomMax

}  // namespace platform
