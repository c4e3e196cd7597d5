// A line's bytes as the characters set on paper, each at its column. Bytes that
// form well-formed UTF-8 are that character. Any other byte is the Windows-1252
// character it most likely is (Latin-1, with the printable characters that
// Windows puts at 0x80 to 0x9F; the five bytes it leaves undefined show as U+FFFD):
// such bytes come from files written on Unix and Windows machines in the years
// before UTF-8, as in "S\xf6ren", far more often than from a PC's code page 437,
// which the program keeps for its own screens. A byte is one character and never
// ends anything. A tab reaches the next multiple of 8 columns, wide (East Asian)
// characters take 2 columns, combining marks join the character before them, and
// control characters take their one column blank (as the line's measure counts them).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pagetwin {

struct TextCell {
  uint32_t column = 0;
  uint8_t width = 1;  // columns: 1, or 2 for a wide character
  uint32_t text = 0;  // the cluster's UTF-8 in SetLine::text: offset and length
  uint32_t length = 0;
  char32_t first = 0;     // the cluster's first character
  bool combined = false;  // combining marks follow the first character
};

struct SetLine {
  std::vector<TextCell> cells;  // the visible clusters, blanks left out
  std::string text;             // the clusters' UTF-8
  size_t columns = 0;           // the line's width in columns, trailing blanks included
};

// The Unicode character that the byte `byte` stands for outside UTF-8.
char32_t stray_byte_character(uint8_t byte);

// Sets `line` into `out` (cleared first).
void set_line(std::string_view line, SetLine& out);

// Appends `ch` to `out` as UTF-8.
void append_utf8(std::string& out, char32_t ch);

}  // namespace pagetwin
