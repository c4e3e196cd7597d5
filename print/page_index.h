// Where each page of a page file starts, found in one pass over the file and kept
// as one 8-byte offset a page: a page file is never held in memory. Pages are then
// sent in any order with pread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sheet_count.h"
#include "print/paper_path.h"

namespace pagetwin {

inline constexpr int lines_per_sheet = sheet_lines;

// How a run's pages end in its page files. Whatever the run, a page file is first
// read as a printer makes sheets of it (66 line feeds or a formfeed end a sheet), so
// that earlier runs' pages of any layout are counted as the split counted them.
enum class PageBreaks {
  lines,      // every 66 line feeds end a page (layouts 1 and 2)
  formfeeds,  // a formfeed ends a page, even an empty one, and a page longer than a
              // sheet is still one page, its lines set closer when it is printed
              // (layout 3, and page files written with a formfeed after every page)
};

// What ended a page.
enum class PageEnd : unsigned char {
  open,         // the file's end, the sheet not yet full
  full,         // its 66th line feed
  by_formfeed,  // a formfeed
};

struct PageIndex {
  std::vector<uint64_t> starts;  // offset of each page's first byte
  std::vector<PageEnd> ends;     // what ended each page
  uint64_t end = 0;              // the file's size when it was indexed
  int pages() const { return static_cast<int>(starts.size()); }
  uint64_t page_end(int page) const {
    return static_cast<size_t>(page) + 1 < starts.size() ? starts[static_cast<size_t>(page) + 1] : end;
  }
};

// An open page file with its index. Closes its file when it goes. The pages of
// several page files can follow each other in one, as the stack of several inputs
// is printed: the offsets then run on from one file into the next.
class PageFile {
 public:
  PageFile() = default;
  ~PageFile();
  PageFile(const PageFile&) = delete;
  PageFile& operator=(const PageFile&) = delete;

  // Opens the file and indexes its sheets; false with the system's reason otherwise.
  bool open(const std::string& path, PageBreaks breaks, std::string* error);
  // From here on a page ends at a formfeed or the file's end: sheets that a 66th line
  // ended are one page with the sheet after them. Only a run of formfeed pages is
  // read so; the pages of an earlier run are to be left out first.
  void join_formfeed_pages();
  const PageIndex& index() const { return index_; }
  int pages() const { return index_.pages(); }
  PageBreaks breaks() const { return breaks_; }
  // How the page `page` divides from the next: as the file it came from does.
  PageBreaks breaks_of(int page) const;
  // From now on the file is `count` pages from its page `first` (from 0) on, as far
  // as it has them: earlier and later pages are left out of every job.
  void keep_pages(int first, int count);
  // The pages kept as they were when `kept` was taken from index().
  void restore_index(const PageIndex& kept) { index_ = kept; }
  // The pages that `other` keeps follow this file's, from a sheet of their own;
  // `other` is left without pages.
  void append(PageFile&& other);
  // A blank page follows: 66 empty lines, or a formfeed.
  void append_blank_page(PageBreaks breaks);
  // The pages that append_blank_page() put in.
  int blank_pages() const;
  // Reads up to `size` bytes of the file at `offset`; the count, or -1 (errno set).
  ssize_t read_at(uint64_t offset, char* into, size_t size) const;

 private:
  // A stretch of the offsets: bytes `from` on of an open file, or a blank page's
  // bytes (fd < 0), from offset `start` on.
  struct Part {
    int fd = -1;
    uint64_t start = 0;
    uint64_t from = 0;
    uint64_t size = 0;
    PageBreaks breaks = PageBreaks::lines;
    std::string blank;
  };
  const Part* part_at(uint64_t offset) const;

  std::vector<Part> parts_;
  PageBreaks breaks_ = PageBreaks::lines;
  PageIndex index_;
};

// Indexes the sheets of what `read` delivers block by block (it returns the count, 0
// at the end, -1 on an error). After the last sheet's end a page stands only where a
// byte other than a carriage return follows.
bool index_pages(const std::function<ssize_t(char*, size_t)>& read, PageIndex& index);

// The lines of the file's longest page as a printer counts them: its line feeds, and
// one more where bytes follow the last (a line that its formfeed ends, or a formfeed
// after a full sheet, which a printer takes as one more line). Empty with the
// system's reason when the file cannot be read.
std::optional<int> longest_page_lines(const PageFile& file, std::string* error);

// Where the bytes of a job go. False stops the sending, with the reason in `error`.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual bool write(std::string_view bytes, std::string* error) = 0;
};

// Sends the pages of `plan` from `file` to `sink`. A page that another page follows
// in the job is completed so that the next one starts on a new sheet, as the job's
// pages end (`job_breaks`):
//   - lines, in a job of pages of lines only: a sheet is 66 lines, so a missing line
//     end is added and the page filled up to 66 lines; a blank page is 66 empty lines;
//   - formfeeds, where formfeed pages are in the job: its lines may be set closer than
//     66 a sheet, so every page ends with a formfeed (a full sheet's last line feed
//     becomes it) and a blank page is a formfeed.
// `before_page` is asked before each page (with the number of pages sent) and stops
// the job when false.
bool send_pages(const PageFile& file, const JobPlan& plan, PageBreaks job_breaks, ByteSink& sink,
                const std::function<bool(int64_t sent)>& before_page, std::string* error);

// A job that draws on both page files, as a printer that prints both sides itself
// takes it: sheet by sheet, the front from `fronts` and its back from `backs`, every
// copy in turn. A sheet whose front has no back gets a blank back where a further
// sheet follows in the job. The pages are completed as send_pages completes them.
int64_t duplex_pages(const PageFile& fronts, const PageFile& backs, int copies);
bool send_duplex_pages(const PageFile& fronts, const PageFile& backs, int copies, PageBreaks job_breaks, ByteSink& sink,
                       const std::function<bool(int64_t sent)>& before_page, std::string* error);

}  // namespace pagetwin
