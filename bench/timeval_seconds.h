// A getrusage() or wait4() time in seconds, for the benchmarks' figures.
#pragma once

#include <sys/time.h>

inline double timeval_seconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}
