#include "pages/page_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <utility>

#include "pages/page_geometry.h"
#include "platform/sheet_count.h"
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

// Reads the file from where its descriptor stands to its end, a block at a time
// handed to `take`; false on a read error, with errno.
template <typename Take>
bool read_blocks(int fd, Take take) {
  // On the stack: a large block from the heap would raise the allocator's threshold
  // for mapping blocks of their own, and the reader's and writer's blocks would then
  // stay in the heap after each file of a batch.
  std::array<char, size_t{64} << 10> block;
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

static_assert(page_length == sheet_lines, "a page is a sheet");

}  // namespace

std::optional<long> pages_held(const std::string& path) {
  // Not waiting at the open: a FIFO in the page file's place holds nothing to count.
  Descriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)};
  struct stat st {};
  if (file.fd < 0 || fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  SheetCount count;
  if (!read_blocks(file.fd, [&count](std::string_view block) { count.take(block); })) return std::nullopt;
  return count.total();
}

bool page_file_ends_whole(const OpenPageFile& file, Layout layout, PageFileHeld* held, SplitFailure* failure,
                          std::string* reason) {
  *held = {};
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
  if (last != formfeed && last != '\n') return cut_short("It ends in the middle of a line.");
  // Every page counted, as a printer would show them, whichever layout wrote them.
  SheetCount count;
  if (!read_blocks(again.fd, [&count](std::string_view block) { count.take(block); })) return cannot_read();
  held->pages = count.total();
  // A last sheet that no formfeed and no 66th line has ended yet, short as any layout
  // may leave it (the last page of 66-line pages, the rest of a page file cut back
  // to a whole page of another layout), is ended before more pages follow: with
  // empty lines where pages are counted by lines, with a formfeed where they end
  // with one.
  held->open_sheet = layout == Layout::formfeeds && count.sheet_begun();
  if (layout != Layout::formfeeds && count.lines_on_open_sheet() != 0)
    held->lines_short = static_cast<int>(page_length - count.lines_on_open_sheet());
  return true;
}

bool page_file_ends_line(const OpenPageFile& file) {
  std::string reason;
  Descriptor again{open_same_file(file, O_RDONLY, &reason)};
  struct stat st {};
  char last = '\n';
  if (again.fd < 0 || fstat(again.fd, &st) != 0 || st.st_size == 0 || pread(again.fd, &last, 1, st.st_size - 1) != 1)
    return true;
  return last == '\n' || last == formfeed;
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

namespace {

// Whether `name` is a symbolic link to `target`, which need not exist yet: such a
// pair of page files is one file as soon as the first is made.
bool links_to(const std::string& name, const std::string& target) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::is_symlink(fs::symlink_status(name, ec))) return false;
  const fs::path to = fs::read_symlink(name, ec);
  if (ec) return false;
  const fs::path resolved = to.is_absolute() ? to : fs::path(name).parent_path() / to;
  return fs::weakly_canonical(resolved, ec) == fs::weakly_canonical(target, ec);
}

}  // namespace

SplitOutcome check_page_files(const PageFileNames& names, const FileIdentity& input, Layout layout, bool replace) {
  const FileIdentity odd = identity_of_path(names.odd);
  const FileIdentity even = identity_of_path(names.even);
  if (odd == input || even == input)
    return failed_split(SplitFailure::input_is_page_file, odd == input ? names.odd : names.even);
  if (odd == even || links_to(names.even, names.odd)) return failed_split(SplitFailure::page_files_are_one, names.even);
  PageFileHeld held[2];
  for (int i = 0; i < 2; ++i) {
    const std::string* name = i == 0 ? &names.odd : &names.even;
    struct stat st {};
    if (lstat(name->c_str(), &st) != 0) {
      if (errno != ENOENT) return failed_split(SplitFailure::cannot_open_page_file, *name, std::strerror(errno));
      // It is to be created: its directory must be there and take new files.
      const size_t slash = name->rfind('/');
      const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : name->substr(0, slash);
      if (access(dir.c_str(), W_OK | X_OK) != 0)
        return failed_split(SplitFailure::cannot_open_page_file, *name, std::strerror(errno));
      continue;
    }
    if (const char* kind = special_file_kind(st.st_mode))
      return failed_split(SplitFailure::page_file_not_plain, *name, "It is " + std::string(kind) + ".");
    const int fd = ::open(name->c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0 || access(name->c_str(), W_OK) != 0) {
      const int error = errno;
      if (fd >= 0) ::close(fd);
      return failed_split(SplitFailure::cannot_open_page_file, *name, std::strerror(error));
    }
    // The lock is taken only to see whether another run holds it; the close gives it back.
    const bool busy = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    if (busy) return failed_split(SplitFailure::page_file_busy, *name);
    SplitFailure failure = SplitFailure::none;
    std::string reason;
    if (layout != Layout::none && !replace &&
        !page_file_ends_whole({*name, FileIdentity{st.st_dev, st.st_ino, true}}, layout, &held[i], &failure, &reason))
      return failed_split(failure, *name, reason);
  }
  // The pairing the split keeps: the odd file one page ahead at the most, never behind.
  const long odd_pages = held[0].pages, even_pages = held[1].pages;
  if (layout != Layout::none && !replace && odd_pages != even_pages && odd_pages != even_pages + 1)
    return failed_split(SplitFailure::page_files_unpaired, names.odd,
                        "It holds " + std::to_string(odd_pages) + (odd_pages == 1 ? " page" : " pages") +
                            ", the even page file " + std::to_string(even_pages) + ".");
  return SplitOutcome{};
}

}  // namespace pagetwin
