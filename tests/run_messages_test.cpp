// Messages that must send the user the right way: a folder that takes no page
// files names the option that puts them elsewhere, and standard input left on the
// terminal says that a file or a pipe is wanted.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "run/decisions.h"
#include "run/split_failures.h"
#include "screen/screen_context.h"
#include "scripted_machine.h"
#include "test_support.h"

namespace pagetwin {
namespace {

TEST(RunMessages, AFolderThatTakesNoPageFilesNamesTheOutputDirectory) {
  struct Case {
    int error;
    bool remedy;
  };
  const Case cases[] = {{EACCES, true}, {EROFS, true}, {EPERM, true}, {ENOSPC, false}, {ENAMETOOLONG, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::strerror(c.error));
    const SplitOutcome outcome =
        failed_split(SplitFailure::cannot_open_page_file, "docs/REPORT.1ST", std::strerror(c.error));
    const FailureLine line = failure_line(outcome, "docs/report.txt");
    EXPECT_EQ(line.subject, "docs/REPORT.1ST");
    EXPECT_EQ(line.clause.find("--output-dir=DIR") != std::string::npos, c.remedy) << line.clause;

    testing_support::AnsweringMachine machine;
    ScreenContext s(machine);
    s.kit.wn_init();
    show_split_failure(s, outcome);
    ASSERT_EQ(machine.prompts.size(), 1u);
    bool shown = false;
    for (const std::string& row : machine.prompts[0])
      shown |= row.find("-o DIR (--output-dir) puts them in another folder.") != std::string::npos;
    EXPECT_EQ(shown, c.remedy);
  }
  // Another failure with the same reason is not about a folder.
  const SplitOutcome unreadable = failed_split(SplitFailure::cannot_reopen, "report.txt", std::strerror(EACCES));
  EXPECT_EQ(failure_line(unreadable, "report.txt").clause.find("--output-dir"), std::string::npos);
}

TEST(RunMessages, StandardInputOnTheTerminalAsksForAFileOrAPipe) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) GTEST_SKIP() << "no pseudo-terminal here";
  const std::string terminal = ptsname(master);
  for (const char* typed : {"-", "/dev/stdin"}) {
    SCOPED_TRACE(typed);
    LineReader input;
    RunDecisions run;
    std::string reason;
    EXPECT_FALSE(open_input(input, typed, terminal, PageFileOptions{}, run, &reason));
    EXPECT_EQ(reason, "standard input is a terminal, not a file or pipe");
  }
  // A terminal named as a file is opened as any other name is (and refused there).
  LineReader input;
  RunDecisions run;
  std::string reason;
  EXPECT_FALSE(open_input(input, terminal, "/dev/null", PageFileOptions{}, run, &reason));
  EXPECT_NE(reason, "standard input is a terminal, not a file or pipe");
  close(master);
}

}  // namespace
}  // namespace pagetwin
