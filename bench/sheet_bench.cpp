// The sheet renderer's speed and memory, side by side with the CUPS filter chain it
// replaces, on the same page file: pages of 66 lines of 80 columns. Run by hand:
//
//   pagetwin_bench_sheets [DIR]
//
// It writes its page files into DIR (a fresh temporary directory by default), then
// draws them in child processes, each held to one core: PDF, and PWG raster at 300
// dpi in 8-bit gray, each at two lengths so that peak memory can be seen to stay
// flat with the page count. Then the text filter chain (cupsfilter) makes PDF and
// 300-dpi gray PWG raster of the same text. It prints, for each: sheets, wall and
// CPU seconds, sheets a CPU second, the peak memory, and for the renderer when the
// first sheet had left (reached the sink) against when the last was drawn.
#include <cups/raster.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "sheets/sheet_renderer.h"
#include "timeval_seconds.h"

namespace {

using namespace pagetwin;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Pages of 66 lines of 80 columns of words, as a text file holds them, CR LF line ends.
void write_page_file(const fs::path& path, int pages) {
  static const char* words[] = {"the",    "printer", "sheet",  "of",    "paper", "and",     "each",   "page",
                                "is",     "printed", "on",     "both",  "sides", "stack",   "turned", "over",
                                "gutter", "binding", "margin", "lines", "file",  "release", "notes",  "version"};
  std::mt19937 random(7);
  std::ofstream out(path, std::ios::binary);
  std::string line;
  for (int page = 0; page < pages; ++page)
    for (int row = 0; row < 66; ++row) {
      line.clear();
      while (line.size() < 80) {
        if (!line.empty()) line += ' ';
        line += words[random() % std::size(words)];
      }
      line.resize(80);
      out << line << "\r\n";
    }
}

// Counts the bytes, and notes when the first of them came after the first sheet.
class CountingSink : public SheetSink {
 public:
  bool write(const unsigned char*, size_t size) override {
    bytes += size;
    return true;
  }
  size_t bytes = 0;
};

class Timing : public SheetObserver {
 public:
  Timing(const CountingSink& sink, Clock::time_point start) : sink_(sink), start_(start) {}
  void sheet_done(long done) override {
    if (done == 1) {
      first_out = std::chrono::duration<double>(Clock::now() - start_).count();
      first_bytes = sink_.bytes;
    }
  }
  double first_out = 0;
  size_t first_bytes = 0;

 private:
  const CountingSink& sink_;
  Clock::time_point start_;
};

struct Result {
  long sheets = 0;
  double wall = 0, cpu = 0, first_out = 0;
  size_t first_bytes = 0, bytes = 0;
  long peak_kib = 0;
  int status = 0;
};

long peak_kib_of(int who) {
  rusage usage{};
  getrusage(who, &usage);
  return usage.ru_maxrss;
}

double cpu_seconds(int who) {
  rusage usage{};
  getrusage(who, &usage);
  return timeval_seconds(usage.ru_utime) + timeval_seconds(usage.ru_stime);
}

void hold_to_one_core() {
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(sched_getcpu(), &one);
  sched_setaffinity(0, sizeof one, &one);
}

// Draws `file` in a child held to one core; the child's figures and its peak memory.
Result draw_in_child(const fs::path& file, SheetFormat format, long* peak_kib) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    close(pipe_fds[0]);
    hold_to_one_core();
    SheetRequest request;
    request.setup.paper = *find_paper("letter");
    request.format = format;
    request.resolution = 300;
    CountingSink sink;
    const auto start = Clock::now();
    const double cpu_start = cpu_seconds(RUSAGE_SELF);
    Timing timing(sink, start);
    const SheetOutcome outcome = draw_page_file(file.string(), request, sink, timing);
    Result r;
    r.wall = std::chrono::duration<double>(Clock::now() - start).count();
    r.cpu = cpu_seconds(RUSAGE_SELF) - cpu_start;
    r.sheets = outcome.sheets;
    r.first_out = timing.first_out;
    r.first_bytes = timing.first_bytes;
    r.bytes = sink.bytes;
    r.status = static_cast<int>(outcome.status);
    r.peak_kib = peak_kib_of(RUSAGE_SELF);
    if (write(pipe_fds[1], &r, sizeof r) != sizeof r) _exit(2);
    _exit(0);
  }
  close(pipe_fds[1]);
  Result r;
  if (read(pipe_fds[0], &r, sizeof r) != sizeof r) r.status = -1;
  close(pipe_fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  *peak_kib = r.peak_kib;
  return r;
}

long raster_pages(const fs::path& path) {
  const int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) return -1;
  cups_raster_t* raster = cupsRasterOpen(fd, CUPS_RASTER_READ);
  long pages = 0;
  cups_page_header2_t header;
  std::string row;
  while (raster && cupsRasterReadHeader2(raster, &header)) {
    row.resize(header.cupsBytesPerLine);
    for (unsigned y = 0; y < header.cupsHeight; ++y)
      cupsRasterReadPixels(raster, reinterpret_cast<unsigned char*>(row.data()), header.cupsBytesPerLine);
    ++pages;
  }
  if (raster) cupsRasterClose(raster);
  close(fd);
  return pages;
}

long pdf_pages(const fs::path& path) {
  const std::string command = "pdfinfo '" + path.string() + "' 2>/dev/null | sed -n 's/^Pages: *//p'";
  FILE* pipe = popen(command.c_str(), "r");
  long pages = -1;
  if (pipe && fscanf(pipe, "%ld", &pages) != 1) pages = -1;
  if (pipe) pclose(pipe);
  return pages;
}

// The text filter chain on `file`, run from a child of its own; its figures, all
// its processes' CPU time and the peak memory of the largest of them.
Result filter_chain(const fs::path& file, const fs::path& out, bool raster, long* peak_kib) {
  const std::string command =
      std::string("PATH=$PATH:/usr/sbin cupsfilter -i text/plain ") +
      (raster ? "-m image/pwg-raster -o print-color-mode=monochrome -o printer-resolution=300dpi "
                "-o ColorModel=Gray -o Resolution=300dpi "
              : "-m application/pdf ") +
      "-o media=Letter -o cpi=10 -o lpi=6 '" + file.string() + "' > '" + out.string() + "' 2>/dev/null";
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    close(pipe_fds[0]);
    const auto start = Clock::now();
    Result r;
    r.status = std::system(command.c_str());
    r.wall = std::chrono::duration<double>(Clock::now() - start).count();
    r.cpu = cpu_seconds(RUSAGE_CHILDREN);
    r.peak_kib = peak_kib_of(RUSAGE_CHILDREN);
    if (write(pipe_fds[1], &r, sizeof r) != sizeof r) _exit(2);
    _exit(0);
  }
  close(pipe_fds[1]);
  Result r;
  if (read(pipe_fds[0], &r, sizeof r) != sizeof r) r.status = -1;
  close(pipe_fds[0]);
  waitpid(child, nullptr, 0);
  *peak_kib = r.peak_kib;
  r.sheets = raster ? raster_pages(out) : pdf_pages(out);
  r.bytes = fs::exists(out) ? fs::file_size(out) : 0;
  return r;
}

void print_row(const char* what, const Result& r, bool renderer) {
  const long peak_kib = r.peak_kib;
  std::printf("%-34s %7ld %8.3f %8.3f %10.0f %9.1f", what, r.sheets, r.wall, r.cpu,
              r.cpu > 0 ? static_cast<double>(r.sheets) / r.cpu : 0.0, static_cast<double>(peak_kib) / 1024);
  if (renderer) std::printf("   %.3f s of %.3f s (%zu of %zu bytes)", r.first_out, r.wall, r.first_bytes, r.bytes);
  if (r.status != 0) std::printf("   [status %d]", r.status);
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  fs::path dir;
  if (argc > 1) {
    dir = argv[1];
    fs::create_directories(dir);
  } else {
    std::string pattern = (fs::temp_directory_path() / "pagetwin-sheet-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return 1;
    dir = pattern;
  }
  struct File {
    const char* name;
    int pages;
  } files[] = {{"PDF500.1ST", 500}, {"PDF4000.1ST", 4000},    {"RAS30.1ST", 30},
               {"RAS240.1ST", 240}, {"FILTER1100.1ST", 1100}, {"FILTER110.1ST", 110}};
  for (const File& f : files) write_page_file(dir / f.name, f.pages);

  std::printf("Pages of 66 lines of 80 columns, Letter, 10 characters an inch; files in %s\n", dir.c_str());
  std::printf("%-34s %7s %8s %8s %10s %9s   %s\n", "", "sheets", "wall s", "cpu s", "sheets/cpu", "peak MiB",
              "first sheet out at");
  long peak = 0;
  print_row("renderer, PDF", draw_in_child(dir / "PDF500.1ST", SheetFormat::pdf, &peak), true);
  print_row("renderer, PDF", draw_in_child(dir / "PDF4000.1ST", SheetFormat::pdf, &peak), true);
  print_row("renderer, PWG raster 300 dpi gray", draw_in_child(dir / "RAS30.1ST", SheetFormat::pwg_raster, &peak),
            true);
  print_row("renderer, PWG raster 300 dpi gray", draw_in_child(dir / "RAS240.1ST", SheetFormat::pwg_raster, &peak),
            true);
  print_row("renderer, Apple raster 300 dpi", draw_in_child(dir / "RAS30.1ST", SheetFormat::apple_raster, &peak), true);
  print_row("filter chain, text to PDF", filter_chain(dir / "FILTER1100.1ST", dir / "filter.pdf", false, &peak), false);
  print_row("filter chain, text to PWG 300 gray", filter_chain(dir / "FILTER110.1ST", dir / "filter.pwg", true, &peak),
            false);
  std::printf(
      "(the filter chain's CPU is all its processes'; its peak is its largest process's; it sets\n"
      " its own page length, so its sheets may outnumber the pages)\n");
  if (argc <= 1) fs::remove_all(dir);
  return 0;
}
