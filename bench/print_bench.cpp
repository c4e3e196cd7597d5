// The cost of printing: a pair of page files of a given size sent through the
// print flow to a private CUPS server, both passes, the backs reversed with pread.
// Run by hand:
//
//   pagetwin_bench_print DIR MB
//
// It starts cupsd in DIR/server with a raw queue whose listener drops what it gets,
// writes DIR/BIG.1ST and DIR/BIG.2ND of MB megabytes together, then prints them and
// says how long that took, the CPU time of this process and of cupsd, and this
// process's peak memory. The files are made before the clock starts.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "print/cups_print_service.h"
#include "print/print_flow.h"
#include "print/private_cups.h"
#include "scripted_machine.h"
#include "timeval_seconds.h"

namespace {

using namespace pagetwin;

// Pages of 66 lines of 70 characters, to about `bytes` bytes.
void write_pages(const std::string& path, uint64_t bytes, int first_page) {
  std::ofstream out(path, std::ios::binary);
  std::string page;
  for (uint64_t written = 0, n = static_cast<uint64_t>(first_page); written < bytes; written += page.size(), n += 2) {
    page.clear();
    for (int line = 0; line < 66; ++line) {
      std::string text = "page " + std::to_string(n) + " line " + std::to_string(line + 1) + " ";
      text.resize(70, 'x');
      page += text + "\r\n";
    }
    out.write(page.data(), static_cast<std::streamsize>(page.size()));
  }
}

double cpu_seconds_of(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string field;
  double ticks = 0;
  for (int i = 1; stat >> field && i <= 15; ++i)
    if (i == 14 || i == 15) ticks += std::atof(field.c_str());
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s DIR MB\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  const uint64_t bytes = static_cast<uint64_t>(std::atof(argv[2]) * 1e6);
  std::filesystem::create_directories(dir + "/server");
  std::filesystem::permissions(dir, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                        std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                        std::filesystem::perms::others_exec);
  testing_support::PrivateCups cups(dir + "/server");
  cups.listener().keep_bytes = false;
  if (!cups.ready() || !cups.add_queue("office")) {
    std::fprintf(stderr, "no private CUPS server: %s\n", cups.why().c_str());
    return 1;
  }
  write_pages(dir + "/BIG.1ST", bytes / 2, 1);
  write_pages(dir + "/BIG.2ND", bytes / 2, 2);

  PrintRequest request;
  request.odd_file = dir + "/BIG.1ST";
  request.even_file = dir + "/BIG.2ND";
  request.title = "big.txt";
  request.pitch = 10;
  request.destination = "office";
  // The fronts in order, the backs reversed; no window after them.
  request.paper_path = PaperPath{Tray::up, Output::down, Turn::upright};
  ScriptedMachine machine;
  machine.tick_limit = 100'000'000;
  ScreenContext screen(machine);
  screen.kit.wn_init();
  machine.on_wait = [](ScriptedMachine& m) {
    const std::vector<std::string> rows = screen_text(m.video());
    for (const std::string& row : rows) {
      if (row.find("Enter prints the fronts.") != std::string::npos) m.press(key::enter, m.now());
      if (row.find("Any key prints the backs") != std::string::npos) m.press(key::space, m.now());
      if (row.find("Did every sheet come out right?") != std::string::npos) m.press(key::enter, m.now());
    }
    usleep(1000);
  };
  CupsPrintService service(cups.socket_path());
  const double cupsd_before = cpu_seconds_of(cups.pid());
  rusage before{};
  getrusage(RUSAGE_SELF, &before);
  const auto start = std::chrono::steady_clock::now();
  const PrintEnd end = print_page_files(screen, service, request);
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double cupsd_cpu = cpu_seconds_of(cups.pid()) - cupsd_before;
  rusage self{};
  getrusage(RUSAGE_SELF, &self);
  const std::vector<std::string> jobs = cups.listener().wait_for(2, 60);
  uint64_t received = 0;
  for (const uint64_t size : cups.listener().sizes()) received += size;
  std::printf("printed %.1f MB in %.2f s (%s): %zu jobs, %.1f MB at the printer\n", static_cast<double>(bytes) / 1e6,
              wall, end == PrintEnd::done ? "both passes" : "NOT DONE", jobs.size(),
              static_cast<double>(received) / 1e6);
  std::printf("printing in this process: user %.2f s, system %.2f s; its peak memory %ld KiB\n",
              timeval_seconds(self.ru_utime) - timeval_seconds(before.ru_utime),
              timeval_seconds(self.ru_stime) - timeval_seconds(before.ru_stime), self.ru_maxrss);
  std::printf("cupsd: %.2f s of CPU (its filters and backend not counted)\n", cupsd_cpu);
  std::filesystem::remove(dir + "/BIG.1ST");
  std::filesystem::remove(dir + "/BIG.2ND");
  return end == PrintEnd::done ? 0 : 1;
}
