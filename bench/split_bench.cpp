// The splitter on large inputs, one per page layout, timed against cp of the same
// file, with the process's peak resident memory. Each input is made in a scratch
// directory (lines of 40 to 80 characters; for the formfeed layout a formfeed opens
// every 61st line, so pages hold 60 lines), split as the run splits it on the
// scripted machine with its progress box, titles and key polls, then removed. Every
// figure is the best of three rounds; the page cache is synced before each timing.
// For scale, a plain read/write copy with 1 MiB blocks is timed too: cp may copy
// inside the kernel, which no program that reads and writes the data can match.
//
//   pagetwin_bench_split [--size-mib=N]    (or PAGETWIN_BENCH_MIB=N; default 1024)
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "pages/split.h"
#include "run/work_screens.h"
#include "scripted_machine.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr double mib = 1024.0 * 1024.0;

struct Figures {
  int layout = 0;
  double split_mib_s = 0, cp_mib_s = 0, rw_copy_mib_s = 0, peak_rss_mib = 0;
  bool ok = false;
};

struct BenchSetup {
  fs::path dir;
  uint64_t size_bytes = 0;
  std::vector<Figures> figures;
};

// Writes `size` bytes of text lines of 40 to 80 characters; with `formfeed_every`
// above 0 every such line begins with a formfeed.
bool make_input(const fs::path& path, uint64_t size, int formfeed_every) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  // Text drawn from a pool of random letters, cut into lines of random lengths.
  static const char letters[] = "abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789";
  std::mt19937 rng(4711);
  std::vector<char> pool(1 << 16);
  for (char& ch : pool) ch = letters[rng() % (sizeof letters - 1)];
  std::vector<char> block;
  block.reserve(1 << 20);
  uint64_t written = 0;
  long line_number = 0;
  size_t from = 0;
  bool ok = true;
  while (ok && written < size) {
    block.clear();
    while (block.size() < (1 << 20) - 100) {
      ++line_number;
      if (formfeed_every > 0 && line_number % formfeed_every == 0) block.push_back('\f');
      const size_t length = 40 + rng() % 41;
      from = (from + rng()) % (pool.size() - 80);
      block.insert(block.end(), pool.begin() + static_cast<long>(from),
                   pool.begin() + static_cast<long>(from + length));
      block.push_back('\n');
    }
    const size_t take = static_cast<size_t>(std::min<uint64_t>(block.size(), size - written));
    ok = ::write(fd, block.data(), take) == static_cast<ssize_t>(take);
    written += take;
  }
  return ::close(fd) == 0 && ok;
}

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Runs cp and gives its wall time, or a negative value when it failed.
double time_cp(const fs::path& from, const fs::path& to) {
  std::string a = "cp", b = from.string(), c = to.string();
  char* argv[] = {a.data(), b.data(), c.data(), nullptr};
  const auto start = Clock::now();
  pid_t child = 0;
  if (posix_spawnp(&child, "cp", nullptr, nullptr, argv, environ) != 0) return -1;
  int status = 0;
  waitpid(child, &status, 0);
  const double took = seconds_since(start);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? took : -1;
}

// Copies with read and write through a 1 MiB buffer; gives the wall time, or a
// negative value when it failed.
double time_read_write_copy(const fs::path& from, const fs::path& to) {
  std::vector<char> buffer(1 << 20);
  const auto start = Clock::now();
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  bool ok = in >= 0 && out >= 0;
  for (ssize_t got; ok && (got = ::read(in, buffer.data(), buffer.size())) > 0;)
    ok = ::write(out, buffer.data(), static_cast<size_t>(got)) == got;
  if (in >= 0) ::close(in);
  if (out >= 0 && ::close(out) != 0) ok = false;
  const double took = seconds_since(start);
  return ok ? took : -1;
}

double peak_rss_mib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

void remove_outputs(const fs::path& dir, const std::string& base) {
  std::error_code ec;
  for (const char* ext : {".1ST", ".2ND", ".copy"}) fs::remove(dir / (base + ext), ec);
}

// Splits `base`.TXT in the current directory as the run does, titles and all; gives the
// wall time and clears `ok` unless it finished and wrote more than the input.
double run_split(const std::string& base, int layout, bool& ok, uint64_t input_size) {
  pagetwin::ScriptedMachine machine;
  pagetwin::ScreenContext screen(machine);
  screen.colours = pagetwin::ColourScheme{1, 0x71, 0x74};
  const pagetwin::SplitRequest request{base + ".TXT", std::string(12, ' '), static_cast<pagetwin::Layout>(layout), 58};
  const auto start = Clock::now();
  const pagetwin::SplitResult result = pagetwin::split_on_screen(screen, request).result;
  const double took = seconds_since(start);
  std::error_code ec;
  const uint64_t written = fs::file_size(base + ".1ST", ec) + fs::file_size(base + ".2ND", ec);
  if (result != pagetwin::SplitResult::done || written <= input_size) ok = false;
  return took;
}

// One layout: its input is made, copied with cp and with read/write, split, and
// removed again.
void split_layout(benchmark::State& state, BenchSetup* setup, int layout) {
  const std::string base = "LAYOUT" + std::to_string(layout);
  const fs::path input = setup->dir / (base + ".TXT");
  const fs::path copy = setup->dir / (base + ".copy");
  Figures figures;
  figures.layout = layout;
  if (!make_input(input, setup->size_bytes, layout == 3 ? 61 : 0)) {
    state.SkipWithError("the input could not be made");
    return;
  }
  // The splitter runs from inside the directory, so that its titles name short files
  // and are written, as in an ordinary run.
  const fs::path before = fs::current_path();
  fs::current_path(setup->dir);
  constexpr int rounds = 3;
  for (auto _ : state) {
    double best_split = 1e30, best_cp = 1e30, best_rw = 1e30;
    figures.ok = true;
    for (int round = 0; round < rounds; ++round) {
      remove_outputs(setup->dir, base);
      sync();
      const double cp_seconds = time_cp(input, copy);
      remove_outputs(setup->dir, base);
      sync();
      const double rw_seconds = time_read_write_copy(input, copy);
      remove_outputs(setup->dir, base);
      sync();
      const double split_seconds = run_split(base, layout, figures.ok, setup->size_bytes);
      if (cp_seconds < 0 || rw_seconds < 0) figures.ok = false;
      best_split = std::min(best_split, split_seconds);
      best_cp = std::min(best_cp, cp_seconds);
      best_rw = std::min(best_rw, rw_seconds);
    }
    state.SetIterationTime(best_split);
    const double size_mib = static_cast<double>(setup->size_bytes) / mib;
    figures.split_mib_s = size_mib / best_split;
    figures.cp_mib_s = size_mib / best_cp;
    figures.rw_copy_mib_s = size_mib / best_rw;
  }
  fs::current_path(before);
  remove_outputs(setup->dir, base);
  std::error_code ec;
  fs::remove(input, ec);

  figures.peak_rss_mib = peak_rss_mib();
  if (!figures.ok) state.SkipWithError("the split or a copy failed");
  state.SetBytesProcessed(static_cast<int64_t>(setup->size_bytes) * state.iterations());
  state.counters["cp_MiB/s"] = figures.cp_mib_s;
  state.counters["rw_copy_MiB/s"] = figures.rw_copy_mib_s;
  state.counters["ratio"] = figures.split_mib_s / figures.cp_mib_s;
  state.counters["peak_RSS_MiB"] = figures.peak_rss_mib;
  setup->figures.push_back(figures);
}

// The input size in MiB from --size-mib=N (taken out of argv) or PAGETWIN_BENCH_MIB.
uint64_t size_mib_from(int& argc, char** argv) {
  uint64_t size = 1024;
  if (const char* env = std::getenv("PAGETWIN_BENCH_MIB")) size = std::strtoull(env, nullptr, 10);
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--size-mib=", 11) == 0)
      size = std::strtoull(argv[i] + 11, nullptr, 10);
    else
      argv[kept++] = argv[i];
  }
  argc = kept;
  return size;
}

}  // namespace

int main(int argc, char** argv) {
  BenchSetup setup;
  const uint64_t size_mib = size_mib_from(argc, argv);
  if (size_mib == 0) {
    std::fprintf(stderr, "pagetwin_bench_split: the size must be at least 1 MiB\n");
    return 2;
  }
  setup.size_bytes = size_mib << 20;

  std::string pattern = (fs::temp_directory_path() / "pagetwin-bench-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("pagetwin_bench_split: mkdtemp");
    return 2;
  }
  setup.dir = pattern;
  // One input, its copy and the two page files (a little larger than the input) at a time.
  struct statvfs disk {};
  const uint64_t needed = setup.size_bytes * 4 + (256u << 20);
  if (statvfs(setup.dir.c_str(), &disk) != 0 || static_cast<uint64_t>(disk.f_bavail) * disk.f_frsize < needed) {
    std::fprintf(stderr, "pagetwin_bench_split: %s needs %llu MiB free\n", setup.dir.c_str(),
                 static_cast<unsigned long long>(needed >> 20));
    fs::remove_all(setup.dir);
    return 2;
  }

  benchmark::Initialize(&argc, argv);
  for (int layout = 1; layout <= 3; ++layout)
    benchmark::RegisterBenchmark(("split/layout" + std::to_string(layout)).c_str(), split_layout, &setup, layout)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  fs::remove_all(setup.dir);

  std::printf("\ninput %llu MiB per layout; split and cp timed on the same input\n",
              static_cast<unsigned long long>(size_mib));
  std::printf("layout  split MiB/s  cp MiB/s  split/cp  read/write copy MiB/s  peak RSS MiB\n");
  for (const Figures& f : setup.figures)
    std::printf("%6d  %11.1f  %8.1f  %8.2f  %21.1f  %12.1f%s\n", f.layout, f.split_mib_s, f.cp_mib_s,
                f.split_mib_s / f.cp_mib_s, f.rw_copy_mib_s, f.peak_rss_mib, f.ok ? "" : "  (failed)");
  return 0;
}
