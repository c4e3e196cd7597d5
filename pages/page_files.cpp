#include "pages/page_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/text.h"

namespace pagetwin {

namespace {

constexpr long lines_per_page_file_page = 66;

// Closes a descriptor when it goes out of scope.
struct Descriptor {
  int fd = -1;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

bool is_text(char ch) { return ch != '\r' && ch != '\n' && ch != ' ' && ch != '\t' && ch != formfeed; }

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
    return (lines + (line_begun ? 1 : 0) + lines_per_page_file_page - 1) / lines_per_page_file_page;
  };
  std::vector<char> block(1 << 20);
  for (;;) {
    const ssize_t got = ::read(file.fd, block.data(), block.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    for (const char ch : std::string_view(block.data(), static_cast<size_t>(got))) {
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
  }
  if (layout == Layout::formfeeds) return pages + (text_since_formfeed ? 1 : 0);
  return pages + sheets_of_lines();
}

bool empty_page_files(const OpenPageFile (&files)[2], std::string* failed_name, std::string* reason) {
  Descriptor again[2];
  for (int i = 0; i < 2; ++i) {
    again[i].fd = ::open(files[i].name.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    struct stat st {};
    if (again[i].fd < 0 || fstat(again[i].fd, &st) != 0) {
      *failed_name = files[i].name;
      *reason = std::strerror(errno);
      return false;
    }
    if (!(FileIdentity{st.st_dev, st.st_ino, true} == files[i].identity)) {
      *failed_name = files[i].name;
      *reason = "it was replaced by another file while it was opened";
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
