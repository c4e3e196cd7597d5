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

#include "print/paper_path.h"

namespace pagetwin {

inline constexpr int lines_per_sheet = 66;

// How the page files divide into sheets.
enum class PageBreaks {
  lines,      // every 66 line feeds end a page (layouts 1 and 2)
  formfeeds,  // a formfeed ends a page, even an empty one; after the last formfeed a
              // page stands only if some byte follows (layout 3, and page files
              // written with a formfeed after every page)
};

struct PageIndex {
  std::vector<uint64_t> starts;  // offset of each page's first byte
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

  // Opens and indexes the file; false with the system's reason otherwise.
  bool open(const std::string& path, PageBreaks breaks, std::string* error);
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

// Indexes what `read` delivers block by block (it returns the count, 0 at the end,
// -1 on an error).
bool index_pages(const std::function<ssize_t(char*, size_t)>& read, PageBreaks breaks, PageIndex& index);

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
// in the job is completed so that the next one starts on a new sheet: a missing line
// end is added, and a page of lines is filled up to 66 lines, a formfeed page gets its
// formfeed. A blank page is 66 empty lines, or one formfeed. `before_page` is asked
// before each page (with the number of pages sent) and stops the job when false.
bool send_pages(const PageFile& file, const JobPlan& plan, ByteSink& sink,
                const std::function<bool(int64_t sent)>& before_page, std::string* error);

// A job that draws on both page files, as a printer that prints both sides itself
// takes it: sheet by sheet, the front from `fronts` and its back from `backs`, every
// copy in turn. A sheet whose front has no back gets a blank back where a further
// sheet follows in the job. The pages are completed as send_pages completes them.
int64_t duplex_pages(const PageFile& fronts, const PageFile& backs, int copies);
bool send_duplex_pages(const PageFile& fronts, const PageFile& backs, int copies, ByteSink& sink,
                       const std::function<bool(int64_t sent)>& before_page, std::string* error);

}  // namespace pagetwin
