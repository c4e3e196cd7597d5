// The splitter on large inputs, one per kind of text and page layout (see
// text_kinds.h), timed in this process against cp and a plain read/write copy of the
// same file, with the process's peak resident memory. Each input is made in a scratch
// directory, split as the run splits it on the scripted machine with its progress
// box, titles and key polls, then removed. There are 5 rounds (--rounds=N); each
// round runs the three once, starting with another of them each round, after a sync
// and a pause to settle (--settle=SECONDS, 1 s). A ratio is taken within each round
// and given as the median of the rounds with its spread; a speed is the median
// round's. The split is timed in this process, without the program's start, its
// analysis and its exit, and cp as a whole process: for the program against cp, whole
// processes alike, see run_bench.cpp. This one is for looking into the split itself
// (a profiler, the page cache warm). For scale, the read/write copy uses 1 MiB blocks:
// cp may copy inside the kernel, which no program that reads and writes the data can
// match.
//
//   pagetwin_bench_split [--size-mib=N] [--rounds=N] [--settle=SECONDS] [--kinds=random,prose,code,log]
//   (or PAGETWIN_BENCH_MIB=N; default 1024 MiB, every kind)
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "pages/split.h"
#include "run/work_screens.h"
#include "scripted_machine.h"
#include "text_kinds.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr double mib = 1024.0 * 1024.0;

struct Figures {
  std::string kind;
  int layout = 0;
  double split_mib_s = 0, cp_mib_s = 0, rw_copy_mib_s = 0, peak_rss_mib = 0;
  double ratio = 0, ratio_least = 0, ratio_most = 0;  // cp's time over the split's, round by round
  bool ok = false;
};

struct BenchSetup {
  fs::path dir;
  uint64_t size_bytes = 0;
  int rounds = 5;
  double settle = 1;
  std::vector<Figures> figures;
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n == 0 ? 0 : n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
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

// One kind and layout: its input is made, copied with cp and with read/write, split,
// and removed again.
void split_text(benchmark::State& state, BenchSetup* setup, const std::string& kind, int layout) {
  const std::string base = "LAYOUT" + std::to_string(layout);
  const fs::path input = setup->dir / (base + ".TXT");
  const fs::path copy = setup->dir / (base + ".copy");
  Figures figures;
  figures.kind = kind;
  figures.layout = layout;
  if (!pagetwin_bench::make_text(input.string(), setup->size_bytes, kind, layout)) {
    state.SkipWithError("the input could not be made");
    return;
  }
  const uint64_t input_size = fs::file_size(input);
  // The splitter runs from inside the directory, so that its titles name short files
  // and are written, as in an ordinary run.
  const fs::path before = fs::current_path();
  fs::current_path(setup->dir);
  for (auto _ : state) {
    std::vector<double> splits, cps, rws, ratios;
    figures.ok = true;
    for (int round = 0; round < setup->rounds; ++round) {
      double split_seconds = 0, cp_seconds = 0, rw_seconds = 0;
      const auto settle = [&] {
        remove_outputs(setup->dir, base);
        sync();
        std::this_thread::sleep_for(std::chrono::duration<double>(setup->settle));
      };
      for (int i = 0; i < 3; ++i) {
        settle();
        switch ((round + i) % 3) {
          case 0: split_seconds = run_split(base, layout, figures.ok, input_size); break;
          case 1: cp_seconds = time_cp(input, copy); break;
          default: rw_seconds = time_read_write_copy(input, copy); break;
        }
      }
      if (cp_seconds < 0 || rw_seconds < 0) figures.ok = false;
      splits.push_back(split_seconds);
      cps.push_back(cp_seconds);
      rws.push_back(rw_seconds);
      ratios.push_back(cp_seconds / split_seconds);
    }
    state.SetIterationTime(median(splits));
    const double size_mib = static_cast<double>(input_size) / mib;
    figures.split_mib_s = size_mib / median(splits);
    figures.cp_mib_s = size_mib / median(cps);
    figures.rw_copy_mib_s = size_mib / median(rws);
    figures.ratio = median(ratios);
    figures.ratio_least = *std::min_element(ratios.begin(), ratios.end());
    figures.ratio_most = *std::max_element(ratios.begin(), ratios.end());
  }
  fs::current_path(before);
  remove_outputs(setup->dir, base);
  std::error_code ec;
  fs::remove(input, ec);

  figures.peak_rss_mib = peak_rss_mib();
  if (!figures.ok) state.SkipWithError("the split or a copy failed");
  state.SetBytesProcessed(static_cast<int64_t>(input_size) * state.iterations());
  state.counters["cp_MiB/s"] = figures.cp_mib_s;
  state.counters["rw_copy_MiB/s"] = figures.rw_copy_mib_s;
  state.counters["ratio"] = figures.ratio;
  state.counters["peak_RSS_MiB"] = figures.peak_rss_mib;
  setup->figures.push_back(figures);
}

// The options of the benchmark itself, taken out of argv: --size-mib=N (or
// PAGETWIN_BENCH_MIB), --rounds=N, --settle=SECONDS, --kinds=LIST. The size in MiB.
uint64_t own_options(int& argc, char** argv, BenchSetup& setup, std::vector<std::string>& kinds) {
  uint64_t size = 1024;
  if (const char* env = std::getenv("PAGETWIN_BENCH_MIB")) size = std::strtoull(env, nullptr, 10);
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a.starts_with("--size-mib=")) {
      size = std::strtoull(argv[i] + 11, nullptr, 10);
    } else if (a.starts_with("--rounds=")) {
      setup.rounds = std::max(1, std::atoi(argv[i] + 9));
    } else if (a.starts_with("--settle=")) {
      setup.settle = std::atof(argv[i] + 9);
    } else if (a.starts_with("--kinds=")) {
      kinds.clear();
      for (std::string_view list = a.substr(8); !list.empty();) {
        const size_t comma = std::min(list.find(','), list.size());
        kinds.emplace_back(list.substr(0, comma));
        list.remove_prefix(std::min(comma + 1, list.size()));
      }
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  return size;
}

}  // namespace

int main(int argc, char** argv) {
  BenchSetup setup;
  std::vector<std::string> kinds(std::begin(pagetwin_bench::text_kinds), std::end(pagetwin_bench::text_kinds));
  const uint64_t size_mib = own_options(argc, argv, setup, kinds);
  if (size_mib == 0) {
    std::fprintf(stderr, "pagetwin_bench_split: the size must be at least 1 MiB\n");
    return 2;
  }
  for (const std::string& kind : kinds)
    if (!pagetwin_bench::is_text_kind(kind)) {
      std::fprintf(stderr, "pagetwin_bench_split: no such kind of text: %s (random, prose, code, log)\n", kind.c_str());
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
  for (const std::string& kind : kinds)
    for (int layout = 1; layout <= 3; ++layout)
      benchmark::RegisterBenchmark(("split/" + kind + "/layout" + std::to_string(layout)).c_str(), split_text, &setup,
                                   kind, layout)
          ->Iterations(1)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  fs::remove_all(setup.dir);

  std::printf(
      "\ninput %llu MiB per kind and layout; %d rounds; the split in this process, cp as a process; MiB/s of the "
      "median round; split/cp: cp's time over the split's, median of the rounds [least-most]\n",
      static_cast<unsigned long long>(size_mib), setup.rounds);
  std::printf("kind    layout  split MiB/s  cp MiB/s  split/cp               read/write copy MiB/s  peak RSS MiB\n");
  for (const Figures& f : setup.figures)
    std::printf("%-6s  %6d  %11.1f  %8.1f  %5.2f [%5.2f-%5.2f]  %21.1f  %12.1f%s\n", f.kind.c_str(), f.layout,
                f.split_mib_s, f.cp_mib_s, f.ratio, f.ratio_least, f.ratio_most, f.rw_copy_mib_s, f.peak_rss_mib,
                f.ok ? "" : "  (failed)");
  return 0;
}
