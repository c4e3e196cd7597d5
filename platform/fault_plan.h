// The faults a test arms where the program acquires memory. Each countdown lets that
// many more acquisitions at its point succeed, after which every one fails, as when
// memory runs out (-1: never). The program itself has no plan, and nothing fails on
// purpose.
#pragma once

namespace pagetwin {

struct FaultPlan {
  int sample_lines = -1;   // a copy of a line for the sample
  int window_opens = -1;   // a window's record and the cells it covers
  int help_prepares = -1;  // the help's topic table and screen buffers
};

// Counts one acquisition at the point `countdown` of `plan`: true when it is to fail.
inline bool fault_due(FaultPlan* plan, int FaultPlan::*countdown) {
  if (plan == nullptr) return false;
  int& successes_left = plan->*countdown;
  if (successes_left == 0) return true;
  if (successes_left > 0) --successes_left;
  return false;
}

}  // namespace pagetwin
