// Writes the page files of one input exactly as the splitter does, without a
// terminal: the paper test prints them.
//
//   pagetwin_page_files [--formfeeds] LAYOUT GUTTER_WIDTH INPUT
//
// LAYOUT is 1 (66-line pages), 2 (numbered pages) or 3 (formfeed pages). The page
// files go beside INPUT. Exit status 0 when they were written whole.
#include <getopt.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "pages/split.h"
#include "platform/scripted_machine.h"
#include "screen/screen_context.h"

int main(int argc, char** argv) {
  using namespace pagetwin;
  SplitRequest request;
  static const option options[] = {{"formfeeds", no_argument, nullptr, 'f'}, {nullptr, 0, nullptr, 0}};
  for (int opt; (opt = getopt_long(argc, argv, "", options, nullptr)) != -1;) {
    if (opt != 'f') return 2;
    request.formfeeds = true;
  }
  if (argc - optind != 3) {
    std::fprintf(stderr, "usage: %s [--formfeeds] LAYOUT GUTTER_WIDTH INPUT\n", argv[0]);
    return 2;
  }
  const int layout = std::atoi(argv[optind]);
  const int gutter = std::atoi(argv[optind + 1]);
  if (layout < 1 || layout > 3 || gutter < 0 || gutter > 16) {
    std::fprintf(stderr, "%s: layout 1 to 3 and a gutter of 0 to 16 spaces\n", argv[0]);
    return 2;
  }
  request.layout = static_cast<Layout>(layout);
  request.gutter.assign(static_cast<size_t>(gutter), ' ');
  request.typed_name = argv[optind + 2];

  ScriptedMachine machine;
  ScreenContext screen(machine);
  screen.colours = ColourScheme{1, 0x71, 0x74};
  return split_pages(screen, request).result == SplitResult::done ? 0 : 1;
}
