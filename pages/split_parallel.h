// Pages of plain lines turned on several threads at once: layouts 1 and 2 of a
// file that is read again from its start. A first pass over each block of the
// input finds its line ends and the lines that the page loop must see for itself
// (a carriage return within a line, a formfeed, a Ctrl-Z, a long line with a tab
// or a byte of 0x80 or above, the input's last line without a line feed); the
// whole pages before the first of them are turned on the threads, each into a
// buffer of its own, and written in page order, page by page as the page loop
// writes them. The page loop then goes on from the first page that was not turned.
#pragma once

#include <cstdint>
#include <optional>

#include "pages/split_frame.h"

namespace pagetwin {

// The threads that turn pages when `asked` is 0: one for each core this process
// may run on, at most 8.
int page_turning_threads(int asked);

// The most threads that turn pages.
inline constexpr int max_page_turning_threads = 8;

// A smaller input is turned on one thread when the threads follow the cores: starting
// them would cost more than they save.
inline constexpr int64_t parallel_input_bytes = int64_t{4} << 20;

// Writes the whole pages of plain lines from the input's start on `threads` threads
// (the calling thread among them), for layout 1 (`numbered` false, pages of
// `lines_per_page` lines) or 2. Empty when the page loop is to go on: the input then
// stands at the first page not written, and `f` tells its number and file. Otherwise
// how the loop ended (Esc, a write error), at a page start as the page loop ends.
std::optional<LoopEnd> write_plain_pages_in_parallel(SplitFrame& f, int lines_per_page, bool numbered, int threads);

// The same for the formfeed layout, from the input's start, where a line whose only
// formfeed is its first byte opens each page: any other formfeed, and an input or a
// page file that the page loop must begin itself, is left to the page loop, which then
// goes on from the start of the first page not written.
std::optional<LoopEnd> write_formfeed_pages_in_parallel(SplitFrame& f, int threads);

}  // namespace pagetwin
