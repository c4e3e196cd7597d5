#include "run/standard_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace pagetwin {

bool flush_standard_output() {
  errno = 0;
  const bool flushed = std::fflush(stdout) == 0;
  const int error = errno;
  // An error of an earlier write stays noted in the stream even when this flush has nothing left to do.
  if (flushed && !std::ferror(stdout)) return true;
  std::fprintf(stderr, "pagetwin: cannot write to standard output: %s\n",
               error != 0 ? std::strerror(error) : "a write failed");
  return false;
}

}  // namespace pagetwin
