// Batch mode: every file named is split as the full-screen run splits it, with no
// screen, and told about in a few plain lines.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "run/options.h"

namespace pagetwin {

// The exit statuses of batch mode; with several files the highest is the program's.
enum class BatchStatus {
  written = 0,            // page files written for every file
  too_few_formfeeds = 1,  // the sample has too few formfeeds: nothing written for the file
  usage = 2,              // the command line is wrong
  internal_fault = 3,     // a fault the run could not handle
  cannot_read_input = 4,  // an input could not be opened or read
  page_files_failed = 5,  // page files could not be created or were left incomplete
};

// Called with each file's name as its work begins, for tests that make the work
// fail there as a fault would (by throwing).
using BatchPrepare = std::function<void(const std::string& file)>;

// Splits every operand of `options`, each on its own. What was done goes to `out`
// (nothing with --quiet), what went wrong to `err` as "pagetwin: FILE: reason".
// Returns the highest status of all the files.
int run_batch(const Options& options, std::FILE* out, std::FILE* err, const BatchPrepare& prepare = nullptr);

}  // namespace pagetwin
