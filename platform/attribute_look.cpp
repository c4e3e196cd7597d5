#include "platform/attribute_look.h"

#define NCURSES_NOMACROS
#include <curses.h>

namespace pagetwin {

namespace {
// PC colour number (black, blue, green, cyan, red, magenta, brown, light grey) to curses.
constexpr short curses_colour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
// Curses numbers its bright colours on from the eight ordinary ones.
constexpr short bright_colour_offset = 8;
}  // namespace

ColourDepth colour_depth(int colours) {
  if (colours >= 16) return ColourDepth::sixteen;
  return colours >= 8 ? ColourDepth::eight : ColourDepth::none;
}

Look look_of(uint8_t attr, ColourDepth depth) {
  const bool bright = (attr & 0x08) != 0;
  const int fg = attr & 0x07, bg = (attr >> 4) & 0x07;
  Look look;
  if (depth == ColourDepth::none) {
    // As a monochrome adapter shows it: a light grey background is reverse video.
    look.bold = bright;
    look.reverse = bg == 7;
    return look;
  }
  look.fg = curses_colour[fg];
  look.bg = curses_colour[bg];
  if (bright && depth == ColourDepth::sixteen)
    look.fg = static_cast<short>(look.fg + bright_colour_offset);
  else
    look.bold = bright;
  return look;
}

}  // namespace pagetwin
