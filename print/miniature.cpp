/*
 * Draws a small picture of a page by counting ink marks per cell and turning the counts into
 * shades. page_miniature reads the page in pieces and feeds them to a MiniatureBuilder, which
 * carries its position and counts from piece to piece. finish then weighs a cell's count against
 * the places it covers, and shade_for picks the shade.
 */
#include "print/miniature.h"

#include <memory>

#include "platform/text.h"

namespace pagetwin {

namespace {
constexpr uint64_t max_page_bytes = 1 << 20;
constexpr int lines_per_cell = lines_per_sheet / miniature_rows;
static_assert(lines_per_cell * miniature_rows == lines_per_sheet);

// First column of cell `c` when `columns` columns are shared out over the cells.
int cell_start(int c, int columns) { return c * columns / miniature_cols; }
}  // namespace

MiniatureBuilder::MiniatureBuilder(int pitch) : columns_(8 * pitch) {}

void MiniatureBuilder::add(std::string_view bytes) {
  for (const char ch : bytes) {
    if (ended_) return;
    switch (ch) {
      case formfeed: ended_ = true; break;
      case line_feed:
        column_ = 0;
        if (++line_ == lines_per_sheet) ended_ = true;
        break;
      case carriage_return: break;
      case '\t': column_ = (column_ / 8 + 1) * 8; break;
      case ' ': ++column_; break;
      default:
        if (column_ < columns_) {
          // The last cell that starts at or before this column.
          const int c = ((column_ + 1) * miniature_cols - 1) / columns_;
          // Must agree with cell_start: of 80 columns, column 2 gives 71 / 80 = cell 0 and column
          // 3 gives 95 / 80 = cell 1, and cell_start(1, 80) is 3.
          ++ink_[static_cast<size_t>(line_ / lines_per_cell)][static_cast<size_t>(c)];
        }
        ++column_;
    }
  }
}

Miniature MiniatureBuilder::finish() const {
  Miniature m;
  for (int r = 0; r < miniature_rows; ++r) {
    std::string& row = m[static_cast<size_t>(r)];
    for (int c = 0; c < miniature_cols; ++c) {
      // Widths differ where 24 does not divide the columns: 80 columns give cells 3, 3 and 4 wide,
      // with room for 9, 9 and 12 marks.
      const int width = cell_start(c + 1, columns_) - cell_start(c, columns_);
      row.push_back(
          static_cast<char>(shade_for(ink_[static_cast<size_t>(r)][static_cast<size_t>(c)], width * lines_per_cell)));
    }
  }
  return m;
}

uint8_t shade_for(int ink, int room) {
  if (ink <= 0 || room <= 0) return shades[0];
  if (ink * 4 <= room) return shades[1];
  if (ink * 2 <= room) return shades[2];
  if (ink * 4 <= room * 3) return shades[3];
  return shades[4];
}

Miniature page_miniature(const PageFile& file, int page, int pitch) {
  MiniatureBuilder builder(pitch);
  if (page >= 0 && page < file.pages()) {
    const PageIndex& index = file.index();
    constexpr size_t piece = 1 << 14;
    std::unique_ptr<char[]> buffer(new char[piece]);
    // The builder stops after 66 lines; a page without line ends stops here.
    const uint64_t limit = index.starts[static_cast<size_t>(page)] + max_page_bytes;
    for (uint64_t at = index.starts[static_cast<size_t>(page)]; at < index.page_end(page) && at < limit;) {
      const ssize_t got =
          file.read_at(at, buffer.get(), static_cast<size_t>(std::min<uint64_t>(piece, index.page_end(page) - at)));
      // A failed read leaves the picture with the ink counted so far.
      if (got <= 0) break;
      builder.add(std::string_view(buffer.get(), static_cast<size_t>(got)));
      at += static_cast<uint64_t>(got);
    }
  }
  return builder.finish();
}

}  // namespace pagetwin
