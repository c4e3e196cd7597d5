/*
 * Cuts a stream of bytes into pages of lines. PageReader::next takes bytes from buffer_, which
 * fill() reloads from the source whenever it runs out, and copies them into page_, so a line may
 * span several reads. count_pages runs the same reader to the end, which leaves the source used
 * up: it must be rewound before the pages are read again.
 */
#include "sheets/sheet_pages.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace pagetwin {

namespace {
constexpr size_t read_size = 64 * 1024;
constexpr char formfeed = '\f';
}  // namespace

long FdPageSource::read(char* buffer, size_t size) {
  for (;;) {
    const ssize_t got = ::read(fd_, buffer, size);
    if (got >= 0 || errno != EINTR) return static_cast<long>(got);
  }
}

bool FdPageSource::rewind() { return ::lseek(fd_, 0, SEEK_SET) == 0; }

long TextPageSource::read(char* buffer, size_t size) {
  const size_t n = std::min(size, text_.size());
  std::memcpy(buffer, text_.data(), n);
  text_.remove_prefix(n);
  return static_cast<long>(n);
}

PageReader::PageReader(PageSource& source, SheetBreaks breaks, int page_lines)
    : source_(source), breaks_(breaks), page_lines_(static_cast<size_t>(std::max(page_lines, 1))) {
  buffer_.resize(read_size);
}

bool PageReader::fill() {
  if (ended_) return false;
  const long got = source_.read(buffer_.data(), buffer_.size());
  if (got <= 0) {
    // A source that fails with errno at 0 still leaves error_ non-zero, which next() and
    // count_pages test.
    if (got < 0) error_ = errno ? errno : EIO;
    ended_ = true;
    return false;
  }
  at_ = 0;
  size_ = static_cast<size_t>(got);
  return true;
}

bool PageReader::next(std::vector<std::string_view>& lines) {
  lines.clear();
  page_.clear();
  if (at_ == size_ && !fill()) return false;
  // With 66 lines to a sheet, 66 lines and a formfeed make one page; a second formfeed then makes
  // an empty one, as the flag is cleared below.
  if (filled_page_ && buffer_[at_] == formfeed) {
    ++at_;  // the formfeed of a page that its line count already ended
    if (at_ == size_ && !fill()) return false;
  }
  filled_page_ = false;
  // The lines as offsets into page_ while it grows; the views are made at the end.
  std::vector<std::pair<size_t, size_t>>& spans = spans_;
  spans.clear();
  size_t line_begin = 0;
  for (;;) {
    if (at_ == size_ && !fill()) break;
    size_t i = at_;
    while (i < size_ && buffer_[i] != '\n' && buffer_[i] != formfeed) ++i;
    page_.append(buffer_.data() + at_, i - at_);
    at_ = i;
    // The line goes on in the next read, so line_begin stays where it is.
    if (i == size_) continue;
    ++at_;
    if (buffer_[i] == formfeed) break;
    spans.emplace_back(line_begin, page_.size());
    line_begin = page_.size();
    if (spans.size() == (breaks_ == SheetBreaks::sheets ? page_lines_ : formfeed_page_sheets * page_lines_)) {
      filled_page_ = true;
      break;
    }
  }
  if (error_) return false;
  // A line that a formfeed or the file's end cut short counts when it holds bytes.
  if (page_.size() > line_begin) spans.emplace_back(line_begin, page_.size());
  // Appending may move page_'s bytes, so views taken any earlier could dangle.
  for (const auto& [begin, end] : spans) {
    std::string_view line(page_.data() + begin, end - begin);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
  }
  return true;
}

long count_pages(PageSource& source, SheetBreaks breaks, int page_lines) {
  PageReader reader(source, breaks, page_lines);
  std::vector<std::string_view> lines;
  long pages = 0;
  while (reader.next(lines)) ++pages;
  return reader.error() ? -1 : pages;
}

}  // namespace pagetwin
