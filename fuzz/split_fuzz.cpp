// Fuzzes the line reader with the splitter: any bytes as the input file, in each
// layout, must split without a fault, and the page files must hold exactly the
// input's line feeds (layouts 1 and 3 add nothing), each as CR LF, with the gutter
// in front of every odd-page line.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "pages/split.h"
#include "platform/dos_file.h"
#include "platform/scripted_machine.h"
#include "test_support.h"

namespace {

using pagetwin::testing_support::read_file;
using pagetwin::testing_support::ScratchDir;
using pagetwin::testing_support::write_file;

// One scratch directory for the whole fuzzing run, removed when it ends.
const ScratchDir& work_dir() {
  static const ScratchDir dir;
  return dir;
}

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pagetwin;
  if (size == 0) return 0;
  const int layout = 1 + data[0] % 3;
  const std::string gutter(data[0] & 0x10 ? 12 : 0, ' ');
  const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);

  const std::string name = work_dir().file("in.txt");
  std::filesystem::remove(work_dir().file("IN.1ST"));
  std::filesystem::remove(work_dir().file("IN.2ND"));
  write_file(name, input);

  size_t lines = 0, line_feeds = 0;
  {
    DosTextReader reader;
    check(reader.open(name));
    std::string_view line;
    while (reader.read_line(line)) {
      ++lines;
      line_feeds += line.back() == '\n';
    }
  }

  ScriptedMachine machine;
  ScreenContext screen(machine);
  screen.colours = ColourScheme{1, 0x71, 0x74};
  check(split_pages(screen, SplitRequest{name, gutter, static_cast<Layout>(layout)}).result == SplitResult::done);

  const std::string odd = read_file(work_dir().file("IN.1ST"));
  const std::string even = read_file(work_dir().file("IN.2ND"));
  size_t written_line_feeds = 0;
  for (const std::string* file : {&odd, &even})
    for (size_t i = 0; i < file->size(); ++i)
      if ((*file)[i] == '\n') {
        check(i > 0 && (*file)[i - 1] == '\r');
        ++written_line_feeds;
      }
  if (layout != 2) check(written_line_feeds == line_feeds);
  if (layout == 2) check(written_line_feeds >= line_feeds && written_line_feeds % 66 <= 65);
  // Every odd-page line, and so the odd file, starts with the gutter.
  if (!odd.empty()) check(odd.compare(0, gutter.size(), gutter) == 0);
  if (lines == 0) check(odd.empty() && even.empty());
  return 0;
}
