/*
 * Splits a text file into printer pages, lets the list of pages be trimmed, merged and extended,
 * and streams chosen pages to a sink as one job. index_pages records where each page starts and
 * how it ends; a PageFile keeps that index beside its parts, each a stretch of one shared offset
 * space, backed by an open file or by bytes in memory. Edits move offsets and parts but copy no
 * file data. The senders and the line counter fetch their bytes through read_at, and
 * send_job_pages completes a page when another follows it.
 */
#include "print/page_index.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <memory>

#include "platform/open_file.h"
#include "platform/sheet_count.h"
#include "platform/text.h"

namespace pagetwin {

namespace {

constexpr size_t block_size = 1 << 16;

// Gathers small writes into blocks before they reach the sink.
class BlockWriter {
 public:
  // Bytes still in the block when the writer is destroyed are dropped, so a sender must finish
  // with flush(). After each successful call `used_` is below block_size, which keeps room_size()
  // above zero for the next read.
  BlockWriter(ByteSink& sink, std::string* error) : sink_(sink), error_(error), block_(new char[block_size]) {}
  bool put(std::string_view bytes) {
    while (!bytes.empty()) {
      const size_t n = std::min(bytes.size(), block_size - used_);
      std::memcpy(block_.get() + used_, bytes.data(), n);
      used_ += n;
      bytes.remove_prefix(n);
      if (used_ == block_size && !flush()) return false;
    }
    return true;
  }
  // Room for reading straight into the block.
  char* room() { return block_.get() + used_; }
  size_t room_size() const { return block_size - used_; }
  // Takes over `n` bytes already written at room(); `n` must not exceed room_size().
  bool commit(size_t n) {
    used_ += n;
    return used_ < block_size || flush();
  }
  bool flush() {
    if (used_ == 0) return true;
    const bool ok = sink_.write(std::string_view(block_.get(), used_), error_);
    used_ = 0;
    return ok;
  }

 private:
  ByteSink& sink_;
  std::string* error_;
  std::unique_ptr<char[]> block_;
  size_t used_ = 0;
};

constexpr std::string_view line_end = "\r\n";

}  // namespace

// `read` returns the number of bytes it got, 0 at the end and a negative number on failure; after
// a failure `index` holds only what was found so far.
bool index_pages(const std::function<ssize_t(char*, size_t)>& read, PageIndex& index) {
  index = PageIndex{};
  std::unique_ptr<char[]> block(new char[block_size]);
  uint64_t offset = 0;
  uint64_t sheet_start = 0;  // the first byte after the last sheet's end
  int lines = 0;
  bool page_open = false;  // a byte of the current page but a carriage return has been seen
  for (;;) {
    const ssize_t got = read(block.get(), block_size);
    if (got < 0) return false;
    if (got == 0) break;
    const char* const begin = block.get();
    for (const char* p = begin; p < begin + got; ++p) {
      const char ch = *p;
      // Opening comes before the end test, so a page that is nothing but its closing byte still
      // gets a start to pair with its end. Leading carriage returns open no page but belong to the
      // one that follows: if byte 9 ended a sheet and bytes 10 and 11 are returns, byte 12 opens a
      // page that starts at 10.
      if (!page_open && ch != '\r') {
        index.starts.push_back(sheet_start);
        page_open = true;
      }
      if ((ch == line_feed || ch == formfeed) && byte_ends_sheet(ch, lines)) {
        index.ends.push_back(ch == formfeed ? PageEnd::by_formfeed : PageEnd::full);
        page_open = false;
        // `offset` counts the blocks read before this one, so positions hold across block borders.
        sheet_start = offset + static_cast<uint64_t>(p - begin) + 1;
      }
    }
    offset += static_cast<uint64_t>(got);
  }
  // A page cut off by the end of the input gets its entry here, which keeps `ends` as long as
  // `starts`.
  if (page_open) index.ends.push_back(PageEnd::open);
  // Carriage returns after the last sheet's end belong to no page.
  index.end = page_open ? offset : sheet_start;
  return true;
}

PageFile::~PageFile() {
  for (const Part& part : parts_)
    if (part.fd >= 0) ::close(part.fd);
}

// Meant for an empty PageFile: the index is replaced and the new part begins at offset 0.
bool PageFile::open(const std::string& path, PageBreaks breaks, std::string* error) {
  // A FIFO or a device in the page file's place is refused, never waited on.
  const int fd = open_regular_file(path, error);
  if (fd < 0) return false;
  breaks_ = breaks;
  // From here the part owns the descriptor, so the destructor closes it even when indexing fails.
  parts_.push_back(Part{fd, 0, 0, 0, breaks, {}});
  if (!index_pages([fd](char* into, size_t size) { return ::read(fd, into, size); }, index_)) {
    if (error != nullptr) *error = std::strerror(errno);
    return false;
  }
  parts_.back().size = index_.end;
  return true;
}

// Merges each page that ended only by being full with the page after it, up to a formfeed or the
// file's end. Starts 0, 100, 200, 300 with ends full, full, by_formfeed, open become starts 0, 300
// with ends by_formfeed, open.
void PageFile::join_formfeed_pages() {
  PageIndex joined;
  joined.end = index_.end;
  bool open = false;
  for (int page = 0; page < pages(); ++page) {
    if (!open) joined.starts.push_back(index_.starts[static_cast<size_t>(page)]);
    const PageEnd end = index_.ends[static_cast<size_t>(page)];
    open = end == PageEnd::full;
    if (!open) joined.ends.push_back(end);
  }
  // A run of full pages at the very end has no later page to close it, so its end is added here.
  if (open) joined.ends.push_back(PageEnd::full);
  index_ = std::move(joined);
}

// Both numbers are clamped to the pages there are: of 5 pages, first 1 and count 2 keep the second
// and third. The parts stay as they are, so the first kept page may start above offset 0.
void PageFile::keep_pages(int first, int count) {
  std::vector<uint64_t>& starts = index_.starts;
  std::vector<PageEnd>& ends = index_.ends;
  const size_t from = std::min(static_cast<size_t>(std::max(0, first)), starts.size());
  const size_t to = std::min(starts.size(), from + static_cast<size_t>(std::max(0, count)));
  // The last kept page ends where the next one starts; that start must be read before it is
  // erased.
  if (to < starts.size()) index_.end = starts[to];
  // The tail goes first, since erasing the front would shift the positions that `to` counts.
  starts.erase(starts.begin() + static_cast<std::ptrdiff_t>(to), starts.end());
  starts.erase(starts.begin(), starts.begin() + static_cast<std::ptrdiff_t>(from));
  ends.erase(ends.begin() + static_cast<std::ptrdiff_t>(to), ends.end());
  ends.erase(ends.begin(), ends.begin() + static_cast<std::ptrdiff_t>(from));
}

void PageFile::append(PageFile&& other) {
  if (other.pages() == 0) return;
  if (parts_.empty()) breaks_ = other.breaks_;
  // The other file's kept offsets move to stand behind this file's last page.
  const uint64_t first = other.index_.starts.front(), last = other.index_.end;
  const uint64_t at = index_.end;
  for (Part& part : other.parts_) {
    const uint64_t begin = std::max(part.start, first), end = std::min(part.start + part.size, last);
    if (begin >= end) continue;
    Part moved = std::move(part);
    // The descriptor now belongs to the moved part; without this the other file's destructor would
    // close it as well. Parts skipped above stay with the other file, which closes them.
    part.fd = -1;
    if (moved.fd >= 0)
      moved.from += begin - moved.start;
    else
      moved.blank = moved.blank.substr(static_cast<size_t>(begin - moved.start), static_cast<size_t>(end - begin));
    moved.size = end - begin;
    moved.start = begin - first + at;
    parts_.push_back(std::move(moved));
  }
  for (const uint64_t start : other.index_.starts) index_.starts.push_back(start - first + at);
  index_.ends.insert(index_.ends.end(), other.index_.ends.begin(), other.index_.ends.end());
  index_.end = at + (last - first);
  other.index_ = PageIndex{};
}

void PageFile::append_blank_page(PageBreaks breaks) {
  Part part;
  part.start = index_.end;
  part.breaks = breaks;
  // The page is held in memory as what its kind of break needs: a line end for each line of the
  // sheet, or a single formfeed. The end recorded below must match, because the senders complete
  // pages by it.
  part.blank = breaks == PageBreaks::lines ? [] {
    std::string lines;
    for (int line = 0; line < lines_per_sheet; ++line) lines += line_end;
    return lines;
  }()
                                           : std::string(1, formfeed);
  part.size = part.blank.size();
  if (parts_.empty()) breaks_ = breaks;
  index_.starts.push_back(index_.end);
  index_.ends.push_back(breaks == PageBreaks::lines ? PageEnd::full : PageEnd::by_formfeed);
  index_.end += part.size;
  parts_.push_back(std::move(part));
}

int PageFile::blank_pages() const {
  int blanks = 0;
  for (int page = 0; page < pages(); ++page) {
    const Part* part = part_at(index_.starts[static_cast<size_t>(page)]);
    // A negative descriptor marks a part held in memory, so only pages added as blanks count, not
    // pages of a file that happen to be empty.
    blanks += part != nullptr && part->fd < 0;
  }
  return blanks;
}

const PageFile::Part* PageFile::part_at(uint64_t offset) const {
  // Finds the last part that starts at or before `offset`. When a file's single part was trimmed
  // and another file appended, the old part may reach past the join; the later part then answers
  // for those offsets.
  const auto after = std::upper_bound(parts_.begin(), parts_.end(), offset,
                                      [](uint64_t at, const Part& part) { return at < part.start; });
  if (after == parts_.begin()) return nullptr;
  const Part& part = *std::prev(after);
  return offset < part.start + part.size ? &part : nullptr;
}

PageBreaks PageFile::breaks_of(int page) const {
  // A page number out of range falls back to the breaks of the file as a whole.
  const Part* part = page >= 0 && page < pages() ? part_at(index_.starts[static_cast<size_t>(page)]) : nullptr;
  return part != nullptr ? part->breaks : breaks_;
}

ssize_t PageFile::read_at(uint64_t offset, char* into, size_t size) const {
  const Part* part = part_at(offset);
  if (part == nullptr) return 0;
  const uint64_t within = offset - part->start;
  // A read stops at the end of its part, so it may return less than asked and callers must loop.
  // An offset that no part covers gives 0.
  size = static_cast<size_t>(std::min<uint64_t>(size, part->size - within));
  if (part->fd < 0) {
    std::memcpy(into, part->blank.data() + within, size);
    return static_cast<ssize_t>(size);
  }
  for (;;) {
    const ssize_t got = ::pread(part->fd, into, size, static_cast<off_t>(part->from + within));
    if (got >= 0 || errno != EINTR) return got;
  }
}

namespace {

// One page of a job: a page of `file`, or a blank page where `file` is null.
struct JobPage {
  const PageFile* file = nullptr;
  int page = -1;
};

// Sends `count` pages, the i-th as `page_at` gives it, completing each page that
// another follows: with a formfeed where `formfeed_job`, else up to 66 lines.
bool send_job_pages(bool formfeed_job, int64_t count, const std::function<JobPage(int64_t)>& page_at, ByteSink& sink,
                    const std::function<bool(int64_t sent)>& before_page, std::string* error) {
  BlockWriter out(sink, error);
  const std::string_view formfeed_byte(&formfeed, 1);
  for (int64_t i = 0; i < count; ++i) {
    // Pages counted as sent may still sit partly in the block. A false answer stops the job
    // without setting `error`, so the caller must know by itself that it was given up.
    if (!before_page(i)) return false;
    const JobPage job_page = page_at(i);
    const bool more_follow = i + 1 < count;
    if (job_page.file == nullptr) {
      if (formfeed_job) {
        if (!out.put(formfeed_byte)) return false;
      } else {
        // Written in full even as the last page, for otherwise the blank would add no bytes to the
        // job.
        for (int line = 0; line < lines_per_sheet; ++line)
          if (!out.put(line_end)) return false;
      }
      continue;
    }
    const PageFile& file = *job_page.file;
    const PageIndex& index = file.index();
    const size_t page = static_cast<size_t>(job_page.page);
    const PageEnd page_end = index.ends[page];
    // A full sheet's last line feed gives way to the formfeed that ends it.
    const bool line_feed_to_formfeed = formfeed_job && more_follow && page_end == PageEnd::full;
    // Lines matter only for a page that must be filled up with line ends, so the other pages skip
    // the count.
    const bool count_lines = !formfeed_job && more_follow && page_end == PageEnd::open;
    uint64_t at = index.starts[page];
    const uint64_t end = index.page_end(job_page.page) - (line_feed_to_formfeed ? 1 : 0);
    int lines = 0;
    char last = 0;
    while (at < end) {
      const size_t want = static_cast<size_t>(std::min<uint64_t>(end - at, out.room_size()));
      char* into = out.room();
      const ssize_t got = file.read_at(at, into, want);
      // Zero bytes before the indexed end mean that the file shrank after it was indexed.
      if (got <= 0) {
        if (error != nullptr) *error = got < 0 ? std::strerror(errno) : "the page file became shorter";
        return false;
      }
      const size_t n = static_cast<size_t>(got);
      if (count_lines)
        for (const char* p = into;
             (p = static_cast<const char*>(std::memchr(p, line_feed, static_cast<size_t>(into + n - p))));) {
          ++lines;
          ++p;
        }
      last = into[n - 1];
      at += n;
      if (!out.commit(n)) return false;
    }
    // The last page goes out as it stands, and a page that ended by a formfeed has already sent
    // it.
    if (!more_follow || page_end == PageEnd::by_formfeed) continue;
    if (formfeed_job) {
      if (!out.put(formfeed_byte)) return false;
      continue;
    }
    if (page_end == PageEnd::full) continue;
    // An unfinished last line is closed first and counts as a line. After 10 line feeds and "abc",
    // `lines` is 10, the closing line end makes 11, and 55 more fill the 66 lines.
    const bool add_line_end = last != line_feed;
    if (add_line_end && !out.put(line_end)) return false;
    for (int line = lines + (add_line_end ? 1 : 0); line < lines_per_sheet; ++line)
      if (!out.put(line_end)) return false;
  }
  return out.flush();
}

// The page the i-th page of a duplex job is: copies of sheets, each front then back,
// the last copy's last blank back left out.
JobPage duplex_page(const PageFile& fronts, const PageFile& backs, int64_t i) {
  const int64_t sides = 2 * static_cast<int64_t>(fronts.pages());
  // Copies follow one another whole. With 3 fronts, 2 backs and 2 copies, page 5 is the blank back
  // of the third sheet and page 6 is the first front again. Without fronts `sides` is 0, but
  // duplex_pages then gives a count of 0 and nothing is asked for.
  const int64_t k = i % sides;
  const int sheet = static_cast<int>(k / 2);
  if (k % 2 == 0) return JobPage{&fronts, sheet};
  return sheet < backs.pages() ? JobPage{&backs, sheet} : JobPage{};
}

}  // namespace

bool send_pages(const PageFile& file, const JobPlan& plan, PageBreaks job_breaks, ByteSink& sink,
                const std::function<bool(int64_t sent)>& before_page, std::string* error) {
  return send_job_pages(
      job_breaks == PageBreaks::formfeeds, plan.size(),
      [&](int64_t i) {
        const PlanItem item = plan.at(i);
        return item.blank() ? JobPage{} : JobPage{&file, item.page};
      },
      sink, before_page, error);
}

int64_t duplex_pages(const PageFile& fronts, const PageFile& backs, int copies) {
  const int64_t sides = 2 * static_cast<int64_t>(fronts.pages());
  const bool last_back_blank = backs.pages() < fronts.pages();
  // Only the very last blank back can go, as no front follows it; in the example of 3 fronts, 2
  // backs and 2 copies that makes 11 pages. The blanks of earlier copies keep the next front off
  // the back of a sheet.
  return sides * copies - (last_back_blank && sides > 0 ? 1 : 0);
}

bool send_duplex_pages(const PageFile& fronts, const PageFile& backs, int copies, PageBreaks job_breaks, ByteSink& sink,
                       const std::function<bool(int64_t sent)>& before_page, std::string* error) {
  return send_job_pages(
      job_breaks == PageBreaks::formfeeds, duplex_pages(fronts, backs, copies),
      [&](int64_t i) { return duplex_page(fronts, backs, i); }, sink, before_page, error);
}

// Gives 0 for a file without pages and nothing when a read fails.
std::optional<int> longest_page_lines(const PageFile& file, std::string* error) {
  const PageIndex& index = file.index();
  int longest = 0;
  char block[16384];
  for (int page = 0; page < index.pages(); ++page) {
    int lines = 0;
    bool after_last_line_feed = false;  // bytes follow it: another line, if only a formfeed
    for (uint64_t at = index.starts[static_cast<size_t>(page)], end = index.page_end(page); at < end;) {
      const ssize_t got = file.read_at(at, block, static_cast<size_t>(std::min<uint64_t>(end - at, sizeof block)));
      if (got <= 0) {
        if (error != nullptr) *error = got < 0 ? std::strerror(errno) : "the page file became shorter";
        return std::nullopt;
      }
      const size_t n = static_cast<size_t>(got);
      for (size_t i = 0; i < n; ++i) lines += block[i] == line_feed;
      // Each read overwrites this, so after the loop it speaks for the page's last byte: "a", line
      // feed, "b" counts as 2 lines, and so does "a", line feed, formfeed.
      after_last_line_feed = block[n - 1] != line_feed;
      at += n;
    }
    longest = std::max(longest, lines + (after_last_line_feed ? 1 : 0));
  }
  return longest;
}

}  // namespace pagetwin
