#include "platform/standard_descriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace pagetwin {

namespace {

bool is_closed(int fd) { return fcntl(fd, F_GETFD) == -1 && errno == EBADF; }

// Moves `opened` to `fd` unless it is there already.
bool place(int opened, int fd) {
  if (opened < 0) return false;
  if (opened == fd) return true;
  const bool placed = dup2(opened, fd) == fd;
  close(opened);
  return placed;
}

}  // namespace

bool keep_standard_descriptors() {
  bool kept = true;
  if (is_closed(STDIN_FILENO)) {
    // The lowest free numbers: the read end lands on 0, and the write end, closed
    // at once, may take 1 or 2 for a moment; those are filled next.
    int ends[2];
    if (pipe(ends) == 0) {
      close(ends[1]);
      kept = place(ends[0], STDIN_FILENO);
    } else {
      kept = false;
    }
  }
  for (int fd = STDOUT_FILENO; fd <= STDERR_FILENO; ++fd)
    if (is_closed(fd) && !place(open("/dev/null", O_RDONLY), fd)) kept = false;
  return kept;
}

}  // namespace pagetwin
