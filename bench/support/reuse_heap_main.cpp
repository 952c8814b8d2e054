// The main of the benchmarks that measure large fresh results. Every fresh
// block of many MiB costs page faults on first touch, whoever fills it; with
// --reuse-heap the allocator keeps freed memory, so the figures show the code
// under test alone. Every other argument goes to Google Benchmark.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstring>

int main(int argc, char** argv) {
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--reuse-heap") == 0) {
      mallopt(M_MMAP_THRESHOLD, 1 << 30);
      mallopt(M_TRIM_THRESHOLD, 1 << 30);
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
