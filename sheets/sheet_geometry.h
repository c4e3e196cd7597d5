// Where a page's lines stand on its sheet. The pitch (characters per inch) is the
// advance of a monospaced face; lines stand 6 to the inch, closer where the
// printable length would not hold a whole page: a page of up to `page_lines` lines
// (66, the program's sheet) or a longer formfeed page always fills at most the
// printable length of its one sheet. A line wider than the printable width is set
// condensed, its advance shrunk until it fits; it never folds.
#pragma once

#include <cstddef>

#include "sheets/paper.h"

namespace pagetwin {

inline constexpr double points_per_inch = 72;
inline constexpr double lines_per_inch = 6;

struct SheetSetup {
  Paper paper;
  Margins margins;
  int pitch = 10;       // characters per inch: 10, 12 or 17
  int page_lines = 66;  // the lines a sheet is made for (the callers give the splitter's page length)
};

// A face's measures in ems: its advance (of a digit) and the ascent and descent
// (of its whole design) that a line's glyphs reach. DejaVu Sans Mono's by default.
struct FaceMeasures {
  double advance = 1233.0 / 2048;
  double ascent = 1901.0 / 2048;
  double descent = 483.0 / 2048;
};

struct SheetGeometry {
  double left = 0, top = 0;      // the printable area's top-left corner, points from the sheet's
  double width = 0, height = 0;  // the printable area's size
  double advance = 0;            // a column's width at the pitch
  double line_pitch = 0;         // baseline to baseline
  double font_size = 0;          // the em: the advance at the pitch, unless lines stand too close for it
  double first_baseline = 0;     // the first line's baseline, points from the sheet's top
  int columns = 0;               // the whole columns that fit the printable width at the pitch
};

// The advance of `pitch` characters an inch: 136 columns fill 8 inches at 17.
double pitch_advance(int pitch);

// The geometry of a sheet for a page of `lines` lines: the face's ascent on the
// first line and its descent on the last stay inside the printable length.
SheetGeometry sheet_geometry(const SheetSetup& setup, size_t lines, const FaceMeasures& face = {});

// The horizontal scale (at most 1) that sets a line of `columns` columns within the
// printable width.
double condensing(const SheetGeometry& geometry, size_t columns);

}  // namespace pagetwin
