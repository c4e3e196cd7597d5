// What the run hands to printing: the page files it wrote and how to print them.
#pragma once

#include <optional>
#include <string>

#include "print/printer_model.h"

namespace pagetwin {

struct PrintRequest {
  std::string odd_file;   // NAME.1ST: the fronts
  std::string even_file;  // NAME.2ND: the backs
  std::string title;      // the input's name, which the jobs are named after
  int layout = 1;         // 1: 66-line pages, 2: numbered pages, 3: formfeed pages
  int pitch = 10;         // the advised characters per inch: 10, 12 or 17
  bool formfeeds = false;  // every page of the page files ends with a formfeed
  std::string destination;  // the printer asked for; empty: the default or a menu
  int copies = 1;
  std::optional<PaperPath> paper_path;  // for this run only, instead of the settings file
  std::string settings_file;  // where each printer's paper path is kept
};

}  // namespace pagetwin
