// Where the characters of a line stand when it is printed. A well-formed UTF-8
// sequence is one character, and so is any other byte; a tab reaches the next
// multiple of 8 columns, counted from the line's start; every other character,
// the line feed included, takes one column. Text in ASCII or in a single-byte code
// page measures as many columns as it has bytes, tabs aside.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pagetwin {

inline constexpr size_t tab_stop = 8;
inline constexpr size_t max_character_size = 4;  // bytes of the longest UTF-8 sequence

// The columns a tab takes when it stands at `column`.
inline constexpr size_t tab_width(size_t column) { return tab_stop - column % tab_stop; }

// The bytes of the character that starts at `p`: 2 to 4 for a well-formed UTF-8
// sequence lying whole within the `available` bytes, 1 otherwise.
size_t character_size(const unsigned char* p, size_t available);
inline size_t character_size(std::string_view text, size_t at) {
  return character_size(reinterpret_cast<const unsigned char*>(text.data()) + at, text.size() - at);
}

// The columns `line` takes from its start, its line feed counted as one.
size_t line_columns(std::string_view line);

// Appends `line` to `out` with every tab written as the spaces up to its next stop.
void append_tabs_expanded(std::string_view line, std::string& out);

}  // namespace pagetwin
