// How an attribute byte of the video memory is shown on a terminal: with the PC's
// eight colours (sixteen where the terminal has bright ones), or, on a terminal
// without colour, with bold and reverse video as a monochrome adapter showed them.
// Pure functions: the terminal machine asks, and curses does the showing.
#pragma once

#include <cstdint>

namespace pagetwin {

// Light grey on black: the PC's ordinary text, which a terminal shows in its own colours.
inline constexpr uint8_t plain_attr = 0x07;

// The colours a terminal has to offer.
enum class ColourDepth { none, eight, sixteen };

// The depth of a terminal that reports `colours` colours.
ColourDepth colour_depth(int colours);

// How one attribute byte is shown. The blink bit is not shown.
struct Look {
  short fg = -1, bg = -1;  // curses colour numbers; -1 on a terminal without colour
  bool bold = false;
  bool reverse = false;
  bool operator==(const Look&) const = default;
};

Look look_of(uint8_t attr, ColourDepth depth);

}  // namespace pagetwin
