// Base64 encode and decode of 64 MiB: Base64Encode/Base64Decode against
// OpenSSL's EVP_EncodeBlock/EVP_DecodeBlock on the same data. The plug-in's
// coder allocates its result on every call, so OpenSSL is measured both into
// a buffer allocated once and into one allocated per call.
//
// Every fresh 64 MiB result costs page faults, whoever fills it. With
// --reuse-heap the allocator keeps freed memory, so the figures compare the
// coders alone.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "text/text.h"
#include "xml/memory.h"

namespace {

constexpr int32_t kSize = 64 << 20;

const std::vector<unsigned char>& Data() {
  static const std::vector<unsigned char> data = [] {
    std::vector<unsigned char> bytes(kSize);
    std::mt19937 random(1904);
    for (auto& byte : bytes) byte = static_cast<unsigned char>(random());
    return bytes;
  }();
  return data;
}

const std::vector<char>& Text() {
  static const std::vector<char> text = [] {
    std::vector<char> encoded(static_cast<size_t>(kSize) / 3 * 4 + 8);
    const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()), Data().data(), kSize);
    encoded.resize(static_cast<size_t>(length));
    return encoded;
  }();
  return text;
}

void EncodeSyncAgent(benchmark::State& state) {
  for (auto _ : state) {
    char* text = nullptr;
    int32_t length = 0;
    Base64Encode(Data().data(), kSize, &text, &length);
    benchmark::DoNotOptimize(text);
    MemFree(text);
  }
  state.SetBytesProcessed(state.iterations() * kSize);
}

// Runs an OpenSSL coder on every iteration into an output of `size` bytes:
// one buffer allocated once (allocate:0) or a fresh one per call (allocate:1).
template <typename Coder>
void OpenSslInto(benchmark::State& state, size_t size, Coder coder) {
  const bool allocate = state.range(0) != 0;
  std::vector<unsigned char> kept(size);
  for (auto _ : state) {
    unsigned char* out = allocate ? static_cast<unsigned char*>(std::malloc(kept.size())) : kept.data();
    benchmark::DoNotOptimize(coder(out));
    benchmark::ClobberMemory();
    if (allocate) std::free(out);
  }
  state.SetBytesProcessed(state.iterations() * kSize);
}

void EncodeOpenSsl(benchmark::State& state) {
  OpenSslInto(state, static_cast<size_t>(kSize) / 3 * 4 + 8,
              [](unsigned char* out) { return EVP_EncodeBlock(out, Data().data(), kSize); });
}

void DecodeSyncAgent(benchmark::State& state) {
  const int32_t length = static_cast<int32_t>(Text().size());
  for (auto _ : state) {
    unsigned char* data = nullptr;
    int32_t dataLength = 0;
    Base64Decode(Text().data(), length, &data, &dataLength);
    benchmark::DoNotOptimize(data);
    MemFree(data);
  }
  state.SetBytesProcessed(state.iterations() * kSize);
}

void DecodeOpenSsl(benchmark::State& state) {
  const int length = static_cast<int>(Text().size());
  const auto* text = reinterpret_cast<const unsigned char*>(Text().data());
  OpenSslInto(state, static_cast<size_t>(kSize) + 8,
              [text, length](unsigned char* out) { return EVP_DecodeBlock(out, text, length); });
}

}  // namespace

BENCHMARK(EncodeSyncAgent)->Unit(benchmark::kMillisecond);
BENCHMARK(EncodeOpenSsl)->ArgName("allocate")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(DecodeSyncAgent)->Unit(benchmark::kMillisecond);
BENCHMARK(DecodeOpenSsl)->ArgName("allocate")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
