// Batch mode: the page files it writes against those of the full-screen run on the
// same inputs, the lines it prints, its exit statuses, and the options for the page
// files in both modes.
#include "run/batch.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <new>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "print/fake_print_service.h"
#include "run/options.h"
#include "run/run.h"
#include "split_test_support.h"
#include "test_support.h"

namespace pagetwin {
namespace {

using namespace testing_support;
namespace fs = std::filesystem;

const fs::path fixtures = fs::path(PAGETWIN_SOURCE_DIR) / "tests" / "fixtures" / "e2e";

// A whole numbered page of an earlier run, as it stands on disk: `text`, then empty
// lines and its footer up to 66 lines.
std::string old_page(const std::string& text, int number) {
  return text + "\n" + std::string(57, '\n') + "\n\nPage " + std::to_string(number) + "\n\n\n\n\n\n";
}

// 300 short lines with one formfeed: too few for pages of 66 lines.
std::string few_formfeeds() {
  std::string text;
  for (int i = 1; i <= 300; ++i) text += (i == 20 ? "\f" : "") + std::string("line ") + std::to_string(i) + "\n";
  return text;
}

// Every file below `dir` by its path from there, with its bytes.
std::map<std::string, std::string> tree_of(const fs::path& dir) {
  std::map<std::string, std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(dir))
    if (entry.is_regular_file()) tree[fs::relative(entry.path(), dir).string()] = read_file(entry.path().string());
  return tree;
}

// What a batch run printed, and its status.
struct BatchRun {
  int status = -1;
  std::string out, err;
};

// A stream into a string, read when it is closed.
class CapturedStream {
 public:
  CapturedStream() : stream_(open_memstream(&buffer_, &size_)) {}
  ~CapturedStream() {
    if (stream_ != nullptr) std::fclose(stream_);
    std::free(buffer_);
  }
  std::FILE* stream() { return stream_; }
  std::string take() {
    std::fclose(stream_);
    stream_ = nullptr;
    return std::string(buffer_, size_);
  }

 private:
  char* buffer_ = nullptr;
  size_t size_ = 0;
  std::FILE* stream_;
};

// Runs `pagetwin --batch ARGS` from `dir` as main does, up to the terminal.
BatchRun run_batch_in(const fs::path& dir, const std::vector<std::string>& args, const BatchPrepare& prepare = nullptr,
                      const std::string& stdin_path = "/dev/stdin") {
  std::vector<std::string> command{"--batch"};
  command.insert(command.end(), args.begin(), args.end());
  Options options;
  std::string error;
  if (!parse_options(command, &options, &error))
    return BatchRun{exit_code(ExitStatus::usage), "", "pagetwin: " + error + "\n"};
  CapturedStream out, err;
  BatchRun run;
  options.stdin_path = stdin_path;
  in_directory(dir, [&] { run.status = run_batch(options, out.stream(), err.stream(), prepare); });
  run.out = out.take();
  run.err = err.take();
  return run;
}

// The full-screen run as a user who answers every prompt at once; the status, and
// every screen it waited under.
struct ScreenRun {
  int status = -1;
  std::vector<std::vector<std::string>> prompts;
};
ScreenRun run_screen_in(const fs::path& dir, const std::vector<std::string>& args,
                        const PageFileOptions& page_files = {}) {
  AnsweringMachine machine;
  ScreenRun run;
  in_directory(dir, [&] { run.status = run_program(machine, args, ProgramConfig{"", page_files}); });
  run.prompts = machine.prompts;
  return run;
}

bool prompts_show(const ScreenRun& run, const std::string& text) {
  for (const auto& rows : run.prompts)
    for (const std::string& row : rows)
      if (row.find(text) != std::string::npos) return true;
  return false;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    const size_t lf = text.find('\n', at);
    lines.push_back(text.substr(at, lf - at));
    at = lf == std::string::npos ? text.size() : lf + 1;
  }
  return lines;
}

// ---- The same page files -------------------------------------------------------

// One input per layout and the too-few-formfeeds case, with and without the options
// for the page files: batch mode leaves exactly the files that the full-screen run
// leaves, and says in its lines what the analysis found.
TEST(Batch, WritesWhatTheFullScreenRunWrites) {
  struct Case {
    const char* what;
    std::string fixture;  // a file of tests/fixtures/e2e, or empty for the few-formfeeds text
    std::string typed;
    std::vector<std::string> options;
    ExitStatus status;
    std::string first_line;  // after "TYPED: "
    std::string lines_per_page;
  };
  const std::string numbered =
      "The file has neither formfeeds nor blanks between pages: Pagetwin set 58 lines to each page.";
  const std::vector<Case> cases = {
      {"formfeed pages",
       "manual.txt",
       "Manual.txt",
       {},
       ExitStatus::written,
       "The file has formfeeds in it: its pages were decided when it was created.",
       "  Lines per page: as the file's own formfeeds decide."},
      {"66-line pages",
       "docs/letters.txt",
       "docs/letters.txt",
       {},
       ExitStatus::written,
       "The file has no formfeeds, but blank lines at 66-line intervals: its pages have the standard length.",
       "  Lines per page: 66."},
      {"numbered pages",
       "report.txt",
       "report.txt",
       {},
       ExitStatus::written,
       numbered,
       "  Lines per page: 58, then the page number, 66 in all."},
      {"too few formfeeds",
       "",
       "few.txt",
       {},
       ExitStatus::nothing_written,
       "The file has formfeeds in it, but too few in the sample: its pages are longer than 66 lines.",
       "  No page files were written: run Pagetwin again with --layout=numbered, where each formfeed ends its page."},
      {"into another directory",
       "docs/letters.txt",
       "docs/letters.txt",
       {"--output-dir=out"},
       ExitStatus::written,
       "The file has no formfeeds, but blank lines at 66-line intervals: its pages have the standard length.",
       "  Lines per page: 66."},
      {"replacing old page files",
       "report.txt",
       "report.txt",
       {"--replace"},
       ExitStatus::written,
       numbered,
       "  Lines per page: 58, then the page number, 66 in all."},
      {"appending to old page files",
       "report.txt",
       "report.txt",
       {},
       ExitStatus::written,
       numbered,
       "  Lines per page: 58, then the page number, 66 in all."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir screen_dir, batch_dir;
    Options options;
    std::string error;
    ASSERT_TRUE(parse_options(c.options, &options, &error)) << error;
    const std::string input = c.fixture.empty() ? few_formfeeds() : read_file((fixtures / c.fixture).string());
    for (const ScratchDir* dir : {&screen_dir, &batch_dir}) {
      fs::create_directories(dir->path() / "docs");
      fs::create_directories(dir->path() / "out");
      write_file(dir->file(c.typed), input);
      write_file(dir->file("REPORT.1ST"), on_disk(old_page("old odd page", 1)));
      write_file(dir->file("REPORT.2ND"), on_disk(old_page("old even page", 2)));
    }

    const ScreenRun screen = run_screen_in(screen_dir.path(), {c.typed}, options.page_files);
    EXPECT_EQ(screen.status, exit_code(ExitStatus::screen_run_ended));
    EXPECT_EQ(screen.prompts.size(), 2u) << "the verdict and the advice";
    const BatchRun batch = run_batch_in(batch_dir.path(), [&] {
      std::vector<std::string> args = c.options;
      args.push_back(c.typed);
      return args;
    }());
    EXPECT_EQ(batch.status, exit_code(c.status)) << batch.err;

    const auto batch_tree = tree_of(batch_dir.path());
    EXPECT_EQ(batch_tree, tree_of(screen_dir.path()));
    EXPECT_EQ(batch_tree.at(c.typed), input) << "the input is kept";
    const std::vector<std::string> lines = lines_of(batch.out);
    ASSERT_GE(lines.size(), 3u) << batch.out;
    EXPECT_EQ(lines[0], c.typed + ": " + c.first_line);
    EXPECT_EQ(lines[1], c.lines_per_page);
    EXPECT_EQ(batch.err.empty(), c.status == ExitStatus::written) << batch.err;
  }
}

// A layout chosen with --layout replaces the verdict on every kind of input: the page
// files are what the splitter writes in that layout, behind the gutter the sample
// set, the same in both modes, and the first line and the window say it was chosen.
TEST(Batch, AChosenLayoutSplitsEveryKindOfInput) {
  struct Input {
    const char* what;
    std::string text;
  };
  const Input inputs[] = {
      {"formfeed pages", read_file((fixtures / "manual.txt").string())},
      {"66-line pages", read_file((fixtures / "docs" / "letters.txt").string())},
      {"no structure", read_file((fixtures / "report.txt").string())},
      {"too few formfeeds", few_formfeeds()},
  };
  struct Chosen {
    const char* option;
    Layout layout;
    std::string first_line;
    std::string window_row;
  };
  const Chosen chosen[] = {
      {"--layout=fixed", Layout::fixed, "The layout was chosen with --layout=fixed: every 66 lines make a page.",
       "  You chose 66-line pages with --layout=fixed: every"},
      {"--layout=numbered", Layout::numbered,
       "The layout was chosen with --layout=numbered: Pagetwin set 58 lines to each page.",
       "  You chose numbered pages with --layout=numbered:"},
      {"--layout=formfeeds", Layout::formfeeds,
       "The layout was chosen with --layout=formfeeds: the file's own formfeeds end its pages.",
       "  You chose formfeed pages with --layout=formfeeds:"},
  };
  for (const Input& in : inputs)
    for (const Chosen& c : chosen) {
      SCOPED_TRACE(std::string(in.what) + ", " + c.option);
      ScratchDir screen_dir, batch_dir;
      write_file(screen_dir.file("input.txt"), in.text);
      write_file(batch_dir.file("input.txt"), in.text);
      const BatchRun batch = run_batch_in(batch_dir.path(), {c.option, "input.txt"});
      EXPECT_EQ(batch.status, exit_code(ExitStatus::written)) << batch.err;
      const std::vector<std::string> lines = lines_of(batch.out);
      ASSERT_GE(lines.size(), 3u) << batch.out;
      EXPECT_EQ(lines[0], "input.txt: " + c.first_line);

      Options options;
      std::string error;
      ASSERT_TRUE(parse_options({c.option, "input.txt"}, &options, &error)) << error;
      const ScreenRun screen = run_screen_in(screen_dir.path(), {"input.txt"}, options.page_files);
      EXPECT_TRUE(prompts_show(screen, c.window_row));
      EXPECT_FALSE(prompts_show(screen, "appears to"));  // no verdict of the sample's
      EXPECT_EQ(tree_of(batch_dir.path()), tree_of(screen_dir.path()));

      // The splitter itself in that layout, behind the gutter the batch line names.
      const size_t gutter_at = lines[2].find("behind a gutter of ");
      const int gutter = gutter_at == std::string::npos ? 0 : std::stoi(lines[2].substr(gutter_at + 19));
      SplitRun split(static_cast<int>(c.layout), std::string(static_cast<size_t>(gutter), ' '));
      ASSERT_EQ(split.split(in.text, "input.txt"), SplitResult::done);
      EXPECT_EQ(read_file(batch_dir.file("INPUT.1ST")), read_file(split.dir.file("INPUT.1ST")));
      EXPECT_EQ(read_file(batch_dir.file("INPUT.2ND")), read_file(split.dir.file("INPUT.2ND")));
    }
}

// Standard input and the pipes a shell names are split as the same text in a file
// is, in both modes, with a sample larger than a pipe holds: the page files are named
// after --name (STDIN by default) in the current or the output directory.
TEST(Batch, StandardInputAndPipesAreSplitAsTheFileIs) {
  std::string text;
  for (int i = 1; i <= 1000; ++i) {
    for (int k = 0; k < 100; ++k) text += "\xE2\x82\xAC";  // 300 bytes: the sample takes 79 KiB
    text += " " + std::to_string(i) + "\n";
  }
  ScratchDir model;
  write_file(model.file("text.txt"), text);
  ASSERT_EQ(run_batch_in(model.path(), {"--quiet", "text.txt"}).status, exit_code(ExitStatus::written));
  struct Case {
    std::vector<std::string> args;  // "PIPE" stands for the pipe's own name
    bool on_standard_input;
    std::string pages;
  };
  const Case cases[] = {
      {{"-"}, true, "STDIN"},
      {{"--name=report", "-"}, true, "REPORT"},
      {{"/dev/stdin", "--name", "notes"}, true, "NOTES"},
      {{"PIPE"}, false, "STDIN"},
      {{"PIPE", "--output-dir=out"}, false, "out/STDIN"},
  };
  for (const Case& c : cases) {
    for (const bool batch : {true, false}) {
      SCOPED_TRACE(c.args[0] + " " + c.pages + (batch ? ", batch" : ", full screen"));
      ScratchDir dir;
      fs::create_directories(dir.path() / "out");
      PipeFeed feed(text, 1000);
      std::vector<std::string> args = c.args;
      for (std::string& arg : args)
        if (arg == "PIPE") arg = feed.path();
      const std::string stdin_path = c.on_standard_input ? feed.path() : "/dev/null";
      if (batch) {
        const BatchRun run = run_batch_in(dir.path(), args, nullptr, stdin_path);
        EXPECT_EQ(run.status, exit_code(ExitStatus::written)) << run.err;
        EXPECT_EQ(run.err, "");
      } else {
        Options options;
        std::string error;
        ASSERT_TRUE(parse_options(args, &options, &error)) << error;
        ProgramConfig config{"", options.page_files};
        config.stdin_path = stdin_path;
        AnsweringMachine machine;
        int status = -1;
        in_directory(dir.path(), [&] { status = run_program(machine, options.operands, config); });
        EXPECT_EQ(status, exit_code(ExitStatus::screen_run_ended));
        EXPECT_EQ(machine.prompts.size(), 2u) << "the verdict and the advice";
      }
      EXPECT_EQ(read_file(dir.file(c.pages + ".1ST")), read_file(model.file("TEXT.1ST")));
      EXPECT_EQ(read_file(dir.file(c.pages + ".2ND")), read_file(model.file("TEXT.2ND")));
      EXPECT_EQ(tree_of(dir.path()).size(), 2u) << "nothing but the page files";
    }
  }
}

// What would keep the page files from being written is told before the first
// question, the verdict, in the full-screen run (the checks that need the layout
// just before it), and in batch mode as the file's error; nothing is written.
TEST(Batch, EveryCheckComesBeforeTheFirstQuestion) {
  struct Case {
    const char* what;
    std::function<void(const ScratchDir&)> make;
    std::vector<std::string> options;
    std::string title;   // the message's first line
    std::string detail;  // the name or the reason it gives
    std::string error;   // batch's line
  };
  int held = -1;
  const Case cases[] = {
      {"a missing output directory",
       [](const ScratchDir&) {},
       {"--output-dir=nowhere"},
       "A page file couldn't be opened or created:",
       "No such file or directory",
       "nowhere: the directory for the page files cannot be used: No such file or directory"},
      {"a page file's name that is a directory",
       [](const ScratchDir& d) { fs::create_directory(d.file("REPORT.2ND")); },
       {},
       "A page file's name is not a plain file:",
       "It is a directory.",
       "REPORT.2ND: the page file's name is not a plain file: it is a directory; nothing was written for report.txt"},
      {"a page file that another run holds",
       [&](const ScratchDir& d) {
         write_file(d.file("REPORT.1ST"), "");
         held = open(d.file("REPORT.1ST").c_str(), O_RDONLY | O_CLOEXEC);
         ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
       },
       {},
       "A page file is in use:",
       "REPORT.1ST",
       "REPORT.1ST: the page file is being written by another run; nothing was written for report.txt"},
      {"a page file cut short",
       [](const ScratchDir& d) { write_file(d.file("REPORT.1ST"), on_disk("half a line")); },
       {},
       "A page file was cut short, or ends inside a page:",
       "REPORT.1ST",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const bool batch : {false, true}) {
      ScratchDir dir;
      write_file(dir.file("report.txt"), read_file((fixtures / "report.txt").string()));
      c.make(dir);
      const auto before = tree_of(dir.path());
      std::vector<std::string> args = c.options;
      args.push_back("report.txt");
      if (batch) {
        const BatchRun run = run_batch_in(dir.path(), args);
        EXPECT_EQ(run.status, exit_code(ExitStatus::page_files_failed));
        if (!c.error.empty()) {
          EXPECT_EQ(run.err, "pagetwin: " + c.error + "\n");
        }
      } else {
        Options options;
        std::string error;
        ASSERT_TRUE(parse_options(args, &options, &error)) << error;
        const ScreenRun run = run_screen_in(dir.path(), options.operands, options.page_files);
        ASSERT_EQ(run.prompts.size(), 1u) << "the message alone, no verdict and no advice";
        const auto& rows = run.prompts[0];
        const auto shows = [&](const std::string& text) {
          return std::any_of(rows.begin(), rows.end(),
                             [&](const std::string& row) { return row.find(text) != std::string::npos; });
        };
        EXPECT_TRUE(shows(c.title));
        EXPECT_TRUE(shows(c.detail));
      }
      EXPECT_EQ(tree_of(dir.path()), before) << "something was written";
      if (held >= 0) close(std::exchange(held, -1));
    }
  }
}

// With --print, a printer the server does not know, or no server at all, is told
// before the first question too, and nothing is written.
TEST(Batch, AMissingPrinterIsToldBeforeTheFirstQuestion) {
  struct Case {
    std::string destination;
    std::string no_server;  // what the fake server says when none answers
    std::string title;
  };
  const Case cases[] = {
      {"nowhere", "", "The print server knows no printer of this name:"},
      {"office", "Nothing answers at /run/no-such-server.sock.", "No printer: no print server answers"},
      {"", "Nothing answers at /run/no-such-server.sock.", "No printer: no print server answers"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.destination + " " + c.no_server);
    ScratchDir dir;
    write_file(dir.file("report.txt"), read_file((fixtures / "report.txt").string()));
    const auto before = tree_of(dir.path());
    testing_support::FakePrintService service;
    service.add("office");
    service.no_server = c.no_server;
    ProgramConfig config;
    config.print.print = true;
    config.print.destination = c.destination;
    config.print_service = &service;
    AnsweringMachine machine;
    int status = -1;
    in_directory(dir.path(), [&] { status = run_program(machine, {"report.txt"}, config); });
    EXPECT_EQ(status, exit_code(ExitStatus::screen_run_ended));
    ASSERT_EQ(machine.prompts.size(), 1u) << "the message alone, no verdict and no advice";
    EXPECT_TRUE(std::any_of(machine.prompts[0].begin(), machine.prompts[0].end(),
                            [&](const std::string& row) { return row.find(c.title) != std::string::npos; }));
    EXPECT_EQ(tree_of(dir.path()), before) << "something was written";
    EXPECT_TRUE(service.jobs().empty());
  }
}

// The page files of batch mode are the ones that the rules make, as the checked
// files of the end-to-end tests hold them.
TEST(Batch, PageFilesMatchTheCheckedOnes) {
  ScratchDir dir;
  fs::create_directories(dir.path() / "docs");
  for (const char* name : {"manual.txt", "docs/letters.txt", "report.txt"})
    write_file(dir.file(name), read_file((fixtures / name).string()));
  const BatchRun run = run_batch_in(dir.path(), {"manual.txt", "docs/letters.txt", "report.txt"});
  EXPECT_EQ(run.status, exit_code(ExitStatus::written)) << run.err;
  for (const char* pages : {"MANUAL", "docs/LETTERS", "REPORT"})
    for (const char* extension : {".1ST", ".2ND"}) {
      const std::string name = std::string(pages) + extension;
      EXPECT_EQ(read_file(dir.file(name)), read_file((fixtures / "expected" / fs::path(name).filename()).string()))
          << name;
    }
}

// ---- The lines -------------------------------------------------------------------

TEST(Batch, LinesTellThePagesTheFilesAndThePitch) {
  ScratchDir dir;
  write_file(dir.file("report.txt"), read_file((fixtures / "report.txt").string()));
  write_file(dir.file("wide.txt"), std::string(130, 'w') + "\n" + std::string(10, 'x') + "\n");
  const BatchRun run = run_batch_in(dir.path(), {"report.txt", "wide.txt"});
  EXPECT_EQ(run.status, exit_code(ExitStatus::written));
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(
      lines_of(run.out),
      (std::vector<std::string>{
          "report.txt: The file has neither formfeeds nor blanks between pages: Pagetwin set 58 lines to each "
          "page.",
          "  Lines per page: 58, then the page number, 66 in all.",
          "  Odd pages: 2, behind a gutter of 12 spaces, written to REPORT.1ST.",
          "  Even pages: 2, written to REPORT.2ND.",
          "  The longest line in the sample has 66 to 84 characters: print both files at 12 characters per inch "
          "(Elite).",
          "wide.txt: The file has no formfeeds, but blank lines at 66-line intervals: its pages have the standard "
          "length.",
          "  Lines per page: 66.",
          "  Odd pages: 1, with no gutter (the lines are too long for one), written to WIDE.1ST.",
          "  Even pages: 0, written to WIDE.2ND.",
          "  The longest line in the sample has more than 120 characters: print both files at 17 characters per "
          "inch (Compressed); there is no room for margins.",
      }));
}

// Short lines with some longer ones past the sample, at the given line numbers.
std::string short_lines_with(int count, const std::vector<int>& at, size_t width, std::string_view letter = "w") {
  std::string text;
  for (int i = 1; i <= count; ++i) {
    if (std::find(at.begin(), at.end(), i) == at.end()) {
      text += "short line " + std::to_string(i) + "\n";
      continue;
    }
    for (size_t k = 0; k < width; ++k) text += letter;
    text += "\n";
  }
  return text;
}

// The advice after the split fits the longest line written, gutter included, in both
// modes: a line past the sample that needs a smaller pitch is named; a line longer
// than any pitch holds comes in pieces that fit 17 characters per inch.
TEST(Batch, TheAdviceFitsEveryLineOfTheFile) {
  std::vector<int> twelve;  // lines 271 to 326, 4 of them on odd page 5, 8 on even page 6
  for (int line = 271; line <= 326; line += 5) twelve.push_back(line);
  struct Case {
    std::string input;
    std::string advice;
    std::string window_row;
  };
  const Case cases[] = {
      {short_lines_with(300, {280}, 80),
       "  Line 280 is 92 columns wide on its page, longer than any in the sample: print both files at 12 "
       "characters per inch (Elite).",
       "  Line 280 is 92 columns wide on its page."},
      {short_lines_with(300, {280}, 90),
       "  Line 280 is 102 columns wide on its page, longer than any in the sample: print both files at 17 "
       "characters per inch (Compressed).",
       "  Line 280 is 102 columns wide on its page."},
      // Behind the gutter these come in pieces that fill a row of 136 columns and fold no more.
      {short_lines_with(399, twelve, 130),
       "  Line 271 is 136 columns wide on its page, longer than any in the sample: print both files at 17 "
       "characters per inch (Compressed).",
       "  Line 271 is 136 columns wide on its page."},
      {short_lines_with(300, {290}, 130),
       "  Line 290 is 136 columns wide on its page, longer than any in the sample: print both files at 17 "
       "characters per inch (Compressed).",
       "  Line 290 is 136 columns wide on its page."},
      // A letter of two bytes is one column: 75 of them are 150 bytes, but 87 columns.
      {short_lines_with(300, {280}, 75, "\xD0\x96"),
       "  Line 280 is 87 columns wide on its page, longer than any in the sample: print both files at 12 "
       "characters per inch (Elite).",
       "  Line 280 is 87 columns wide on its page."},
      // 60 of them, 120 bytes, fit behind the gutter at 10 pitch as the sample's lines do.
      {short_lines_with(300, {280}, 60, "\xD0\x96"),
       "  The longest line in the sample has 65 characters or less: print both files at 10 characters per inch "
       "(Pica).",
       "  Pica style.  This is the normal style that most"},
      // On an even page there is no gutter: 130 columns fit at 17 pitch.
      {short_lines_with(400, {300}, 130),
       "  Line 300 is 130 columns wide on its page, longer than any in the sample: print both files at 17 "
       "characters per inch (Compressed).",
       "  Line 300 is 130 columns wide on its page."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.advice);
    ScratchDir dir;
    write_file(dir.file("input.txt"), c.input);
    const BatchRun run = run_batch_in(dir.path(), {"--quiet", "--replace", "input.txt"});
    EXPECT_EQ(run.status, exit_code(ExitStatus::written));
    const BatchRun told = run_batch_in(dir.path(), {"--replace", "input.txt"});
    EXPECT_EQ(lines_of(told.out).at(4), c.advice);
    EXPECT_TRUE(prompts_show(run_screen_in(dir.path(), {"input.txt"}, PageFileOptions{"", true, false}), c.window_row));
  }
}

// Formfeed pages that run over a sheet of 66 lines: both modes name the longest page
// and advise the lines per inch that fit it, or --layout=numbered where none up to 8
// does; a chosen layout adds that no formfeed ends those pages. The page files are
// written (status 0); a quiet run gets the sentence on standard error.
TEST(Batch, FormfeedPagesOverASheetAreTold) {
  const auto pages_of = [](std::initializer_list<int> lengths) {
    std::string text;
    int page = 0;
    for (const int length : lengths) {
      ++page;
      for (int i = 1; i <= length; ++i) text += "page " + std::to_string(page) + " line " + std::to_string(i) + "\n";
      text += "\f";
    }
    return text;
  };
  std::string numbered_lines;
  for (int i = 1; i <= 150; ++i) numbered_lines += "line " + std::to_string(1000 + i).substr(1) + " some text here\n";
  struct Case {
    const char* what;
    std::string input;
    std::vector<std::string> options;
    std::string sentence;  // empty: none
    const char* window_row;
  };
  const Case cases[] = {
      {"a module's formfeed pages of 54, 95 and 234 lines",
       pages_of({54, 10, 95, 10, 234, 10}),
       {},
       "Page 5 is 234 lines long, longer than a sheet of 66 lines (2 pages are; the first is page 3): no setting up "
       "to 8 lines per inch fits it on a sheet; run Pagetwin again with --layout=numbered.",
       "None fits: split again with --layout=numbered."},
      {"one page of 80 lines",
       pages_of({20, 20, 80, 20}),
       {},
       "Page 3 is 80 lines long, longer than a sheet of 66 lines: print both files at 8 lines per inch, so that "
       "every page fits its sheet.",
       "Print both files at 8 lines per inch."},
      {"150 lines without a formfeed under a chosen layout",
       numbered_lines,
       {"--layout=formfeeds"},
       "Page 1 is 150 lines long, longer than a sheet of 66 lines: no setting up to 8 lines per inch fits it on a "
       "sheet; run Pagetwin again with --layout=numbered. No formfeed ends those pages within 66 lines.",
       "No formfeed ends them within 66 lines."},
      {"pages that fit their sheets", pages_of({66, 66, 10}), {}, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const bool quiet : {false, true}) {
      ScratchDir dir;
      write_file(dir.file("module.txt"), c.input);
      std::vector<std::string> args = c.options;
      if (quiet) args.push_back("--quiet");
      args.push_back("module.txt");
      const BatchRun run = run_batch_in(dir.path(), args);
      EXPECT_EQ(run.status, exit_code(ExitStatus::written)) << run.err;
      EXPECT_TRUE(file_exists(dir.file("MODULE.1ST")));
      const std::vector<std::string> lines = lines_of(run.out);
      if (quiet) {
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, c.sentence.empty() ? "" : "pagetwin: module.txt: " + c.sentence + "\n");
      } else {
        EXPECT_EQ(run.err, "");
        ASSERT_GE(lines.size(), 5u);
        EXPECT_EQ(lines.back(), c.sentence.empty() ? lines[4] : "  " + c.sentence) << run.out;
        EXPECT_EQ(lines.size(), c.sentence.empty() ? 5u : 6u) << run.out;
      }
    }
    // The full-screen run tells the same after its advice, in a window of its own.
    ScratchDir dir;
    write_file(dir.file("module.txt"), c.input);
    PageFileOptions page_files;
    if (!c.options.empty()) page_files.layout = Layout::formfeeds;
    const ScreenRun screen = run_screen_in(dir.path(), {"module.txt"}, page_files);
    EXPECT_EQ(prompts_show(screen, "Some pages of the file are longer than a sheet:"), !c.sentence.empty());
    if (!c.sentence.empty()) {
      EXPECT_TRUE(prompts_show(screen, c.window_row));
    }
    EXPECT_EQ(screen.prompts.size(), c.sentence.empty() ? 2u : 3u);
  }
}

// A second run on the same file appends, and says how many pages each file held.
TEST(Batch, AppendingTellsThePagesAlreadyThere) {
  struct Case {
    const char* fixture;
    std::string odd_line, even_line;
  };
  // clang-format off
  const Case cases[] = {
      {"report.txt", "  Odd pages: 2, behind a gutter of 12 spaces, appended to REPORT.1ST, which already held 2 pages.",
       "  Even pages: 2, appended to REPORT.2ND, which already held 2 pages."},
      // Every page ends with a formfeed of its own, so each is a sheet of its own.
      {"manual.txt", "  Odd pages: 3, behind a gutter of 12 spaces, appended to MANUAL.1ST, which already held 3 pages.",
       "  Even pages: 3, appended to MANUAL.2ND, which already held 3 pages."},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    ScratchDir dir;
    write_file(dir.file(c.fixture), read_file((fixtures / c.fixture).string()));
    ASSERT_EQ(run_batch_in(dir.path(), {c.fixture}).status, exit_code(ExitStatus::written));
    const auto first = tree_of(dir.path());
    const BatchRun second = run_batch_in(dir.path(), {c.fixture});
    EXPECT_EQ(second.status, exit_code(ExitStatus::written)) << second.err;
    const std::vector<std::string> lines = lines_of(second.out);
    // manual.txt has text after a Ctrl-Z, told on a line of its own.
    ASSERT_EQ(lines.size(), c.fixture == std::string("manual.txt") ? 6u : 5u) << second.out;
    EXPECT_EQ(lines[2], c.odd_line);
    EXPECT_EQ(lines[3], c.even_line);
    for (const auto& [name, bytes] : tree_of(dir.path()))
      EXPECT_EQ(bytes, name == c.fixture ? first.at(name) : first.at(name) + first.at(name)) << name;
  }
}

// What a second run put behind the pages already there is told on its pages line.
TEST(Batch, AppendingTellsWhatKeepsThePagesPaired) {
  ScratchDir dir;
  write_file(dir.file("s.txt"), "hello\nworld\n");
  ASSERT_EQ(run_batch_in(dir.path(), {"s.txt"}).status, exit_code(ExitStatus::written));
  const BatchRun second = run_batch_in(dir.path(), {"s.txt"});
  EXPECT_EQ(second.status, exit_code(ExitStatus::written)) << second.err;
  const std::vector<std::string> lines = lines_of(second.out);
  ASSERT_EQ(lines.size(), 5u) << second.out;
  EXPECT_EQ(lines[2],
            "  Odd pages: 1, behind a gutter of 12 spaces, appended to S.1ST, which already held 1 page, its last page "
            "completed with 64 empty lines.");
  EXPECT_EQ(lines[3],
            "  Even pages: 0, appended to S.2ND, which already held 0 pages, after a blank page that keeps the odd and "
            "even pages paired.");
  const std::string page = on_disk(std::string(12, ' ') + "hello\n" + std::string(12, ' ') + "world\n");
  EXPECT_EQ(read_file(dir.file("S.1ST")), page + on_disk(std::string(64, '\n')) + page);
  EXPECT_EQ(read_file(dir.file("S.2ND")), on_disk(std::string(66, '\n')));
}

// A Ctrl-Z ends the input as DOS text; where more than Ctrl-Z bytes, line ends and
// blanks follow it, the report says where the file was cut and what was left out.
TEST(Batch, ACtrlZThatCutsTheFileIsTold) {
  struct Case {
    const char* what;
    std::string input;
    std::string line;  // empty: none
  };
  std::string lines_99;
  for (int i = 1; i <= 99; ++i) lines_99 += "line " + std::to_string(i) + "\n";
  const Case cases[] = {
      {"in line 100", lines_99 + "line\x1A 100\nline 101\n",
       "  A Ctrl-Z ends the file as DOS text, before its end. In line 100; 14 bytes after it are left out."},
      {"one byte left out",
       "a\n\x1A"
       "b",
       "  A Ctrl-Z ends the file as DOS text, before its end. In line 2; 1 byte after it is left out."},
      {"only line ends and blanks after it", "a\n\x1A\r\n \t\x1A\n", ""},
      {"at the end", "a\nb\n\x1A", ""},
      {"none", "a\nb\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    write_file(dir.file("cut.txt"), c.input);
    const BatchRun run = run_batch_in(dir.path(), {"cut.txt"});
    EXPECT_EQ(run.status, exit_code(ExitStatus::written)) << run.err;
    const std::vector<std::string> lines = lines_of(run.out);
    ASSERT_EQ(lines.size(), c.line.empty() ? 5u : 6u) << run.out;
    if (!c.line.empty()) {
      EXPECT_EQ(lines[4], c.line);
    }
  }
}

TEST(Batch, QuietPrintsOnlyTheErrors) {
  ScratchDir dir;
  write_file(dir.file("report.txt"), "a short report\n");
  write_file(dir.file("few.txt"), few_formfeeds());
  const BatchRun run = run_batch_in(dir.path(), {"--quiet", "report.txt", "few.txt"});
  EXPECT_EQ(run.status, exit_code(ExitStatus::nothing_written));
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            "pagetwin: few.txt: too few formfeeds for pages of 66 lines or less; no page files were written "
            "(--layout=numbered splits it)\n");
  EXPECT_TRUE(file_exists(dir.file("REPORT.1ST")));
}

// ---- Exit statuses ---------------------------------------------------------------

// One row per status, and several files in one call: each file is tried, and the
// highest status wins.
TEST(Batch, ExitStatuses) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    ExitStatus status;
    std::vector<std::string> errors;   // each line of standard error, after "pagetwin: "
    std::vector<std::string> written;  // odd page files that must exist afterwards
  };
  const std::vector<Case> cases = {
      {"written", {"report.txt"}, ExitStatus::written, {}, {"REPORT.1ST"}},
      {"too few formfeeds",
       {"few.txt"},
       ExitStatus::nothing_written,
       {"few.txt: too few formfeeds for pages of 66 lines or less; no page files were written (--layout=numbered "
        "splits it)"},
       {}},
      {"wrong usage", {"--output-dir"}, ExitStatus::usage, {"option --output-dir needs a directory"}, {}},
      {"internal fault", {"fault.txt"}, ExitStatus::internal_fault, {"fault.txt: stopped: std::bad_alloc"}, {}},
      {"no such input",
       {"missing.txt"},
       ExitStatus::cannot_read_input,
       {"missing.txt: cannot be opened: No such file or directory"},
       {}},
      {"a directory as input", {"sub"}, ExitStatus::cannot_read_input, {"sub: cannot be opened: Is a directory"}, {}},
      // Reading a process's own memory from its start fails at once.
      {"an input that cannot be read",
       {"/proc/self/mem"},
       ExitStatus::cannot_read_input,
       {"/proc/self/mem: cannot be read: Input/output error; nothing was written"},
       {}},
      {"the input is its own page file",
       {"SELF.1ST"},
       ExitStatus::page_files_failed,
       {"SELF.1ST: is itself one of its page files, SELF.1ST; nothing was written"},
       {}},
      {"both page files one file",
       {"twin.txt"},
       ExitStatus::page_files_failed,
       {"TWIN.2ND: the two page files are one and the same file; nothing was written for twin.txt"},
       {}},
      {"a page file in use",
       {"locked.txt"},
       ExitStatus::page_files_failed,
       {"LOCKED.1ST: the page file is being written by another run; nothing was written for locked.txt"},
       {}},
      {"a page file cut short",
       {"torn.txt"},
       ExitStatus::page_files_failed,
       {"TORN.1ST: the page file was cut short, or ends inside a page: it ends in the middle of a line; nothing was "
        "written for torn.txt (--replace starts it afresh)"},
       {}},
      {"a page file's name is a link",
       {"linked.txt"},
       ExitStatus::page_files_failed,
       {"LINKED.1ST: the page file's name is not a plain file: it is a symbolic link; nothing was written for "
        "linked.txt"},
       {}},
      {"an input without text",
       {"empty.txt"},
       ExitStatus::nothing_written,
       {"empty.txt: the file holds no text; no page files were written"},
       {}},
      {"an input of formfeeds, blanks and NULs",
       {"blank.txt"},
       ExitStatus::nothing_written,
       {"blank.txt: the file holds no text; no page files were written"},
       {}},
      {"page files that do not pair",
       {"unpaired.txt"},
       ExitStatus::page_files_failed,
       {"UNPAIRED.1ST: the page files do not pair: it holds 0 pages, the even page file 1; nothing was written for "
        "unpaired.txt (--replace starts them afresh)"},
       {}},
      {"two inputs, one page file",
       {"report.txt", "REPORT.TXT"},
       ExitStatus::page_files_failed,
       {"REPORT.TXT: its page file REPORT.1ST holds the pages of report.txt, written in this run; nothing was written"},
       {"REPORT.1ST"}},
      {"two inputs, one page file in the output directory",
       {"--replace", "-o", "out", "report.txt", "sub/report.txt"},
       ExitStatus::page_files_failed,
       {"sub/report.txt: its page file out/REPORT.1ST holds the pages of report.txt, written in this run; nothing "
        "was written"},
       {"out/REPORT.1ST"}},
      {"no such output directory",
       {"-o", "nowhere", "report.txt"},
       ExitStatus::page_files_failed,
       {"nowhere: the directory for the page files cannot be used: No such file or directory"},
       {}},
      {"several, all written", {"report.txt", "other.txt"}, ExitStatus::written, {}, {"REPORT.1ST", "OTHER.1ST"}},
      {"several, a failure first",
       {"missing.txt", "report.txt", "few.txt"},
       ExitStatus::cannot_read_input,
       {"missing.txt: cannot be opened: No such file or directory",
        "few.txt: too few formfeeds for pages of 66 lines or less; no page files were written (--layout=numbered "
        "splits it)"},
       {"REPORT.1ST"}},
      {"several, the highest last",
       {"few.txt", "fault.txt", "SELF.1ST", "other.txt"},
       ExitStatus::page_files_failed,
       {"few.txt: too few formfeeds for pages of 66 lines or less; no page files were written (--layout=numbered "
        "splits it)",
        "fault.txt: stopped: std::bad_alloc",
        "SELF.1ST: is itself one of its page files, SELF.1ST; nothing was written"},
       {"OTHER.1ST"}},
  };
  // Memory runs out in this file's run: the fault ends that file's work alone.
  const BatchPrepare fault = [](const std::string& file) {
    if (file == "fault.txt") throw std::bad_alloc();
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    write_file(dir.file("report.txt"), "a short report\n");
    write_file(dir.file("other.txt"), "another report\n");
    write_file(dir.file("fault.txt"), "a report\n");
    write_file(dir.file("few.txt"), few_formfeeds());
    write_file(dir.file("SELF.1ST"), "a page file given as the input\n");
    write_file(dir.file("twin.txt"), "two names for one page file\n");
    fs::create_symlink("TWIN.1ST", dir.path() / "TWIN.2ND");
    write_file(dir.file("linked.txt"), "a page file's name leads elsewhere\n");
    write_file(dir.file("locked.txt"), "a report whose page file another run holds\n");
    write_file(dir.file("LOCKED.1ST"), "");
    write_file(dir.file("torn.txt"), "a report whose odd page file was cut short\n");
    write_file(dir.file("TORN.1ST"), "            a line of an earlier ru");
    fs::create_symlink("/dev/null", dir.path() / "LINKED.1ST");
    fs::create_directory(dir.path() / "sub");
    fs::create_directory(dir.path() / "out");
    write_file(dir.file("sub/report.txt"), "the other report\n");
    write_file(dir.file("REPORT.TXT"), "the report under another name\n");
    write_file(dir.file("empty.txt"), "");
    write_file(dir.file("blank.txt"), std::string("\f\f \t\r\n\0\n\f", 9));
    write_file(dir.file("unpaired.txt"), "a report whose even page file is a page ahead\n");
    write_file(dir.file("UNPAIRED.2ND"), "an even page\r\n");
    const auto before = tree_of(dir.path());

    const int holder = open(dir.file("LOCKED.1ST").c_str(), O_RDONLY | O_CLOEXEC);  // that run's lock
    ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
    const BatchRun run = run_batch_in(dir.path(), c.args, fault);
    close(holder);
    EXPECT_EQ(run.status, exit_code(c.status)) << run.err;
    std::vector<std::string> errors;
    for (const std::string& line : lines_of(run.err)) {
      EXPECT_TRUE(line.starts_with("pagetwin: ")) << line;
      errors.push_back(line.substr(std::min<size_t>(line.size(), 10)));
    }
    EXPECT_EQ(errors, c.errors);
    for (const std::string& name : c.written) EXPECT_TRUE(file_exists(dir.file(name))) << name;
    // Inputs are kept, and the files written are the two page files of each input
    // that was split: one that failed leaves none behind.
    const auto after = tree_of(dir.path());
    std::set<std::string> made, expected;
    for (const auto& [name, bytes] : after)
      if (!before.contains(name)) made.insert(name);
    for (const std::string& odd : c.written) {
      expected.insert(odd);
      expected.insert(odd.substr(0, odd.size() - 4) + ".2ND");
    }
    EXPECT_EQ(made, expected);
    for (const auto& [name, bytes] : before) EXPECT_EQ(after.at(name), bytes) << name;
  }
}

// A pair of page files takes one input's pages per call, whatever names lead two
// inputs to it: the first input's pages are written as they would be alone, the
// second is refused with status 5 and leaves them as they are.
TEST(Batch, OnePairOfPageFilesTakesOneInputPerCall) {
  const std::string first_text = "the first report\n", second_text = "the second report\n";
  struct Case {
    const char* what;
    std::vector<std::string> args;  // "PIPE1" and "PIPE2" stand for two pipes' names
    bool stdin_from_second;         // standard input reads the second text's file
    std::string pages;              // the page files of the first input
    std::string refused_as;         // how the refusal names the page file ("" for `pages`.1ST)
  };
  const Case cases[] = {
      {"two pipes", {"PIPE1", "PIPE2"}, false, "STDIN", ""},
      {"/dev/stdin twice", {"/dev/stdin", "/dev/stdin"}, true, "STDIN", ""},
      {"--name against a file", {"--name=first", "first.txt", "-"}, true, "FIRST", ""},
      {"/proc files", {"/proc/version", "/proc/cpuinfo"}, false, "STDIN", ""},
      {"hard links", {"first.txt", "second.txt"}, false, "FIRST", "SECOND.1ST (FIRST.1ST)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    write_file(dir.file("first.txt"), first_text);
    write_file(dir.file("second.txt"), second_text);
    if (std::string(c.what) == "hard links") {
      write_file(dir.file("FIRST.1ST"), "");
      write_file(dir.file("FIRST.2ND"), "");
      fs::create_hard_link(dir.path() / "FIRST.1ST", dir.path() / "SECOND.1ST");
      fs::create_hard_link(dir.path() / "FIRST.2ND", dir.path() / "SECOND.2ND");
    }
    PipeFeed pipe1(first_text), pipe2(second_text);
    const int second_file = open(dir.file("second.txt").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(second_file, 0);
    std::vector<std::string> args = c.args;
    for (std::string& arg : args) {
      if (arg == "PIPE1") arg = pipe1.path();
      if (arg == "PIPE2") arg = pipe2.path();
    }
    const std::string stdin_path = c.stdin_from_second ? "/dev/fd/" + std::to_string(second_file) : "/dev/null";
    // The first input on its own, for the page files it makes.
    ScratchDir alone;
    const std::string& first_input = args[args.size() - 2];
    write_file(alone.file("alone.txt"), first_input.starts_with("/proc/") ? read_file(first_input)
                                        : first_input == "/dev/stdin"     ? second_text
                                                                          : first_text);
    ASSERT_EQ(run_batch_in(alone.path(), {"-q", "alone.txt"}).status, exit_code(ExitStatus::written));

    const BatchRun run = run_batch_in(dir.path(), args, nullptr, stdin_path);
    close(second_file);
    const std::string first = args[args.size() - 2], second = args.back();
    const std::string named = c.refused_as.empty() ? c.pages + ".1ST" : c.refused_as;
    EXPECT_EQ(run.status, exit_code(ExitStatus::page_files_failed));
    EXPECT_EQ(run.err, "pagetwin: " + second + ": its page file " + named + " holds the pages of " + first +
                           ", written in this run; nothing was written\n");
    EXPECT_EQ(read_file(dir.file(c.pages + ".1ST")), read_file(alone.file("ALONE.1ST")));
    EXPECT_EQ(read_file(dir.file(c.pages + ".2ND")), read_file(alone.file("ALONE.2ND")));
    EXPECT_EQ(read_file(dir.file("first.txt")), first_text);
    EXPECT_EQ(read_file(dir.file("second.txt")), second_text);
  }
}

// The input grows while batch mode splits it: status 4. A thread adds a line once
// the split holds both page files (the even file is made only after the odd one is
// locked) and then finds the odd file still locked: the split had not yet looked at
// the input again. A split too quick for that is tried again on a larger input.
TEST(Batch, InputChangedDuringTheSplitGivesFour) {
  for (int attempt = 0, lines = 100000; attempt < 4; ++attempt, lines *= 2) {
    ScratchDir dir;
    std::string input;
    for (int i = 1; i <= lines; ++i) input += "line " + std::to_string(i) + " of a report that grows\n";
    write_file(dir.file("report.txt"), input);
    std::atomic<bool> done{false}, in_time{false};
    std::thread grower([&] {
      while (!done && !fs::exists(dir.file("REPORT.2ND"))) std::this_thread::yield();
      if (done) return;
      std::ofstream(dir.file("report.txt"), std::ios::app) << "one more line\n";
      const int odd = open(dir.file("REPORT.1ST").c_str(), O_RDONLY | O_CLOEXEC);
      in_time = odd >= 0 && flock(odd, LOCK_SH | LOCK_NB) != 0;
      if (odd >= 0) close(odd);
    });
    const BatchRun run = run_batch_in(dir.path(), {"--quiet", "report.txt"});
    done = true;
    grower.join();
    if (!in_time) continue;
    EXPECT_EQ(run.status, exit_code(ExitStatus::cannot_read_input));
    EXPECT_EQ(run.err, "pagetwin: report.txt: changed while it was split: its size went from " +
                           std::to_string(input.size()) + " to " + std::to_string(input.size() + 14) +
                           " bytes; the page files may not match it\n");
    return;
  }
  GTEST_SKIP() << "every split ended before its input could be changed";
}

// A report too big for a file-size limit of 20,000 bytes, as big.txt in `dir`.
std::string write_report_too_big(const ScratchDir& dir) {
  std::string big;
  for (int i = 1; i <= 4000; ++i) big += "line " + std::to_string(i) + " of a report that will not fit\n";
  write_file(dir.file("big.txt"), big);
  return big;
}

// Batch on `operands` under that limit, in a child: "status N" and standard error,
// or "skip: " and why.
std::string run_batch_under_size_limit(const ScratchDir& dir, const std::vector<std::string>& operands) {
  return in_child([&] {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{20000, 20000};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("skip: no file-size limit");
    const BatchRun run = run_batch_in(dir.path(), operands);
    return "status " + std::to_string(run.status) + "\n" + run.err;
  });
}

// A page file that reaches the file-size limit: status 5, the file and the reason
// named, and the next file is still split.
TEST(Batch, PageFilesLeftIncompleteGiveFiveAndTheOthersGoOn) {
  ScratchDir dir;
  const std::string big = write_report_too_big(dir);
  write_file(dir.file("small.txt"), "a small report\n");
  const std::string outcome = run_batch_under_size_limit(dir, {"big.txt", "small.txt"});
  if (outcome.starts_with("skip: ")) GTEST_SKIP() << outcome.substr(6);
  EXPECT_EQ(outcome,
            "status 5\npagetwin: BIG.1ST: the page file cannot be written: File too large; the page files of big.txt "
            "keep whole pages, 6 odd and 6 even\n");
  // Pages 11 and 12 are the last ones kept, each whole with its footer.
  const std::string odd = read_file(dir.file("BIG.1ST")), even = read_file(dir.file("BIG.2ND"));
  EXPECT_TRUE(odd.ends_with("Page 11\r\n\r\n\r\n\r\n\r\n\r\n")) << odd.substr(odd.size() - 40);
  EXPECT_TRUE(even.ends_with("Page 12\r\n\r\n\r\n\r\n\r\n\r\n")) << even.substr(even.size() - 40);
  EXPECT_EQ(read_file(dir.file("SMALL.1ST")), on_disk(std::string(12, ' ') + "a small report\n"));
  EXPECT_EQ(read_file(dir.file("big.txt")), big);
}

// The same, where the odd page file cannot be cut back to its last whole page (it
// is append-only): the message does not say that whole pages are kept.
TEST(Batch, APageFileThatCannotBeCutBackIsNotCalledWhole) {
  ScratchDir dir;
  write_report_too_big(dir);
  write_file(dir.file("BIG.1ST"), "");
  const AppendOnly append_only(dir.file("BIG.1ST"));
  if (!append_only.ok()) GTEST_SKIP() << "no append-only files here";
  const std::string outcome = run_batch_under_size_limit(dir, {"big.txt"});
  if (outcome.starts_with("skip: ")) GTEST_SKIP() << outcome.substr(6);
  EXPECT_EQ(outcome,
            "status 5\npagetwin: BIG.1ST: the page file cannot be written, nor cut back to whole pages: File too "
            "large; Operation not permitted; the page files of big.txt may end inside a page (--replace "
            "starts them afresh)\n");
  EXPECT_EQ(read_file(dir.file("BIG.1ST")).size(), 20000u) << "as far as the limit let it go";
}

// ---- The options for the page files, in both modes -------------------------------------

TEST(PageFileOptions, AnOutputDirectoryGetsThePageFilesAndNothingGoesBesideTheInput) {
  ScratchDir dir;
  fs::create_directories(dir.path() / "cd");
  fs::create_directories(dir.path() / "pages");
  write_file(dir.file("cd/notes.txt"), "notes\n");
  const BatchRun run = run_batch_in(dir.path(), {"-o", "pages", "cd/notes.txt"});
  EXPECT_EQ(run.status, exit_code(ExitStatus::written)) << run.err;
  EXPECT_EQ(tree_of(dir.path() / "cd").size(), 1u);
  EXPECT_EQ(read_file(dir.file("pages/NOTES.1ST")), on_disk(std::string(12, ' ') + "notes\n"));
  EXPECT_EQ(read_file(dir.file("pages/NOTES.2ND")), "");
  EXPECT_NE(run.out.find("written to pages/NOTES.1ST."), std::string::npos) << run.out;

  // The same input given by its path in the output directory is its own page file there.
  write_file(dir.file("pages/NOTES.1ST"), "notes\n");
  const BatchRun self = run_batch_in(dir.path(), {"-o", "pages/", "pages/NOTES.1ST"});
  EXPECT_EQ(self.status, exit_code(ExitStatus::page_files_failed));
  EXPECT_EQ(self.err,
            "pagetwin: pages/NOTES.1ST: is itself one of its page files, pages/NOTES.1ST; nothing was written\n");
}

TEST(PageFileOptions, AMissingOutputDirectoryIsNamedInBothModes) {
  ScratchDir dir;
  write_file(dir.file("report.txt"), "a report\n");
  const BatchRun batch = run_batch_in(dir.path(), {"--output-dir=gone", "report.txt"});
  EXPECT_EQ(batch.status, exit_code(ExitStatus::page_files_failed));
  EXPECT_EQ(batch.err, "pagetwin: gone: the directory for the page files cannot be used: No such file or directory\n");
  EXPECT_EQ(batch.out, "");

  PageFileOptions gone;
  gone.output_dir = "gone";
  const ScreenRun screen = run_screen_in(dir.path(), {"report.txt"}, gone);
  EXPECT_EQ(screen.status, exit_code(ExitStatus::screen_run_ended));
  EXPECT_TRUE(prompts_show(screen, "A page file couldn't be opened or created:"));
  EXPECT_TRUE(prompts_show(screen, "gone/REPORT.1ST"));
  EXPECT_TRUE(prompts_show(screen, "No such file or directory"));
  EXPECT_EQ(tree_of(dir.path()).size(), 1u) << "nothing was written";
}

TEST(PageFileOptions, AReadOnlyOutputDirectoryGivesFive) {
  ScratchDir dir;
  fs::create_directories(dir.path() / "ro");
  write_file(dir.file("report.txt"), "a report\n");
  const std::string outcome = in_child([&] {
    const std::string why_not = make_read_only(dir.file("ro"));
    if (!why_not.empty()) return "skip: " + why_not;
    const BatchRun run = run_batch_in(dir.path(), {"-o", "ro", "report.txt"});
    return "status " + std::to_string(run.status) + "\n" + run.err;
  });
  if (outcome.starts_with("skip: ")) GTEST_SKIP() << outcome.substr(6);
  EXPECT_TRUE(outcome ==
                  "status 5\npagetwin: ro: page files cannot be created in this directory: Read-only file system\n" ||
              outcome == "status 5\npagetwin: ro: page files cannot be created in this directory: Permission denied\n")
      << outcome;
  EXPECT_EQ(tree_of(dir.path() / "ro").size(), 0u);
}

// --replace empties page files that hold pages of an earlier run, in both modes;
// given the page file itself as the input it is refused and empties nothing.
TEST(PageFileOptions, ReplaceEmptiesOldPagesButNeverTheInput) {
  const std::string old_odd = "old odd pages\r\n", old_even = "old even pages\r\n";
  for (const bool batch : {true, false}) {
    SCOPED_TRACE(batch ? "batch" : "full screen");
    ScratchDir dir;
    write_file(dir.file("report.txt"), "a report\n");
    write_file(dir.file("REPORT.1ST"), old_odd);
    write_file(dir.file("REPORT.2ND"), old_even);
    PageFileOptions replace;
    replace.replace = true;

    // REPORT.1ST named as the input: both of its page names are REPORT.1ST and REPORT.2ND.
    if (batch) {
      const BatchRun run = run_batch_in(dir.path(), {"--replace", "REPORT.1ST"});
      EXPECT_EQ(run.status, exit_code(ExitStatus::page_files_failed));
      EXPECT_EQ(run.err, "pagetwin: REPORT.1ST: is itself one of its page files, REPORT.1ST; nothing was written\n");
    } else {
      const ScreenRun run = run_screen_in(dir.path(), {"REPORT.1ST"}, replace);
      EXPECT_TRUE(prompts_show(run, "The file to print is itself one of the page files:"));
    }
    EXPECT_EQ(read_file(dir.file("REPORT.1ST")), old_odd);
    EXPECT_EQ(read_file(dir.file("REPORT.2ND")), old_even);

    if (batch) {
      const BatchRun run = run_batch_in(dir.path(), {"--replace", "report.txt"});
      EXPECT_EQ(run.status, exit_code(ExitStatus::written)) << run.err;
      EXPECT_NE(
          run.out.find("  Odd pages: 1, behind a gutter of 12 spaces, written to REPORT.1ST in place of what it held."),
          std::string::npos)
          << run.out;
    } else {
      EXPECT_EQ(run_screen_in(dir.path(), {"report.txt"}, replace).status, exit_code(ExitStatus::screen_run_ended));
    }
    EXPECT_EQ(read_file(dir.file("REPORT.1ST")), on_disk(std::string(12, ' ') + "a report\n"));
    EXPECT_EQ(read_file(dir.file("REPORT.2ND")), "");
  }
}

}  // namespace
}  // namespace pagetwin
