// The page as the page files hold it and a printer feeds it: every page is one sheet
// of 66 lines; a numbered page is 58 lines of text, then its footer of 8 lines (two
// empty lines, "Page N", five empty lines). The sample is measured in the same
// pages: its blank-line test looks at the end of each 66-line block.
#pragma once

#include <cstddef>

namespace pagetwin {

inline constexpr int page_length = 66;
inline constexpr int numbered_text_lines = 58;
inline constexpr int footer_lines = 8;
static_assert(numbered_text_lines + footer_lines == page_length);

// The columns of a row: 17 characters per inch on 8 inches. A line written wider,
// its gutter included, would fold onto the next row.
inline constexpr size_t row_columns = 136;

}  // namespace pagetwin
