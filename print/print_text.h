// Small text helpers of the print windows: names cut to fit a row, rows padded to
// cover what stood there, counted words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace pagetwin {

// The file part of a path: the windows have no room for directories.
std::string file_part(const std::string& path);

// A long text keeps its end, where a name's own part stands.
std::string fitted(std::string_view text, size_t room);

// A row's text padded with blanks to `room`, so that it covers what stood there before.
std::string padded(std::string text, size_t room);

// "1 sheet", "3 sheets".
std::string pages_word(int64_t n, const char* one, const char* many);

// A text on two rows of `room`, broken at the last blank that fits; the second row's
// end is cut only where even that is too short.
std::pair<std::string, std::string> two_rows(const std::string& text, size_t room);

}  // namespace pagetwin
