#include "platform/standard_descriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace pagetwin {

bool keep_standard_descriptors() {
  bool kept = true;
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // open() takes the lowest free number: this one, since those below it are open.
    const int opened = open("/dev/null", O_RDONLY);
    if (opened == fd) continue;
    if (opened >= 0) {
      // Only when a lower one was closed under us: put it where it belongs.
      if (dup2(opened, fd) != fd) kept = false;
      close(opened);
    } else {
      kept = false;
    }
  }
  return kept;
}

}  // namespace pagetwin
