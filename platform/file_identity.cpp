/*
 * Turns stat results into device and inode pairs, or a mode into words; a failed call yields an
 * unknown identity, which equals nothing, itself included.
 */
#include "platform/file_identity.h"

#include <sys/stat.h>

namespace pagetwin {

FileIdentity identity_of_descriptor(int fd) {
  struct stat st {};
  if (fd < 0 || fstat(fd, &st) != 0) return {};
  return FileIdentity{st.st_dev, st.st_ino, true};
}

FileIdentity identity_of_name(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return {};
  return FileIdentity{st.st_dev, st.st_ino, true};
}

const char* special_file_kind(mode_t mode) {
  if (S_ISREG(mode)) return nullptr;
  // Seen only in a mode from a call such as lstat, since stat reports the link's target.
  if (S_ISLNK(mode)) return "a symbolic link";
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  return "not a regular file";
}

FileIdentity identity_of_path(const std::string& path) {
  struct stat st {};
  // A dangling link fails here and comes back unknown, while identity_of_name still identifies the
  // link.
  if (stat(path.c_str(), &st) != 0) return {};
  return FileIdentity{st.st_dev, st.st_ino, true};
}

}  // namespace pagetwin
