// What the run hands to printing: the page files it wrote and how to print them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "print/page_index.h"
#include "print/printer_model.h"
#include "print/sheet_range.h"
#include "print/sheet_stream.h"

namespace pagetwin {

// One input's page files in a stack of several: from page `first_page` (from 0) of
// both, divided into sheets as `page_breaks` says.
struct PagePair {
  std::string odd_file;
  std::string even_file;
  std::string title;  // the input's name
  int first_page = 0;
  PageBreaks page_breaks = PageBreaks::lines;
};

struct PrintRequest {
  // The first input's page files, and those of any that follow it in the stack.
  std::string odd_file;     // NAME.1ST: the fronts
  std::string even_file;    // NAME.2ND: the backs
  std::string title;        // the input's name, which the jobs are named after
  int pitch = 10;           // the advised characters per inch: 10, 12 or 17
  bool formfeeds = false;   // every page of the page files ends with a formfeed
  std::string destination;  // the printer asked for; empty: the default or a menu
  int copies = 1;
  // How the page files divide into sheets.
  PageBreaks page_breaks = PageBreaks::lines;
  std::optional<PaperPath> paper_path;  // for this run only, instead of the settings file
  bool duplex = false;                  // for this run: the printer prints both sides itself
  std::string settings_file;            // where each printer's paper path is kept
  std::string output_dir;               // --output-dir as given, for the command that prints again
  // This run's pages start at this page (from 0) of both page files: the pages of
  // earlier runs stay in the files, unprinted. With --reprint: 0.
  int first_page = 0;
  // The inputs after the first, in the order their pages follow in the stack; each
  // starts on a sheet of its own. Empty: one input.
  std::vector<PagePair> later_pairs;
  SheetRange sheets;          // --sheets: of those, the sheets printed
  Sides sides = Sides::both;  // --side: the passes printed
  bool reprint = false;       // the page files are printed again, not split
  // What is sent (--send), on which paper (--paper, a name the painter knows; empty:
  // the printer's), in which face (--font, empty: the renderer's own). Without a
  // painter (a build without the renderer) every destination gets the text.
  SendChoice send = SendChoice::automatic;
  std::string paper;
  std::string font;
  const SheetPainter* painter = nullptr;
  // Where the flow leaves the command that prints a missing pass, for the terminal
  // after the run; null: nowhere.
  std::string* recovery_line = nullptr;

  // Every input's page files in stack order, the first included.
  std::vector<PagePair> pairs() const {
    std::vector<PagePair> all{PagePair{odd_file, even_file, title, first_page, page_breaks}};
    all.insert(all.end(), later_pairs.begin(), later_pairs.end());
    return all;
  }
  // How the jobs' pages end: with formfeeds where any input's pages do, since the
  // lines of such a job may be set closer than 66 a sheet.
  PageBreaks job_breaks() const {
    if (page_breaks == PageBreaks::formfeeds) return PageBreaks::formfeeds;
    for (const PagePair& pair : later_pairs)
      if (pair.page_breaks == PageBreaks::formfeeds) return PageBreaks::formfeeds;
    return PageBreaks::lines;
  }
};

}  // namespace pagetwin
