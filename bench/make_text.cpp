// Writes one of the benchmarks' inputs, for timing the program by hand:
//
//   pagetwin_bench_text KIND LAYOUT SIZE_MIB PATH    (KIND: random, prose, code or log; LAYOUT: 1, 2 or 3)
//
// and prints its lines per GiB.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "text_kinds.h"

int main(int argc, char** argv) {
  const int layout = argc == 5 ? std::atoi(argv[2]) : 0;
  if (argc != 5 || !pagetwin_bench::is_text_kind(argv[1]) || layout < 1 || layout > 3) {
    std::fprintf(stderr, "usage: %s random|prose|code|log 1|2|3 SIZE_MIB PATH\n", argv[0]);
    return 2;
  }
  const uint64_t size = std::strtoull(argv[3], nullptr, 10) << 20;
  if (!pagetwin_bench::make_text(argv[4], size, argv[1], layout)) {
    std::perror(argv[4]);
    return 1;
  }
  std::FILE* in = std::fopen(argv[4], "rb");
  uint64_t lines = 0, bytes = 0;
  char buffer[1 << 16];
  for (size_t got; in != nullptr && (got = std::fread(buffer, 1, sizeof buffer, in)) > 0; bytes += got)
    for (size_t i = 0; i < got; ++i) lines += buffer[i] == '\n';
  if (in != nullptr) std::fclose(in);
  std::printf("%s layout %d: %llu bytes, %.1f million lines per GiB\n", argv[1], layout,
              static_cast<unsigned long long>(bytes),
              static_cast<double>(lines) * (1 << 30) / static_cast<double>(bytes) / 1e6);
  return 0;
}
