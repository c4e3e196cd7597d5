// Code page 437, the PC's character set: every byte as the Unicode character the PC
// text screen shows for it, and, for terminals that cannot show Unicode, a stand-in
// from the terminal's line-drawing set or a plain ASCII look-alike.
#pragma once

#include <cstdint>

namespace pagetwin {

// The Unicode character the PC shows for `byte`; byte 0 shows as a blank.
char32_t cp437_to_unicode(uint8_t byte);

// The byte that shows `ch`, or -1 when code page 437 has no such character.
int cp437_from_unicode(char32_t ch);

// How a byte is shown where Unicode is not available.
struct Cp437Fallback {
  // The VT100 line-drawing letter of the terminal's alternate character set ('l' for
  // a top-left corner, 'q' for a horizontal line, ...), or 0 when the set has no such
  // glyph. Double lines fall back to the single ones.
  char line_drawing;
  // A plain ASCII character that looks like it; always printable.
  char ascii;
  bool operator==(const Cp437Fallback&) const = default;
};

Cp437Fallback cp437_fallback(uint8_t byte);

}  // namespace pagetwin
