// A page file read back as the pages that its sheets hold, one page at a time, so
// that memory holds one page whatever the file's length. A line ends at a line feed,
// its carriage return before it taken off; a formfeed ends the page where it stands,
// and the line's rest opens the next page. How else a page ends:
//   - sheet pages (layouts of lines): after `page_lines` lines, as a printer's page
//     length ends its sheet; a formfeed right behind such a page is the same end,
//     not a blank sheet of its own;
//   - formfeed pages: at a formfeed, so a page longer than a sheet is still one page
//     (the renderer sets it closer), up to twice `page_lines` lines: past that lines
//     would stand too close to read, and a file without formfeeds would be one page
//     held whole in memory, so such a page goes on on the next sheet.
// As on a printer, a formfeed ends a sheet even when nothing stands on it, and after
// the last one a page is there only when some byte follows.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pagetwin {

enum class SheetBreaks { sheets, formfeeds };

class PageSource {
 public:
  virtual ~PageSource() = default;
  // Up to `size` more bytes into `buffer`: how many, 0 at the end, -1 on an error
  // (with errno set).
  virtual long read(char* buffer, size_t size) = 0;
  // Back to the first byte, for a second reading; false when the source cannot.
  virtual bool rewind() = 0;
};

// The page source of an open file descriptor (not closed here).
class FdPageSource : public PageSource {
 public:
  explicit FdPageSource(int fd) : fd_(fd) {}
  long read(char* buffer, size_t size) override;
  bool rewind() override;

 private:
  int fd_;
};

// The page source of bytes in memory.
class TextPageSource : public PageSource {
 public:
  explicit TextPageSource(std::string_view text) : whole_(text), text_(text) {}
  long read(char* buffer, size_t size) override;
  bool rewind() override {
    text_ = whole_;
    return true;
  }

 private:
  std::string_view whole_, text_;
};

// How many sheets' lines a formfeed page may hold on its one drawn sheet, its lines
// set closer; past that its lines go on on the next sheet.
inline constexpr int formfeed_page_sheets = 2;

class PageReader {
 public:
  PageReader(PageSource& source, SheetBreaks breaks, int page_lines);
  // The next page's lines into `lines` (views that hold until the next call): true
  // with a page, false at the end or on a read error (error() then gives errno).
  bool next(std::vector<std::string_view>& lines);
  int error() const { return error_; }

 private:
  bool fill();  // more bytes behind `at_`; false at the end or on an error

  PageSource& source_;
  SheetBreaks breaks_;
  size_t page_lines_;
  std::string buffer_;
  std::string page_;  // the page's bytes, its lines' views point into it
  std::vector<std::pair<size_t, size_t>> spans_;
  size_t at_ = 0;    // the next unread byte of buffer_
  size_t size_ = 0;  // bytes held in buffer_
  bool ended_ = false;
  bool filled_page_ = false;  // the last page ended at its line count
  int error_ = 0;
};

// The pages that a page file holds, counted as the reader reads them; -1 on an error.
long count_pages(PageSource& source, SheetBreaks breaks, int page_lines);

}  // namespace pagetwin
