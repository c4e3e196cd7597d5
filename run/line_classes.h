// The line-length classes: one row for each, from the longest line of the sample to
// everything that follows from it. A class takes the lengths above the row before's
// up to its own `longest` (in columns, the line feed counted).
#pragma once

#include <array>
#include <limits>

#include "run/run_screens.h"

namespace pagetwin {

struct LineClass {
  int longest;                  // the longest length of the class
  int gutter_width;             // spaces in front of every odd-page line; 0: none
  int pitch;                    // characters per inch the pages are printed at
  const MessageWindow* advice;  // the pitch advice of the full-screen run
  const char* batch_advice;     // the same in batch mode's words
};

// clang-format off
inline constexpr std::array<LineClass, 4> line_classes = {{
    {65, 12, 10, &run_screens::pitch10_window,
     "The longest line in the sample has 65 characters or less: print both files at 10 characters per inch (Pica)."},
    {84, 12, 12, &run_screens::pitch12_window,
     "The longest line in the sample has 66 to 84 characters: print both files at 12 characters per inch (Elite)."},
    {120, 16, 17, &run_screens::pitch17_window,
     "The longest line in the sample has 85 to 120 characters: print both files at 17 characters per inch "
     "(Compressed)."},
    {std::numeric_limits<int>::max(), 0, 17, &run_screens::pitch17_wide_window,
     "The longest line in the sample has more than 120 characters: print both files at 17 characters per inch "
     "(Compressed); there is no room for margins."},
}};
// clang-format on

// Each class takes longer lines than the one before, and the last takes every length.
constexpr bool classes_rise_to_every_length() {
  for (size_t i = 1; i < line_classes.size(); ++i)
    if (line_classes[i].longest <= line_classes[i - 1].longest) return false;
  return line_classes.back().longest == std::numeric_limits<int>::max();
}
static_assert(classes_rise_to_every_length());

// The class, 1 to 4, that takes `length` (a negative length is in class 1).
constexpr int classify_line_length(int length) {
  int number = 1;
  while (length > line_classes[static_cast<size_t>(number - 1)].longest) ++number;
  return number;
}

// The row of class `number`, 1 to 4.
constexpr const LineClass& line_class(int number) { return line_classes[static_cast<size_t>(number - 1)]; }

}  // namespace pagetwin
