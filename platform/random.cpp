#include "platform/random.h"

#include <mutex>

namespace platform {
namespace {

std::mutex randomLock;
uint32_t randomState = 1;  // the runtime's sequence starts as if seeded with 1

}  // namespace

void RandomSeed(uint32_t seed) {
  std::lock_guard<std::mutex> guard(randomLock);
  randomState = seed;
}

int RandomNext() {
  std::lock_guard<std::mutex> guard(randomLock);
  // Linear congruential step of the Windows C runtime; its upper bits are the result.
  randomState = randomState * 214013u + 2531011u;
  return static_cast<int>((randomState >> 16) & 0x7FFFu);
}

}  // namespace platform
