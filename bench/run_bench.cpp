// A user's run, measured: the built program in a pseudo-terminal of its own, 80 x 25,
// driven by the keys a user types, next to `pagetwin --batch`, `cp` and a plain
// read/write copy of the same input, in one run. For each kind of text (see
// text_kinds.h: random letters, prose, code, a log) and each page layout an input of
// the given size is made (layout 1: the last two lines of every 66 blank; layout 2:
// the lines as made; layout 3: a formfeed opening every 61st line), and every case
// runs warm (the input in the page cache) and cold (its pages evicted with
// posix_fadvise(POSIX_FADV_DONTNEED) before each timed run, for every contender).
// Before each timed run the machine is left to settle (--settle, 3 s). On a virtual
// machine that hands freed memory back to its host (free page reporting, about 2 s
// after the memory is freed), pages just freed are still backed and are cheaper to
// fill than pages the host has taken back: without the pause, a run that starts at
// once after the outputs before it were removed and its input evicted fills cheaper
// pages than the full-screen split, which starts seconds later (seen here: `dd`
// read a just-evicted 256 MiB file in 0.08-0.10 s, and in 0.18-0.20 s two seconds
// after the eviction). Cold, both programs find what the sample's read brought in;
// the full-screen run also looks through the whole input for a Ctrl-Z before its
// split (its notice comes before any page is written), so its split finds the input
// cached, and key/bat times it from the verdict's key instead. Every eviction is
// checked with mincore() and tried again while pages stay cached.
//
// The split itself is timed the same way for the full-screen program and for batch,
// from outside: from the creation of the first page file to the last close of one
// after writing, as inotify reports them to a thread of the benchmark's. Batch, cp
// and the copy are timed as whole processes, from the spawn to the reaping, which is
// what bat/cp and cpy/cp compare. Batch runs a second time as late after the settling
// as the last full-screen split started (about 2 s after the program's start, the
// banner and the verdict), so that both fill memory that the host has taken back
// alike; scr/lat compares those two. Each round runs every contender once, and each
// round starts with another contender, so that none always comes first or after the
// same other one. A ratio is taken within each round and given as the median of the
// rounds with its spread [least-most]; a speed is the median round's. Peak resident
// memory (the most of the rounds) and CPU time (the median) come from wait4() of each
// process. It also prints the time from start to the banner's first bytes, and from a
// key to the screen's answer in a pause and in a key wait. --no-screen leaves out the
// full-screen run and the late batch: batch, cp and the copy alone.
//
//   pagetwin_bench_run PAGETWIN [--size-mib=N] [--rounds=N] [--settle=SECONDS] [--dir=DIR] [--layouts=123]
//                      [--kinds=random,prose,code,log] [--no-screen]
//   (defaults: 1024 MiB, 5 rounds, 3 s, a scratch directory under $TMPDIR or /tmp, every layout and kind)
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "text_kinds.h"
#include "timeval_seconds.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr double mib = 1024.0 * 1024.0;
constexpr size_t warm_block = 1 << 20;
// The plain copy's block, the page files' block size: every read and write is one
// whole block at an offset that is a multiple of it, but the last.
constexpr size_t copy_block = 256 << 10;

double seconds_between(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

// The pages of the open file `fd` of `size` bytes that are in the page cache.
size_t resident_pages(int fd, size_t size) {
  if (size == 0) return 0;
  void* map = mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
  if (map == MAP_FAILED) return 0;
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  std::vector<unsigned char> in_core((size + page - 1) / page);
  size_t resident = 0;
  if (mincore(map, size, in_core.data()) == 0)
    for (const unsigned char c : in_core) resident += c & 1;
  munmap(map, size);
  return resident;
}

// Takes the file's pages out of the page cache, and looks that they went: a page
// that another processor has just read may still be on its way into the kernel's
// lists, where the first try cannot take it. Gives the pages still cached.
size_t evict(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  struct stat st {};
  fstat(fd, &st);
  size_t left = 0;
  for (int attempt = 0; attempt < 10; ++attempt) {
    fdatasync(fd);
    posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    left = resident_pages(fd, static_cast<size_t>(st.st_size));
    if (left == 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ::close(fd);
  return left;
}

void warm(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  std::vector<char> block(warm_block);
  while (::read(fd, block.data(), block.size()) > 0) {
  }
  ::close(fd);
}

struct Timed {
  double seconds = 0;
  double rss_mib = 0;
  double cpu_seconds = 0;
  bool ok = false;
};

double rss_of(const rusage& usage) { return static_cast<double>(usage.ru_maxrss) / 1024.0; }
double cpu_of(const rusage& usage) { return timeval_seconds(usage.ru_utime) + timeval_seconds(usage.ru_stime); }

// Waits for a process started at `start`: its time, peak memory and success.
Timed reap(pid_t pid, Clock::time_point start) {
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  return Timed{seconds_between(start, Clock::now()), rss_of(usage), cpu_of(usage),
               WIFEXITED(status) && WEXITSTATUS(status) == 0};
}

// Runs `argv` to its end with its output to /dev/null.
Timed run_process(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  const auto start = Clock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) return Timed{};
  posix_spawn_file_actions_destroy(&actions);
  return reap(pid, start);
}

// A plain read/write copy with whole aligned blocks of 256 KiB, in a child process of its own.
Timed run_copy(const fs::path& from, const fs::path& to) {
  const auto start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (in < 0 || out < 0) _exit(1);
    void* block = nullptr;
    if (posix_memalign(&block, 4096, copy_block) != 0) _exit(1);
    for (ssize_t got; (got = ::read(in, block, copy_block)) > 0;)
      if (::write(out, block, static_cast<size_t>(got)) != got) _exit(1);
    _exit(::close(out) == 0 ? 0 : 1);
  }
  return reap(pid, start);
}

bool is_page_file(std::string_view name) { return name.ends_with(".1ST") || name.ends_with(".2ND"); }

// The span of a split as the file system sees it: from the first page file created in
// a directory to the last page file closed after writing, both seen by a thread that
// waits on inotify, so that the program watched pays nothing for it.
class SplitWatch {
 public:
  explicit SplitWatch(const fs::path& dir) {
    fd_ = inotify_init1(IN_CLOEXEC);
    if (fd_ >= 0) inotify_add_watch(fd_, dir.c_str(), IN_CREATE | IN_CLOSE_WRITE);
    if (pipe2(stop_, O_CLOEXEC) != 0) stop_[0] = stop_[1] = -1;
    thread_ = std::thread([this] { run(); });
  }
  ~SplitWatch() {
    stop();
    for (const int fd : {fd_, stop_[0], stop_[1]})
      if (fd >= 0) ::close(fd);
  }
  SplitWatch(const SplitWatch&) = delete;
  SplitWatch& operator=(const SplitWatch&) = delete;

  // Ends the watch; the split's seconds, or nothing when no page file was written.
  std::optional<double> seconds() {
    stop();
    if (!created_ || !closed_) return std::nullopt;
    return seconds_between(*created_, *closed_);
  }
  // When the first page file was created, and the last closed; only after seconds().
  std::optional<Clock::time_point> created() const { return created_; }
  std::optional<Clock::time_point> closed() const { return closed_; }

 private:
  void stop() {
    if (!thread_.joinable()) return;
    if (::write(stop_[1], "x", 1) < 0) std::perror("watch stop");
    thread_.join();
  }
  void run() {
    alignas(inotify_event) char buffer[4096];
    for (;;) {
      pollfd p[2] = {{fd_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
      if (poll(p, 2, -1) < 0) continue;
      if ((p[0].revents & POLLIN) != 0) {
        const ssize_t got = ::read(fd_, buffer, sizeof buffer);
        const auto at = Clock::now();
        for (ssize_t i = 0; i < got;) {
          const auto* e = reinterpret_cast<const inotify_event*>(buffer + i);
          if (e->len > 0 && is_page_file(e->name)) {
            if ((e->mask & IN_CREATE) != 0 && !created_) created_ = at;
            if ((e->mask & IN_CLOSE_WRITE) != 0) closed_ = at;
          }
          i += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
        }
        continue;
      }
      if ((p[1].revents & POLLIN) != 0) return;
    }
  }

  int fd_ = -1;
  int stop_[2] = {-1, -1};
  std::thread thread_;
  std::optional<Clock::time_point> created_, closed_;
};

// The full-screen program in a pseudo-terminal, with what it has drawn so far.
class Terminal {
 public:
  bool start(const std::string& program, const fs::path& input, const fs::path& dir) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    started_ = Clock::now();
    pid_ = forkpty(&fd_, nullptr, nullptr, &size);
    if (pid_ < 0) return false;
    if (pid_ == 0) {
      if (chdir(dir.c_str()) != 0) _exit(127);
      setenv("TERM", "xterm-256color", 1);
      execl(program.c_str(), program.c_str(), input.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    return true;
  }

  // Reads until `marker` has been drawn since the last call (or `timeout` passes);
  // the time its bytes arrived.
  std::optional<Clock::time_point> wait_for(std::string_view marker, double timeout = 120) {
    const auto deadline =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(timeout));
    for (;;) {
      const size_t at = seen_.find(marker, searched_);
      if (at != std::string::npos) {
        searched_ = at + marker.size();
        return last_read_;
      }
      if (seen_.size() > marker.size()) searched_ = std::max(searched_, seen_.size() - marker.size());
      if (!read_some(deadline)) return std::nullopt;
    }
  }

  // Reads what is still on its way until the terminal has been quiet for 50 ms.
  void drain() {
    while (read_some(Clock::now() + std::chrono::milliseconds(50))) {
    }
  }

  // Sends `keys` once the screen is still, and gives the time until the terminal
  // next receives anything.
  std::optional<double> answer_time(std::string_view keys) {
    drain();
    const auto sent = send(keys);
    if (!read_some(Clock::now() + std::chrono::seconds(10))) return std::nullopt;
    return seconds_between(sent, first_of_last_read_);
  }

  Clock::time_point send(std::string_view keys) {
    const auto at = Clock::now();
    if (::write(fd_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) std::perror("pty write");
    return at;
  }

  // Reads to the end and reaps the program.
  bool finish(rusage* usage) {
    while (read_some(Clock::now() + std::chrono::seconds(30))) {
    }
    int status = 0;
    wait4(pid_, &status, 0, usage);
    ::close(fd_);
    return WIFEXITED(status);
  }

  Clock::time_point started() const { return started_; }

 private:
  bool read_some(Clock::time_point deadline) {
    char buffer[65536];
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return false;
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
      const ssize_t got = ::read(fd_, buffer, sizeof buffer);
      if (got <= 0) return false;
      first_of_last_read_ = Clock::now();
      seen_.append(buffer, static_cast<size_t>(got));
      last_read_ = first_of_last_read_;
      return true;
    }
  }

  pid_t pid_ = -1;
  int fd_ = -1;
  std::string seen_;
  size_t searched_ = 0;
  Clock::time_point started_, last_read_, first_of_last_read_;
};

struct Interactive {
  double split_seconds = 0;
  double from_key_seconds = 0;  // from the verdict's key, the look for a Ctrl-Z included, to the last close
  double split_start = 0;       // from the program's start to the first page file
  double rss_mib = 0;
  double cpu_seconds = 0;
  double first_frame = 0;
  double pause_answer = 0;
  double wait_answer = 0;
  bool ok = false;
};

// One full-screen run as a user types it: Esc on the banner, Enter on the verdict,
// Enter on the advice, Esc on the closing box.
Interactive run_interactive(const std::string& program, const fs::path& input, const fs::path& dir) {
  Interactive r;
  // The page files go beside the input, in the directory it is named in.
  SplitWatch watch(input.parent_path());
  Terminal t;
  if (!t.start(program, input, dir)) return r;
  const auto banner = t.wait_for("computer", 20);
  if (!banner) return r;
  r.first_frame = seconds_between(t.started(), *banner);
  // A key in a pause: Esc ends the banner's three seconds.
  const auto pause_answer = t.answer_time("\x1b");
  if (!t.wait_for("proceed.")) return r;
  // A key in a key wait: Enter answers the verdict and the pages are written.
  t.drain();
  const Clock::time_point verdict_key = Clock::now();
  t.send("\r");
  const auto advice = t.wait_for("continue...");
  if (!advice || !pause_answer) return r;
  r.pause_answer = *pause_answer;
  const auto wait_answer = t.answer_time("\r");
  if (!wait_answer) return r;
  r.wait_answer = *wait_answer;
  t.wait_for("PAGETWIN", 10);
  t.send("\x1b");
  rusage usage{};
  r.ok = t.finish(&usage);
  r.rss_mib = rss_of(usage);
  r.cpu_seconds = cpu_of(usage);
  const auto split = watch.seconds();
  r.ok = r.ok && split.has_value();
  r.split_seconds = split.value_or(0);
  if (const auto created = watch.created()) r.split_start = seconds_between(t.started(), *created);
  if (const auto closed = watch.closed()) r.from_key_seconds = seconds_between(verdict_key, *closed);
  return r;
}

// Empties `dir`, and takes away the page files beside the inputs in its parent.
void remove_outputs(const fs::path& dir) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) fs::remove_all(entry.path(), ec);
  for (const auto& entry : fs::directory_iterator(dir.parent_path(), ec))
    if (is_page_file(entry.path().filename().string())) fs::remove(entry.path(), ec);
}

// One figure of each round, in the order of the rounds.
struct Series {
  std::vector<double> values;
  bool ok = true;
  void take(double value, bool good = true) {
    values.push_back(value);
    ok = ok && good;
  }
  double median() const {
    if (values.empty()) return 0;
    std::vector<double> v = values;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
  }
  double least() const { return values.empty() ? 0 : *std::min_element(values.begin(), values.end()); }
  double most() const { return values.empty() ? 0 : *std::max_element(values.begin(), values.end()); }
};

// Round by round, `top` over `bottom`.
Series ratios(const Series& top, const Series& bottom) {
  Series r;
  for (size_t i = 0; i < top.values.size() && i < bottom.values.size(); ++i)
    r.take(top.values[i] / bottom.values[i], top.ok && bottom.ok);
  return r;
}

// "1.234 [1.100-1.300]", or dashes when there is nothing to give.
std::string spread(const Series& s) {
  char text[64];
  if (s.values.empty())
    std::snprintf(text, sizeof text, "%19s", "-");
  else
    std::snprintf(text, sizeof text, "%5.3f [%5.3f-%5.3f]", s.median(), s.least(), s.most());
  // Wider figures push the rest of the row along, never into each other.
  return std::string(text) + std::string(std::strlen(text) < 21 ? 21 - std::strlen(text) : 1, ' ');
}

// MiB of input per second in the median round, or a dash.
std::string speed(double input_mib, const Series& s) {
  char text[16];
  if (s.values.empty())
    std::snprintf(text, sizeof text, "%6s", "-");
  else
    std::snprintf(text, sizeof text, "%6.0f", input_mib / s.median());
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr,
                 "usage: %s PAGETWIN [--size-mib=N] [--rounds=N] [--settle=SECONDS] [--dir=DIR] [--layouts=123]"
                 " [--kinds=random,prose,code,log] [--no-screen]\n",
                 argv[0]);
    return 2;
  }
  const std::string program = fs::absolute(argv[1]).string();
  uint64_t size_mib = 1024;
  int rounds = 5;
  double settle = 3;
  bool with_screen = true;
  std::string_view layouts = "123";
  std::vector<std::string> kinds(std::begin(pagetwin_bench::text_kinds), std::end(pagetwin_bench::text_kinds));
  const char* tmp = std::getenv("TMPDIR");
  fs::path base = tmp != nullptr ? tmp : "/tmp";
  for (int i = 2; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a.starts_with("--size-mib=")) size_mib = std::strtoull(argv[i] + 11, nullptr, 10);
    if (a.starts_with("--rounds=")) rounds = std::atoi(argv[i] + 9);
    if (a.starts_with("--settle=")) settle = std::atof(argv[i] + 9);
    if (a.starts_with("--dir=")) base = argv[i] + 6;
    if (a.starts_with("--layouts=")) layouts = a.substr(10);
    if (a == "--no-screen") with_screen = false;
    if (a.starts_with("--kinds=")) {
      kinds.clear();
      for (std::string_view list = a.substr(8); !list.empty();) {
        const size_t comma = std::min(list.find(','), list.size());
        kinds.emplace_back(list.substr(0, comma));
        if (!pagetwin_bench::is_text_kind(kinds.back())) {
          std::fprintf(stderr, "no such kind of text: %s (random, prose, code, log)\n", kinds.back().c_str());
          return 2;
        }
        list.remove_prefix(std::min(comma + 1, list.size()));
      }
    }
  }
  if (rounds < 1) rounds = 1;
  const fs::path dir = base / ("pagetwin-run-bench-" + std::to_string(getpid()));
  const fs::path out = dir / "out";
  fs::create_directories(out);

  std::printf(
      "input %llu MiB per kind and layout, %d rounds, %.1f s to settle before each run, %d cores, load %.2f; "
      "MB/s: MiB of input per second, of the median round; ratios: median of the rounds [least-most]\n",
      static_cast<unsigned long long>(size_mib), rounds, settle, static_cast<int>(std::thread::hardware_concurrency()),
      [] {
        double load[1] = {0};
        return getloadavg(load, 1) == 1 ? load[0] : 0.0;
      }());
  std::printf("%-6s %-3s %-5s %6s %6s %6s %6s %6s %6s  %-20s %-20s %-20s %-20s %-20s  %-22s %s\n", "kind", "lay",
              "cache", "screen", "batch", "late", "batch", "cp", "copy", "scr/bat", "scr/lat", "key/bat", "bat/cp",
              "cpy/cp", "peak RSS MiB", "CPU s");
  std::printf("%-6s %-3s %-5s %6s %6s %6s %6s %6s %6s  %-20s %-20s %-20s %-20s %-20s  %-22s %s\n", "", "", "", "split",
              "split", "split", "whole", "MB/s", "MB/s", "split over split", "split over split", "key+split/split",
              "time over time", "time over time", "(screen batch cp copy)", "(screen batch)");
  bool all_ok = true;
  double first_frame = 1e30, pause_answer = 0, wait_answer = 0;
  for (const std::string& kind : kinds) {
    for (int layout = 1; layout <= 3; ++layout) {
      if (layouts.find(static_cast<char>('0' + layout)) == std::string_view::npos) continue;
      const fs::path input = dir / (kind + std::to_string(layout) + ".txt");
      if (!pagetwin_bench::make_text(input.string(), size_mib << 20, kind, layout)) {
        std::fprintf(stderr, "cannot make %s\n", input.c_str());
        return 1;
      }
      const double input_mib = static_cast<double>(fs::file_size(input)) / mib;
      for (const bool cold : {false, true}) {
        Series screen, screen_from_key, batch, batch_split, batch_late, cp, copy, screen_cpu, batch_cpu;
        double screen_rss = 0, batch_rss = 0, cp_rss = 0, copy_rss = 0;
        size_t not_evicted = 0;  // pages of the input the most that an eviction left cached
        // Batch started as late after the input was read or evicted as the full-screen
        // split starts, measured on the last full-screen run (about 2 s here).
        double late_start = 2.04;
        for (int round = 0; round < rounds; ++round) {
          const auto prepare = [&] {
            remove_outputs(out);
            sync();
            if (cold)
              not_evicted = std::max(not_evicted, evict(input));
            else
              warm(input);
            std::this_thread::sleep_for(std::chrono::duration<double>(settle));
          };
          const auto run_screen = [&] {
            const Interactive r = run_interactive(program, input, out);
            screen.take(r.split_seconds, r.ok);
            screen_from_key.take(r.from_key_seconds, r.ok);
            screen_cpu.take(r.cpu_seconds);
            screen_rss = std::max(screen_rss, r.rss_mib);
            if (r.ok) late_start = r.split_start;
            first_frame = std::min(first_frame, r.first_frame);
            pause_answer = std::max(pause_answer, r.pause_answer);
            wait_answer = std::max(wait_answer, r.wait_answer);
          };
          const auto run_batch = [&] {
            SplitWatch watch(out);
            const Timed b =
                run_process({program, "--batch", "--quiet", "--output-dir=" + out.string(), input.string()});
            const auto split = watch.seconds();
            batch.take(b.seconds, b.ok && split.has_value());
            batch_split.take(split.value_or(0), split.has_value());
            batch_cpu.take(b.cpu_seconds);
            batch_rss = std::max(batch_rss, b.rss_mib);
          };
          const auto run_batch_late = [&] {
            std::this_thread::sleep_for(std::chrono::duration<double>(late_start));
            SplitWatch watch(out);
            const Timed b =
                run_process({program, "--batch", "--quiet", "--output-dir=" + out.string(), input.string()});
            const auto split = watch.seconds();
            batch_late.take(split.value_or(0), b.ok && split.has_value());
          };
          const auto run_cp = [&] {
            const Timed c = run_process({"cp", input.string(), (out / "cp.txt").string()});
            cp.take(c.seconds, c.ok);
            cp_rss = std::max(cp_rss, c.rss_mib);
          };
          const auto run_plain_copy = [&] {
            const Timed k = run_copy(input, out / "copy.txt");
            copy.take(k.seconds, k.ok);
            copy_rss = std::max(copy_rss, k.rss_mib);
          };
          // Each round starts with another contender, so that none always comes first
          // after the input was made or right after the same other one.
          std::vector<std::function<void()>> contenders = {run_batch, run_cp, run_plain_copy};
          if (with_screen) contenders = {run_screen, run_batch, run_batch_late, run_cp, run_plain_copy};
          for (size_t i = 0; i < contenders.size(); ++i) {
            prepare();
            contenders[(static_cast<size_t>(round) + i) % contenders.size()]();
          }
        }
        remove_outputs(out);
        const bool good =
            screen.ok && screen_from_key.ok && batch.ok && batch_split.ok && batch_late.ok && cp.ok && copy.ok;
        all_ok = all_ok && good;
        char screen_rss_text[8] = "   -", screen_cpu_text[8] = "    -";
        if (with_screen) {
          std::snprintf(screen_rss_text, sizeof screen_rss_text, "%4.1f", screen_rss);
          std::snprintf(screen_cpu_text, sizeof screen_cpu_text, "%5.2f", screen_cpu.median());
        }
        std::printf("%-6s %-3d %-5s %s %s %s %s %s %s  %s%s%s%s%s%s %4.1f %4.1f %4.1f    %s %5.2f%s\n", kind.c_str(),
                    layout, cold ? "cold" : "warm", speed(input_mib, screen).c_str(),
                    speed(input_mib, batch_split).c_str(), speed(input_mib, batch_late).c_str(),
                    speed(input_mib, batch).c_str(), speed(input_mib, cp).c_str(), speed(input_mib, copy).c_str(),
                    spread(ratios(screen, batch_split)).c_str(), spread(ratios(screen, batch_late)).c_str(),
                    spread(ratios(screen_from_key, batch_split)).c_str(), spread(ratios(batch, cp)).c_str(),
                    spread(ratios(copy, cp)).c_str(), screen_rss_text, batch_rss, cp_rss, copy_rss, screen_cpu_text,
                    batch_cpu.median(), good ? "" : "  (a run failed)");
        if (not_evicted != 0) std::printf("       (an eviction left %zu pages of the input cached)\n", not_evicted);
        std::fflush(stdout);
      }
      fs::remove(input);
    }
  }
  if (with_screen)
    std::printf(
        "start to first frame: %.1f ms (best); key to answer: %.1f ms in a pause, %.1f ms in a key wait "
        "(worst)\n",
        first_frame * 1e3, pause_answer * 1e3, wait_answer * 1e3);
  std::printf(
      "split: from the first page file created to the last closed; whole: the batch process from its spawn to its "
      "reaping; late: batch started as long after the settling as the full-screen split starts\n"
      "scr/bat: full-screen split time over batch split time (target at most 1.05); scr/lat: the same over "
      "the late batch split's; key/bat: the full-screen run from the verdict's key to the last close, its look "
      "for a Ctrl-Z before the split included (which also brings a cold input into the cache), over the batch "
      "split time; bat/cp: the whole batch process's time over the whole cp process's, in the same round "
      "(targets at most 1.2 in layout 1 and 1.0 in layouts 2 and 3 warm, 1.0 cold); cpy/cp: the same for the copy, "
      "read/write in whole aligned blocks of 256 KiB; CPU s: user and system time of the whole process (the median "
      "round)\n");
  std::error_code ec;
  fs::remove_all(dir, ec);
  return all_ok ? 0 : 1;
}
