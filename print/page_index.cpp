#include "print/page_index.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/text.h"

namespace pagetwin {

namespace {

constexpr size_t block_size = 1 << 16;

// Gathers small writes into blocks before they reach the sink.
class BlockWriter {
 public:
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

// What must follow a page so that the next page starts on a new sheet: its last line
// ended, and, for a page of lines, empty lines up to 66.
struct PageTail {
  bool line_end = false;
  int empty_lines = 0;
  bool formfeed = false;
};

}  // namespace

bool index_pages(const std::function<ssize_t(char*, size_t)>& read, PageBreaks breaks, PageIndex& index) {
  index = PageIndex{};
  std::unique_ptr<char[]> block(new char[block_size]);
  const char stop = breaks == PageBreaks::lines ? line_feed : formfeed;
  uint64_t offset = 0;
  int lines = 0;
  bool page_open = false;  // a byte of the current page has been seen
  for (;;) {
    const ssize_t got = read(block.get(), block_size);
    if (got < 0) return false;
    if (got == 0) break;
    const char* p = block.get();
    const char* const end = p + got;
    while (p < end) {
      if (!page_open) {
        index.starts.push_back(offset + static_cast<uint64_t>(p - block.get()));
        page_open = true;
      }
      const void* hit = std::memchr(p, stop, static_cast<size_t>(end - p));
      if (hit == nullptr) break;
      p = static_cast<const char*>(hit) + 1;
      if (breaks == PageBreaks::formfeeds || ++lines == lines_per_sheet) {
        lines = 0;
        page_open = false;
      }
    }
    offset += static_cast<uint64_t>(got);
  }
  index.end = offset;
  return true;
}

PageFile::~PageFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool PageFile::open(const std::string& path, PageBreaks breaks, std::string* error) {
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (fd_ >= 0 && (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode))) {
    ::close(fd_);
    fd_ = -1;
    errno = EINVAL;
  }
  if (fd_ < 0) {
    if (error != nullptr) *error = std::strerror(errno);
    return false;
  }
  breaks_ = breaks;
  const int fd = fd_;
  if (!index_pages([fd](char* into, size_t size) { return ::read(fd, into, size); }, breaks, index_)) {
    if (error != nullptr) *error = std::strerror(errno);
    return false;
  }
  return true;
}

ssize_t PageFile::read_at(uint64_t offset, char* into, size_t size) const {
  for (;;) {
    const ssize_t got = ::pread(fd_, into, size, static_cast<off_t>(offset));
    if (got >= 0 || errno != EINTR) return got;
  }
}

bool send_pages(const PageFile& file, const JobPlan& plan, ByteSink& sink,
                const std::function<bool(int64_t sent)>& before_page, std::string* error) {
  BlockWriter out(sink, error);
  const PageIndex& index = file.index();
  const bool by_lines = file.breaks() == PageBreaks::lines;
  for (int64_t i = 0; i < plan.size(); ++i) {
    if (!before_page(i)) return false;
    const PlanItem item = plan.at(i);
    const bool more_follow = i + 1 < plan.size();
    if (item.blank()) {
      if (by_lines) {
        for (int line = 0; line < lines_per_sheet; ++line)
          if (!out.put(line_end)) return false;
      } else if (!out.put(std::string_view(&formfeed, 1))) {
        return false;
      }
      continue;
    }
    uint64_t at = index.starts[static_cast<size_t>(item.page)];
    const uint64_t end = index.page_end(item.page);
    int lines = 0;
    char last = 0;
    while (at < end) {
      const size_t want = static_cast<size_t>(std::min<uint64_t>(end - at, out.room_size()));
      char* into = out.room();
      const ssize_t got = file.read_at(at, into, want);
      if (got <= 0) {
        if (error != nullptr) *error = got < 0 ? std::strerror(errno) : "the page file became shorter";
        return false;
      }
      const size_t n = static_cast<size_t>(got);
      if (by_lines)
        for (const char* p = into; (p = static_cast<const char*>(std::memchr(p, line_feed, static_cast<size_t>(into + n - p))));) {
          ++lines;
          ++p;
        }
      last = into[n - 1];
      at += n;
      if (!out.commit(n)) return false;
    }
    if (!more_follow) continue;
    PageTail tail;
    if (by_lines) {
      tail.line_end = last != line_feed;
      tail.empty_lines = lines_per_sheet - lines - (tail.line_end ? 1 : 0);
    } else {
      tail.formfeed = last != formfeed;
    }
    if (tail.line_end && !out.put(line_end)) return false;
    for (int line = 0; line < tail.empty_lines; ++line)
      if (!out.put(line_end)) return false;
    if (tail.formfeed && !out.put(std::string_view(&formfeed, 1))) return false;
  }
  return out.flush();
}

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
      after_last_line_feed = block[n - 1] != line_feed;
      at += n;
    }
    longest = std::max(longest, lines + (after_last_line_feed ? 1 : 0));
  }
  return longest;
}

}  // namespace pagetwin
