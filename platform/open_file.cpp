/*
 * Opens first and judges afterwards: the kind of file is read from the descriptor, not the path,
 * so a name swapped meanwhile cannot mislead it.
 */
#include "platform/open_file.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace pagetwin {

int open_without_waiting(const std::string& path, int flags, mode_t mode) {
  const int fd = ::open(path.c_str(), flags | O_NONBLOCK, mode);
  // Left set, the flag would make a read from an empty pipe fail with EAGAIN.
  if (fd >= 0) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

int open_regular_file(const std::string& path, std::string* error, bool* pipe) {
  const int fd = open_without_waiting(path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    if (error != nullptr) *error = std::strerror(errno);
    return -1;
  }
  struct stat st {};
  struct statfs fs {};
  if (pipe != nullptr) *pipe = false;
  // A FIFO made in a directory reports that directory's file system, so only unnamed pipes match.
  if (pipe != nullptr && fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode) && fstatfs(fd, &fs) == 0 &&
      fs.f_type == PIPEFS_MAGIC) {
    *pipe = true;
    return fd;
  }
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const bool directory = S_ISDIR(st.st_mode);
    ::close(fd);
    if (error != nullptr) *error = directory ? std::strerror(EISDIR) : "not a regular file";
    return -1;
  }
  return fd;
}

}  // namespace pagetwin
