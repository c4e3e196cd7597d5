// Opening files on this system so that no special file can hold the program: the
// open itself never waits, and a reader takes only a regular file.
#pragma once

#include <sys/types.h>

#include <string>

namespace pagetwin {

// open(2) without waiting: a FIFO with nothing at its other end would otherwise hold
// the open for good, the screen frozen and no key heard. What follows the open waits
// again as usual.
int open_without_waiting(const std::string& path, int flags, mode_t mode = 0);

// Opens `path` for reading when it is a regular file, and gives its descriptor.
// Anything else (a directory, a FIFO, a device such as /dev/zero that never ends) is
// refused: -1, with `error`, when not null, saying why. With `pipe` not null, a pipe
// that a shell names (/dev/stdin, <(...)) is taken too, and `*pipe` says which it
// was; a FIFO made in a directory stays refused, since nothing may ever write it.
int open_regular_file(const std::string& path, std::string* error, bool* pipe = nullptr);

}  // namespace pagetwin
