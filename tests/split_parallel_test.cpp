// Pages turned on several threads give the page files, the widths and the early
// ends that one thread gives, byte for byte, over the fuzzer's inputs, the fixtures
// and inputs large enough to take several batches.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "pages/split.h"
#include "pages/split_parallel.h"
#include "test_support.h"

namespace pagetwin {
namespace {

using namespace testing_support;

// The page files and what the outcome tells of them.
struct SplitResultBytes {
  std::string odd, even;
  SplitResult result = SplitResult::done;
  int pages = 0;
  LineWidths widths;
  PageEnds::Kept kept;
};

void expect_same(const SplitResultBytes& one, const SplitResultBytes& many, const std::string& what) {
  SCOPED_TRACE(what);
  EXPECT_EQ(one.result, many.result);
  EXPECT_EQ(one.pages, many.pages);
  EXPECT_EQ(one.widths.widest, many.widths.widest);
  EXPECT_EQ(one.widths.widest_line, many.widths.widest_line);
  EXPECT_EQ(one.kept.odd_pages, many.kept.odd_pages);
  EXPECT_EQ(one.kept.even_pages, many.kept.even_pages);
  // Where they differ, not the whole files.
  const auto first_difference = [](const std::string& a, const std::string& b) {
    return std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin();
  };
  EXPECT_TRUE(one.odd == many.odd) << "odd files differ from byte " << first_difference(one.odd, many.odd) << " of "
                                   << one.odd.size() << " and " << many.odd.size();
  EXPECT_TRUE(one.even == many.even) << "even files differ from byte " << first_difference(one.even, many.even)
                                     << " of " << one.even.size() << " and " << many.even.size();
}

// Stops the split at the start of page `stop_at` (0: never).
class StopAt : public WorkObserver {
 public:
  explicit StopAt(int page) : stop_at_(page) {}
  bool should_stop() override { return ++starts_ == stop_at_; }

 private:
  int stop_at_;
  int starts_ = 0;
};

struct SplitRun {
  Layout layout;
  std::string gutter;
  bool formfeeds = false;
  int stop_at = 0;
};

// Splits `input` with `threads` threads in a directory of its own, `runs` times
// (each run after the first appends to the page files of the one before).
SplitResultBytes split_with(const std::string& input, const SplitRun& run, int threads, int runs = 1) {
  const ScratchDir dir;
  write_file(dir.file("in.txt"), input);
  SplitResultBytes got;
  for (int i = 0; i < runs; ++i) {
    StopAt observer(run.stop_at);
    SplitRequest request{dir.file("in.txt"), run.gutter, run.layout};
    request.formfeeds = run.formfeeds;
    request.threads = threads;
    const SplitOutcome outcome = split_pages(observer, request);
    got.result = outcome.result;
    got.pages = outcome.pages;
    got.widths = outcome.widths;
    got.kept = outcome.kept;
  }
  got.odd = read_file(dir.file("IN.1ST"));
  got.even = read_file(dir.file("IN.2ND"));
  return got;
}

// Every layout, with and without a gutter, with and without formfeeds ending the pages.
std::vector<SplitRun> every_layout() {
  std::vector<SplitRun> runs;
  for (Layout layout : {Layout::fixed, Layout::numbered, Layout::formfeeds})
    for (const std::string& gutter : {std::string(), std::string(12, ' '), std::string("\t|")})
      for (bool formfeeds : {false, true}) runs.push_back({layout, gutter, formfeeds});
  return runs;
}

// The runs that the large inputs go through: every layout, but under ThreadSanitizer,
// which runs the threads many times slower, two of them (their threads race alike in
// every layout; the byte checks of the others run in the other builds).
std::vector<SplitRun> large_input_runs() {
#if defined(__SANITIZE_THREAD__)
  return {{Layout::fixed, std::string(12, ' '), false}, {Layout::numbered, "\t|", true}};
#else
  return every_layout();
#endif
}

std::string describe(const SplitRun& run) {
  return "layout " + std::to_string(static_cast<int>(run.layout)) + ", gutter of " + std::to_string(run.gutter.size()) +
         (run.formfeeds ? ", formfeeds" : "") + (run.stop_at > 0 ? ", Esc at page " + std::to_string(run.stop_at) : "");
}

// The fuzzer's inputs (their first byte chooses the fuzzer's layout: the rest is the
// text) and the fixtures' text files.
std::vector<std::pair<std::string, std::string>> sample_inputs() {
  std::vector<std::pair<std::string, std::string>> inputs;
  const std::filesystem::path source(PAGETWIN_SOURCE_DIR);
  for (const auto& entry : std::filesystem::directory_iterator(source / "fuzz/corpus/split")) {
    const std::string bytes = read_file(entry.path().string());
    if (!bytes.empty()) inputs.emplace_back(entry.path().filename().string(), bytes.substr(1));
  }
  for (const auto& entry : std::filesystem::recursive_directory_iterator(source / "tests/fixtures"))
    if (entry.is_regular_file() && entry.path().extension() == ".txt")
      inputs.emplace_back(entry.path().filename().string(), read_file(entry.path().string()));
  std::sort(inputs.begin(), inputs.end());
  return inputs;
}

// Text of about `bytes` bytes: lines of 0 to 123 bytes, some with tabs, some in
// UTF-8, some just short of the cut behind a gutter of 12; with `long_lines` also
// lines about the widest whole line, lines cut into several pieces, lines of
// exactly one to three pieces, and long lines of UTF-8 characters (broken ones too)
// and tabs.
std::string plain_text(size_t bytes, unsigned seed, bool long_lines = false) {
  std::mt19937 random(seed);
  std::string text;
  const std::string utf8 = "\xD0\x96\xC3\xA9\xE2\x82\xAC";  // three characters
  while (text.size() < bytes) {
    const unsigned kind = random() % 16;
    size_t length = random() % 80;
    if (kind == 0) length = 0;
    if (kind == 1) length = 118 + random() % 6;                  // up to the width that a gutter of 12 leaves
    if (kind == 2 && long_lines) length = 128 + random() % 12;   // about the widest whole line
    if (kind == 6 && long_lines) length = 132 + random() % 900;  // several pieces
    if (kind == 7 && long_lines)
      length = (1 + random() % 3) * std::vector<size_t>{124, 131}[random() % 2];  // whole pieces
    std::string line;
    for (size_t i = 0; i < length; ++i) line += static_cast<char>('a' + random() % 26);
    if (long_lines && kind >= 8 && kind <= 11) {
      // Long lines whose bytes are not their columns: UTF-8 characters, broken ones,
      // tabs, and characters and tabs just at the cut.
      line.clear();
      const size_t characters = kind == 8 ? 60 + random() % 400 : 100 + random() % 40;
      for (size_t i = 0; i < characters; ++i) {
        const auto pick = random() % (kind == 11 ? 3 : 12);
        if (kind == 9 && pick < 3)
          line += '\t';
        else if (kind == 10 && pick < 6)
          line += "\xC3\xA9";  // two bytes, one column
        else if (pick == 0)
          line += "\xE2\x82\xAC";
        else if (pick == 1)
          line += std::string(1, static_cast<char>(0x80 + random() % 0x40));  // a stray continuation byte
        else if (pick == 2)
          line += "\xE2\x82";  // a character cut short
        else
          line += static_cast<char>('a' + random() % 26);
      }
    }
    if (kind == 3 && !line.empty()) line[random() % line.size()] = '\t';
    if (kind == 4) line += utf8;
    if (kind == 5) line.insert(0, "\t\t");
    text += line + "\n";
  }
  return text;
}

TEST(SplitParallel, ThreadsFollowTheCoresAtMostEight) {
  EXPECT_EQ(page_turning_threads(1), 1);
  EXPECT_EQ(page_turning_threads(3), 3);
  EXPECT_EQ(page_turning_threads(64), max_page_turning_threads);
  const int cores = static_cast<int>(std::thread::hardware_concurrency());
  const int followed = page_turning_threads(0);
  EXPECT_GE(followed, 1);
  EXPECT_LE(followed, std::min(std::max(cores, 1), max_page_turning_threads));
}

// The small inputs: the hand-over to the page loop at the first line it must see.
TEST(SplitParallel, SampleInputsSplitAsOnOneThread) {
  const auto inputs = sample_inputs();
  ASSERT_FALSE(inputs.empty());
  for (const SplitRun& run : every_layout())
    for (const auto& [name, text] : inputs)
      expect_same(split_with(text, run, 1), split_with(text, run, 4), name + ", " + describe(run));
}

// Several batches of plain text, then every sample input one after the other, whose
// carriage returns, formfeeds, long lines and Ctrl-Z the page loop takes over; fresh
// page files and page files appended to.
TEST(SplitParallel, LargeInputsSplitAsOnOneThread) {
  std::string mixed = plain_text(size_t{5} << 19, 1) + plain_text(size_t{1} << 17, 4, true);
  for (const auto& sample : sample_inputs()) mixed += sample.second;
  const std::string plain = plain_text(size_t{5} << 19, 2);
  // A tab in every line that has room for one, so that lines with tabs run across
  // the edges of the slices that the threads read.
  std::string tabbed;
  for (size_t from = 0; from < plain.size();) {
    const size_t lf = plain.find('\n', from);
    std::string line = plain.substr(from, lf - from);
    if (line.size() < 100) line.insert(line.size() / 2, "\t");
    tabbed += line + "\n";
    from = lf + 1;
  }
  const std::string long_lines = plain_text(size_t{5} << 19, 5, true);
  // Lines of a few bytes, more than the threads record of a slice, then longer ones.
  std::string short_lines;
  for (std::mt19937 random(6); short_lines.size() < (size_t{3} << 20);)
    short_lines += std::string(random() % 4, 'a') + "\n";
  short_lines += plain;
  // DOS line ends, long lines among them.
  std::string dos;
  for (char ch : long_lines) dos += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
  // Plain text that ends inside a page without a line feed, and text that ends on a page's end.
  const std::string open_end = plain + "no line feed";
  std::string page_end = plain;
  size_t lines = static_cast<size_t>(std::count(page_end.begin(), page_end.end(), '\n'));
  for (; lines % (66 * 58) != 0; ++lines) page_end += "x\n";
  // Formfeed pages: a formfeed opens a line now and then, alone or before text, long
  // text among it; pages of one line, of exactly a sheet's lines, and longer. Then a
  // formfeed the page loop must see (inside a line, or a second one on its line).
  std::string formfeed_pages;
  {
    std::mt19937 random(7);
    size_t from = 0;
    for (size_t page_rows = 1 + random() % 150; from < long_lines.size(); page_rows = 1 + random() % 150) {
      if (random() % 4 == 0) page_rows = 66;
      formfeed_pages += random() % 8 == 0 ? "\f\n" : "\f";
      for (size_t row = 0; row < page_rows && from < long_lines.size(); ++row) {
        const size_t lf = long_lines.find('\n', from);
        formfeed_pages += long_lines.substr(from, lf + 1 - from);
        from = lf + 1;
      }
    }
    formfeed_pages.erase(0, 1);  // the input opens with text, not with a formfeed
  }
  const std::string opening_formfeed = "\f" + formfeed_pages, opening_empty_line = "\f\n" + formfeed_pages;
  const std::string formfeed_then_inner = formfeed_pages + "text\fmore\n" + formfeed_pages;
  const std::string formfeed_then_double = formfeed_pages + "\ftext\fmore\n" + formfeed_pages;
  const struct {
    const char* name;
    const std::string& text;
  } inputs[] = {{"formfeed pages", formfeed_pages},
                {"formfeed pages after a formfeed, an empty page before them", opening_formfeed},
                {"formfeed pages after a formfeed line", opening_empty_line},
                {"formfeed pages, then a formfeed inside a line", formfeed_then_inner},
                {"formfeed pages, then a line with two", formfeed_then_double},
                {"plain", plain},
                {"tabs", tabbed},
                {"long lines", long_lines},
                {"DOS line ends", dos},
                {"short lines", short_lines},
                {"plain, then the samples", mixed},
                {"open end", open_end},
                {"page end", page_end}};
  for (const SplitRun& run : large_input_runs())
    for (const auto& input : inputs)
      for (int runs : {1, 2})
        expect_same(split_with(input.text, run, 1, runs), split_with(input.text, run, 4, runs),
                    std::string(input.name) + ", " + describe(run) + (runs == 2 ? ", appended" : ""));
}

// DOS lines of 40 bytes behind a first line of 0 to 39: in one of them a carriage
// return ends a slice that the threads read and its line feed starts the next,
// whatever the slices' size.
TEST(SplitParallel, ALineEndAcrossSlicesSplitsAsOnOneThread) {
  std::string lines;
  for (int i = 0; i < 20000; ++i) lines += std::string(38, static_cast<char>('a' + i % 26)) + "\r\n";
  const SplitRun run{Layout::fixed, std::string(12, ' ')};
  for (size_t first = 0; first < 40; ++first) {
    const std::string text = std::string(first, 'y') + "\r\n" + lines;
    expect_same(split_with(text, run, 1), split_with(text, run, 4), "a first line of " + std::to_string(first));
  }
}

// Esc at a page start keeps the same whole pages, in the first batch and later ones.
TEST(SplitParallel, EscKeepsThePagesOfOneThread) {
  const std::string text = plain_text(size_t{3} << 20, 3);
  for (Layout layout : {Layout::fixed, Layout::numbered})
    for (int page : {1, 2, 3, 200, 201, 1000})
      for (bool formfeeds : {false, true}) {
        const SplitRun run{layout, std::string(12, ' '), formfeeds, page};
        const SplitResultBytes one = split_with(text, run, 1);
        EXPECT_EQ(one.result, SplitResult::escaped) << describe(run);
        expect_same(one, split_with(text, run, 3), describe(run));
      }
}

}  // namespace
}  // namespace pagetwin
