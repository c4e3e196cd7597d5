#include "pages/page_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

  long line_feeds = 0, formfeed_pages = 0;
  bool text_since_formfeed = false;
  char last = '\n';
  std::vector<char> block(1 << 20);
  for (;;) {
    const ssize_t got = ::read(file.fd, block.data(), block.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    for (const char ch : std::string_view(block.data(), static_cast<size_t>(got))) {
      if (ch == '\n') ++line_feeds;
      if (ch == formfeed) {
        if (text_since_formfeed) ++formfeed_pages;
        text_since_formfeed = false;
      } else if (is_text(ch)) {
        text_since_formfeed = true;
      }
    }
    last = block[static_cast<size_t>(got) - 1];
  }
  if (layout == Layout::formfeeds) return formfeed_pages + (text_since_formfeed ? 1 : 0);
  const long lines = line_feeds + (last != '\n' ? 1 : 0);
  return (lines + lines_per_page_file_page - 1) / lines_per_page_file_page;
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
