#include "sheets/sheet_geometry.h"

#include <algorithm>
#include <cmath>

namespace pagetwin {

double pitch_advance(int pitch) { return points_per_inch / std::max(pitch, 1); }

SheetGeometry sheet_geometry(const SheetSetup& setup, size_t lines, const FaceMeasures& face) {
  SheetGeometry g;
  g.left = setup.margins.left;
  g.top = setup.margins.top;
  g.width = std::max(0.0, setup.paper.width - setup.margins.left - setup.margins.right);
  g.height = std::max(0.0, setup.paper.height - setup.margins.top - setup.margins.bottom);
  g.advance = pitch_advance(setup.pitch);
  const size_t held = std::max(lines, static_cast<size_t>(std::max(setup.page_lines, 1)));
  const double gaps = static_cast<double>(std::max<size_t>(held - 1, 1));
  const double reach = face.ascent + face.descent;
  // The em that gives the pitch's advance, and the line pitch that sets `held` lines
  // of it in the printable length; where lines stand closer than the em, the em
  // shrinks with them (a few rounds settle it, each pitch no smaller than the last).
  double size = g.advance / face.advance;
  double pitch = 0;
  for (int round = 0; round < 8; ++round) {
    pitch = std::min(points_per_inch / lines_per_inch, std::max(0.0, g.height - reach * size) / gaps);
    const double fitting = pitch / 0.95;
    if (size <= fitting + 1e-9) break;
    size = fitting;
  }
  g.line_pitch = pitch;
  g.font_size = size;
  g.first_baseline = g.top + face.ascent * size;
  // A hair of slack, so that 80 columns at 10 an inch fill 8 inches exactly.
  g.columns = static_cast<int>(std::floor(g.width / g.advance + 1e-9));
  return g;
}

double condensing(const SheetGeometry& geometry, size_t columns) {
  const double wide = static_cast<double>(columns) * geometry.advance;
  if (columns == 0 || wide <= geometry.width + 1e-9) return 1;
  return geometry.width / wide;
}

}  // namespace pagetwin
