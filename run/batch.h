// Batch mode: every file named is split as the full-screen run splits it, with no
// screen, and told about in a few plain lines.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "platform/signal_trap.h"
#include "run/exit_status.h"
#include "run/options.h"

namespace pagetwin {

// Called with each file's name as its work begins, for tests that make the work
// fail there as a fault would (by throwing).
using BatchPrepare = std::function<void(const std::string& file)>;

// Splits every operand of `options`, each on its own. What was done goes to `out`
// (nothing with --quiet), what went wrong to `err` as "pagetwin: FILE: reason".
// Returns the highest status of all the files.
// With `signals`, an exit signal ends the split at the next page start (or inside
// a long formfeed page): the message names the file, and the status is 128 + n.
int run_batch(const Options& options, std::FILE* out, std::FILE* err, const BatchPrepare& prepare = nullptr,
              SignalTrap* signals = nullptr);

}  // namespace pagetwin
