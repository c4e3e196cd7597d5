// Which file a name or a descriptor stands for, and whether it changed: what the
// splitter needs to tell two spellings of one file apart, and an input that changed
// while it was read.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace pagetwin {

// Identity of an open file on this system, so that two spellings of one file compare equal.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool known = false;
  bool operator==(const FileIdentity& other) const {
    return known && other.known && device == other.device && inode == other.inode;
  }
};

FileIdentity identity_of_path(const std::string& path);
// The identity of an open descriptor; not known() for a closed one.
FileIdentity identity_of_descriptor(int fd);
// The identity of what the name itself stands for, a symbolic link not followed.
FileIdentity identity_of_name(const std::string& path);

// What stands at a name when it is not a regular file, as a message says it: "a
// symbolic link", "a directory", "a FIFO", "a socket", "a device"; null for a
// regular file.
const char* special_file_kind(mode_t mode);

// A file's size and modification time, to tell whether it changed while it was read.
struct FileStamp {
  off_t size = 0;
  int64_t mtime_sec = 0;
  long mtime_nsec = 0;
  bool known = false;
  bool operator==(const FileStamp&) const = default;
};

}  // namespace pagetwin
