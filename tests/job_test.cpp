// The job that both modes run on one input: which steps it asks of its observer, in
// what order, and how far it gets, from the input and the page files it meets.
#include "run/job.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "run/control_z_look.h"
#include "test_support.h"

namespace pagetwin {
namespace {

using testing_support::in_directory;
using testing_support::read_file;
using testing_support::ScratchDir;
using testing_support::write_file;

std::string lines(int n, const std::string& line = "a line of text") {
  std::string text;
  for (int i = 0; i < n; ++i) text += line + "\n";
  return text;
}

// Four 66-line blocks, each ending in two blank lines.
std::string blank_line_pages() {
  std::string text;
  // lines(64) already ends its last line, so the two extra newlines are two empty lines: 64 + 2 =
  // 66 lines a block, 264 in all.
  for (int block = 0; block < 4; ++block) text += lines(64) + "\n\n";
  return text;
}

// Keeps the steps the job asked for. Its split is the real one unless a case asks
// for another end.
class StepRecorder : public JobObserver {
 public:
  // Returning false ends the job as not_ready, with "ready" as the only step recorded.
  bool ready(const RunDecisions&) override {
    steps.push_back("ready");
    return go_ahead;
  }
  // The step is noted before the real work runs, so "sample" is on the list even when the input
  // turns out to hold no text.
  int load_sample(LineReader& input, Sample& sample) override {
    steps.push_back("sample");
    return JobObserver::load_sample(input, sample);
  }
  FormfeedVerdict count_formfeeds(const Sample& sample) override {
    steps.push_back("formfeeds");
    return JobObserver::count_formfeeds(sample);
  }
  bool check_blank_lines(const Sample& sample) override {
    steps.push_back("blank lines");
    return JobObserver::check_blank_lines(sample);
  }
  void verdict(const RunDecisions&, const LineReader&) override { steps.push_back("verdict"); }
  SplitOutcome split(const SplitRequest& request) override {
    steps.push_back("split");
    // A result set by the case replaces the split entirely: no page is written, and every other
    // field of the outcome keeps its default.
    if (result) {
      SplitOutcome outcome;
      outcome.result = *result;
      return outcome;
    }
    // The real split reports to a plain observer of its own, which lives until split_pages
    // returns.
    WorkObserver unwatched;
    return split_pages(unwatched, request);
  }

  bool go_ahead = true;
  std::optional<SplitResult> result;
  std::vector<std::string> steps;
};

TEST(Job, AsksForItsStepsAndEndsWhereTheInputLeadsIt) {
  struct Case {
    const char* what;
    std::string typed;
    std::string bytes;  // of the input, written to `typed` unless it is missing
    // Empty leaves the layout to the job, which then counts formfeeds and may check blank lines. A
    // chosen layout skips both steps.
    std::optional<Layout> chosen;
    std::vector<std::string> steps;
    JobEnd end;
    // Not the same as the "verdict" step: when the verdict's layout meets a torn page file, this
    // is true although the observer's verdict was never called.
    bool verdict_taken;
    // What run.layout holds afterwards. A chosen layout gets there only once the job is past its
    // early ends, so a chosen layout that is refused still expects none.
    Layout layout;
    bool go_ahead = true;
    std::optional<SplitResult> split_result{};
  };
  // Formfeeds that settle the layout make the blank line check unnecessary, so it must not appear
  // here.
  const std::vector<std::string> decided_by_formfeeds{"ready", "sample", "formfeeds", "verdict", "split"};
  const std::vector<std::string> decided_by_blank_lines{"ready",       "sample",  "formfeeds",
                                                        "blank lines", "verdict", "split"};
  // One formfeed in 300 lines. Left to the job, this ends as no_layout without a blank line check;
  // with numbered pages chosen, the same bytes are split.
  const std::string few = lines(20) + "\f" + lines(280);
  // Refusals that need no verdict come before "ready", so their step lists are empty. The input
  // with NULs passes its length of 10, since a plain literal would end at the first NUL.
  const Case cases[] = {
      {"no such input", "missing.txt", "", {}, {}, JobEnd::cannot_open, false, Layout::none},
      {"the input is its own page file", "SELF.1ST", "text\n", {}, {}, JobEnd::refused, false, Layout::none},
      {"a chosen layout meets a page file cut short",
       "torn.txt",
       "text\n",
       Layout::fixed,
       {},
       JobEnd::refused,
       false,
       Layout::none},
      {"the observer ends it", "report.txt", "text\n", {}, {"ready"}, JobEnd::not_ready, false, Layout::none, false},
      {"no text", "empty.txt", "", {}, {"ready", "sample"}, JobEnd::no_text, false, Layout::none},
      {"only formfeeds", "blank.txt", "\f\f\f", {}, {"ready", "sample"}, JobEnd::no_text, false, Layout::none},
      {"blanks, carriage returns and NULs",
       "blank.txt",
       std::string(" \t\r\n\0\0\r\n\f\n", 10),
       {},
       {"ready", "sample"},
       JobEnd::no_text,
       false,
       Layout::none},
      {"blank lines past the sample, then none with text",
       "blank.txt",
       std::string(5000, '\n'),
       Layout::numbered,
       {"ready", "sample"},
       JobEnd::no_text,
       false,
       Layout::none},
      {"blank lines past the sample, then text",
       "late.txt",
       std::string(5000, '\n') + "text\n",
       Layout::numbered,
       {"ready", "sample", "verdict", "split"},
       JobEnd::pages_written,
       true,
       Layout::numbered},
      {"too few formfeeds",
       "few.txt",
       few,
       {},
       {"ready", "sample", "formfeeds", "verdict"},
       JobEnd::no_layout,
       true,
       Layout::none},
      {"formfeed pages",
       "manual.txt",
       "a\n\fb\nc\n",
       {},
       decided_by_formfeeds,
       JobEnd::pages_written,
       true,
       Layout::formfeeds},
      {"66-line pages",
       "letters.txt",
       blank_line_pages(),
       {},
       decided_by_blank_lines,
       JobEnd::pages_written,
       true,
       Layout::fixed},
      {"numbered pages",
       "report.txt",
       lines(100),
       {},
       decided_by_blank_lines,
       JobEnd::pages_written,
       true,
       Layout::numbered},
      {"a chosen layout asks for no verdict",
       "few.txt",
       few,
       Layout::numbered,
       {"ready", "sample", "verdict", "split"},
       JobEnd::pages_written,
       true,
       Layout::numbered},
      {"the verdict's layout meets a page file cut short",
       "torn.txt",
       lines(100),
       {},
       {"ready", "sample", "formfeeds", "blank lines"},
       JobEnd::refused,
       true,
       Layout::numbered},
      {"Esc in the split",
       "report.txt",
       lines(100),
       {},
       decided_by_blank_lines,
       JobEnd::escaped,
       true,
       Layout::numbered,
       true,
       SplitResult::escaped},
      {"a failed split",
       "report.txt",
       lines(100),
       {},
       decided_by_blank_lines,
       JobEnd::split_failed,
       true,
       Layout::numbered,
       true,
       SplitResult::failed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    // The one name left unwritten is what makes the job end with cannot_open.
    if (c.typed != "missing.txt") write_file(dir.file(c.typed), c.bytes);
    // Present in every case, but only inputs typed as torn.txt have this as a page file. The text
    // stops in mid-line, without a newline.
    write_file(dir.file("TORN.1ST"), "            a line of an earlier ru");
    StepRecorder observer;
    observer.go_ahead = c.go_ahead;
    observer.result = c.split_result;
    JobSettings settings{c.typed};
    settings.page_files.layout = c.chosen;
    RunDecisions run;
    Sample sample;
    JobOutcome outcome;
    // The typed names are relative, so the job has to run inside the scratch directory to find its
    // input and put the page files there.
    in_directory(dir.path(), [&] { outcome = run_job(settings, run, sample, observer); });
    // Compares the whole list, so an extra, missing or reordered step fails the case.
    EXPECT_EQ(observer.steps, c.steps);
    EXPECT_EQ(outcome.end, c.end);
    EXPECT_EQ(outcome.verdict_taken, c.verdict_taken);
    EXPECT_EQ(run.layout, c.layout);
    EXPECT_EQ(outcome.reason.empty(), c.end != JobEnd::cannot_open) << outcome.reason;
    // A refusal is recorded in run.split even though the split step was never asked for. The case
    // whose split is made to fail leaves it at none.
    EXPECT_EQ(run.split.failure != SplitFailure::none, c.end == JobEnd::refused);
    // The line class is decided from every sample that gave text.
    EXPECT_EQ(run.line_length_class, c.verdict_taken ? 1 : 0);
    EXPECT_EQ(run.no_text, c.end == JobEnd::no_text);
    if (c.end == JobEnd::no_text) {
      // Inputs typed as blank.txt must leave neither page file behind, even where a layout was
      // chosen.
      EXPECT_FALSE(std::filesystem::exists(dir.file("BLANK.1ST")));
      EXPECT_FALSE(std::filesystem::exists(dir.file("BLANK.2ND")));
    }
    if (c.end == JobEnd::pages_written && !c.split_result) {
      // odd_name is relative to the directory the job ran in, which is no longer the current one,
      // so it is joined to the scratch path.
      EXPECT_FALSE(read_file(dir.file(run.split.odd_name)).empty());
      const PrintRequest print = job_print_request(run, settings.page_files);
      EXPECT_EQ(print.odd_file, run.split.odd_name);
      // Only formfeed pages print with formfeed breaks; fixed and numbered pages both break by
      // lines.
      EXPECT_EQ(print.page_breaks, c.layout == Layout::formfeeds ? PageBreaks::formfeeds : PageBreaks::lines);
    }
  }
}

// The split's reader tells where a Ctrl-Z cut the input, in both modes alike.
TEST(Job, TheSplitsReaderGivesTheCtrlZCut) {
  ScratchDir dir;
  // The space after \x1A ends the hex escape; digits directly behind it would be read as part of
  // it.
  write_file(dir.file("cut.txt"), lines(99) + "line\x1A 100\nline 101\n");
  StepRecorder observer;
  RunDecisions run;
  Sample sample;
  JobOutcome outcome;
  in_directory(dir.path(), [&] { outcome = run_job(JobSettings{"cut.txt"}, run, sample, observer); });
  ASSERT_EQ(outcome.end, JobEnd::pages_written);
  // Stops the test here if there is no cut, since the next lines dereference it.
  ASSERT_TRUE(run.control_z_cut.has_value());
  EXPECT_EQ(run.control_z_cut->line, 100);
  EXPECT_EQ(run.control_z_cut->bytes_left_out, 14);
}

// The look that runs while the verdict waits finds the same cut; stopped before it
// has read the file, it finds none and ends at once.
TEST(ControlZLook, FindsTheCutOrEndsWhenStopped) {
  ScratchDir dir;
  write_file(dir.file("cut.txt"), lines(99) + "line\x1A 100\nline 101\n");
  // Takes the full path, as nothing here changes the current directory.
  ControlZLook look(dir.file("cut.txt"));
  const std::optional<ControlZCut> cut = look.cut();
  ASSERT_TRUE(cut.has_value());
  EXPECT_EQ(cut->line, 100);
  std::stop_source stopped;
  // The stop is requested before the search starts, so an empty result shows that the token was
  // heeded: the same file gave a cut above.
  stopped.request_stop();
  EXPECT_FALSE(find_control_z_cut(dir.file("cut.txt"), stopped.get_token()).has_value());
  // A file that cannot be opened also gives no cut, so an empty result alone does not tell it from
  // a file without a Ctrl-Z.
  EXPECT_FALSE(ControlZLook(dir.file("missing.txt")).cut().has_value());
}

}  // namespace
}  // namespace pagetwin
