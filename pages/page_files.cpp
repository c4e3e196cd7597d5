#include "pages/page_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "pages/page_geometry.h"
#include "platform/text.h"

namespace pagetwin {

namespace {

// Closes a descriptor when it goes out of scope.
struct Descriptor {
  int fd = -1;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

bool is_text(char ch) { return ch != '\r' && ch != '\n' && ch != ' ' && ch != '\t' && ch != formfeed; }

// Reads the file from where its descriptor stands to its end, a block at a time
// handed to `take`; false on a read error, with errno.
template <typename Take>
bool read_blocks(int fd, Take take) {
  std::vector<char> block(1 << 20);
  for (;;) {
    const ssize_t got = ::read(fd, block.data(), block.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    take(std::string_view(block.data(), static_cast<size_t>(got)));
  }
}

// The page file opened again by its name, for `flags`, which must be the very file
// that the run holds open; -1 with the reason otherwise.
int open_same_file(const OpenPageFile& file, int flags, std::string* reason) {
  Descriptor again{::open(file.name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)};
  struct stat st {};
  if (again.fd < 0 || fstat(again.fd, &st) != 0) {
    *reason = std::strerror(errno);
    return -1;
  }
  if (!(FileIdentity{st.st_dev, st.st_ino, true} == file.identity)) {
    *reason = "it was replaced by another file while it was opened";
    return -1;
  }
  return std::exchange(again.fd, -1);
}

}  // namespace

std::optional<long> pages_held(const std::string& path, Layout layout) {
  // Not waiting at the open: a FIFO in the page file's place holds nothing to count.
  Descriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)};
  struct stat st {};
  if (file.fd < 0 || fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;

  // Counted as a printer ends its sheets: at every formfeed, even on an empty sheet,
  // and in the 66-line layouts also every 66 lines; after the last formfeed a sheet
  // is printed only if some text (formfeed pages) or some line (the others) follows.
  long pages = 0, lines = 0;
  bool text_since_formfeed = false, line_begun = false;
  const auto sheets_of_lines = [&lines, &line_begun] {
    return (lines + (line_begun ? 1 : 0) + page_length - 1) / page_length;
  };
  const bool read = read_blocks(file.fd, [&](std::string_view block) {
    for (const char ch : block) {
      if (ch == formfeed) {
        pages += layout == Layout::formfeeds ? 1 : std::max(1L, sheets_of_lines());
        lines = 0;
        line_begun = text_since_formfeed = false;
        continue;
      }
      if (ch == '\n') {
        ++lines;
        line_begun = false;
      } else if (ch != '\r') {
        line_begun = true;
      }
      if (is_text(ch)) text_since_formfeed = true;
    }
  });
  if (!read) return std::nullopt;
  if (layout == Layout::formfeeds) return pages + (text_since_formfeed ? 1 : 0);
  return pages + sheets_of_lines();
}

bool page_file_ends_whole(const OpenPageFile& file, Layout layout, SplitFailure* failure, std::string* reason) {
  Descriptor again{open_same_file(file, O_RDONLY, reason)};
  const auto cannot_read = [&] {
    *failure = SplitFailure::cannot_open_page_file;
    *reason = std::strerror(errno);
    return false;
  };
  const auto cut_short = [&](std::string why) {
    *failure = SplitFailure::page_file_cut_short;
    *reason = std::move(why);
    return false;
  };
  struct stat st {};
  if (again.fd < 0) {
    *failure = SplitFailure::cannot_open_page_file;
    return false;
  }
  if (fstat(again.fd, &st) != 0) return cannot_read();
  if (st.st_size == 0) return true;

  // The end of the file, carriage returns left out: enough for a footer line.
  char bytes[256];
  const off_t tail_size = std::min<off_t>(st.st_size, static_cast<off_t>(sizeof bytes));
  if (pread(again.fd, bytes, static_cast<size_t>(tail_size), st.st_size - tail_size) != tail_size) return cannot_read();
  // A formfeed ends a line and a page alike: what follows it starts a new sheet.
  const char last = bytes[tail_size - 1];
  if (last == formfeed) return true;
  if (last != '\n') return cut_short("It ends in the middle of a line.");
  std::string tail;
  for (const char ch : std::string_view(bytes, static_cast<size_t>(tail_size)))
    if (ch != '\r') tail += ch;
  if (layout == Layout::formfeeds) return true;
  if (layout == Layout::numbered) {
    // A numbered page ends with its footer line and five empty lines. (It may be a
    // line short of 66 where the input's last line had no line feed.)
    constexpr std::string_view after_footer = "\n\n\n\n\n\n";
    const bool ends_with_blank_lines = tail.ends_with(after_footer);
    if (ends_with_blank_lines) tail.resize(tail.size() - after_footer.size());
    const size_t line_start = tail.rfind('\n') == std::string::npos ? 0 : tail.rfind('\n') + 1;
    const bool whole_line = line_start > 0 || tail_size == st.st_size;
    const std::string_view line = std::string_view(tail).substr(line_start);
    const size_t text = line.find_first_not_of(' ');
    const bool footer = ends_with_blank_lines && whole_line && text != std::string_view::npos &&
                        line.substr(text).starts_with("Page ") && line.size() > text + 5 &&
                        line.find_first_not_of("0123456789", text + 5) == std::string_view::npos;
    return footer ? true : cut_short("Its last page ends before its footer.");
  }
  // Pages of 66 lines as read: the line feeds since the last formfeed come in 66s.
  long lines_in_last_page = 0;
  const bool read = read_blocks(again.fd, [&lines_in_last_page](std::string_view block) {
    const size_t at = block.rfind(formfeed);
    if (at != std::string_view::npos) {
      lines_in_last_page = 0;
      block.remove_prefix(at + 1);
    }
    lines_in_last_page += static_cast<long>(std::count(block.begin(), block.end(), '\n'));
  });
  if (!read) return cannot_read();
  lines_in_last_page %= page_length;
  if (lines_in_last_page != 0)
    return cut_short("Its last page has " + std::to_string(lines_in_last_page) + " of its " +
                     std::to_string(page_length) + " lines.");
  return true;
}

bool empty_page_files(const OpenPageFile (&files)[2], std::string* failed_name, std::string* reason) {
  Descriptor again[2];
  for (int i = 0; i < 2; ++i) {
    again[i].fd = open_same_file(files[i], O_WRONLY, reason);
    if (again[i].fd < 0) {
      *failed_name = files[i].name;
      return false;
    }
  }
  for (int i = 0; i < 2; ++i) {
    if (ftruncate(again[i].fd, 0) != 0) {
      *failed_name = files[i].name;
      *reason = std::strerror(errno);
      return false;
    }
  }
  return true;
}

}  // namespace pagetwin
