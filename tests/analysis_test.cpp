#include "pages/analysis.h"

#include <gtest/gtest.h>

#include "run/line_classes.h"
#include "test_support.h"

namespace pagetwin {
namespace {

using testing_support::cyrillic;
using testing_support::ScratchDir;
using testing_support::write_file;

// The default line is 5 characters with its line feed, the length expected where nothing longer is
// in the sample.
std::string lines(int count, const std::string& line = "text\n") {
  std::string out;
  for (int i = 0; i < count; ++i) out += line;
  return out;
}

// Lines 1..count of text, with `formfeeds` formfeeds put into the given lines (0-based).
std::string with_formfeeds(int count, std::initializer_list<int> at) {
  std::vector<std::string> all(static_cast<size_t>(count), "text\n");
  // The formfeed goes in front of the line's text, so the number of lines does not change. Each
  // index must be below `count`.
  for (int k : at) all[static_cast<size_t>(k)] = "\f" + all[static_cast<size_t>(k)];
  std::string out;
  for (const auto& l : all) out += l;
  return out;
}

// A fresh sample that holds `bytes`, for one case of a table.
struct Sampled {
  Sampled(const ScratchDir& dir, const std::string& bytes) {
    write_file(dir.file("case.txt"), bytes);
    LineReader input;
    // EXPECT rather than ASSERT, since a fatal assertion returns from the function and cannot be
    // used in a constructor.
    EXPECT_TRUE(input.open(dir.file("case.txt")));
    longest = load_sample(input, sample);
  }
  Sample sample;
  int longest = 0;
};

class AnalysisTest : public ::testing::Test {
 protected:
  // Loads into the fixture's `loaded` under its `faults`; a test sets the faults before calling
  // this.
  int sample(const std::string& bytes) {
    write_file(dir.file("in.txt"), bytes);
    LineReader input;
    EXPECT_TRUE(input.open(dir.file("in.txt")));
    return load_sample(input, loaded, &faults);
  }

  ScratchDir dir;
  Sample loaded;
  FaultPlan faults;
};

TEST_F(AnalysisTest, LongestLineGivesTheLineLengthClass) {
  // Lengths count the line feed, so 64 characters give 65, the last length of class 1; classes 2
  // and 3 end at 84 and 120. Longer lines are read in pieces, which caps the result at 131. Tabs
  // are expanded: in "#define X\t\t1\n" the 9 characters grow to 16 and then 24, the digit makes
  // 25 and the line feed 26.
  struct Case {
    std::string line;
    int longest;
    int line_class;
  };
  // clang-format off
  const Case cases[] = {
      {std::string(64, 'x') + "\n", 65, 1},  {std::string(65, 'x') + "\n", 66, 2},
      {std::string(83, 'x') + "\n", 84, 2},  {std::string(84, 'x') + "\n", 85, 3},
      {std::string(119, 'x') + "\n", 120, 3}, {std::string(120, 'x') + "\n", 121, 4},
      {std::string(200, 'x') + "\n", 131, 4}, {std::string(70, 'x'), 70, 2},  // no final line feed
      // Characters, not bytes: 70 Cyrillic letters are 140 bytes of UTF-8.
      {cyrillic(70) + "\n", 71, 2},
      {cyrillic(300) + "\n", 131, 4},
      // A tab reaches the next multiple of 8: 13 tabs and a letter take 105 columns.
      {std::string(13, '\t') + "x\n", 106, 3},
      {"#define X\t\t1\n", 26, 1},
      // Bytes of a single-byte code page count one each.
      {std::string(70, '\xE9') + "\n", 71, 2},
  };
  // clang-format on
  for (const Case& c : cases) {
    // The short line in front shows that the longest line is reported, not the first.
    Sampled s(dir, "short\n" + c.line);
    EXPECT_EQ(s.longest, c.longest) << c.line.size();
    EXPECT_EQ(classify_line_length(s.longest), c.line_class) << c.line.size();
  }
  // -1 is what load_sample returns when memory runs out; it falls into the lowest class.
  EXPECT_EQ(classify_line_length(-1), 1);
  EXPECT_EQ(classify_line_length(0), 1);
}

TEST_F(AnalysisTest, SampleHoldsTheFirst264LinesExactlyAsRead) {
  std::string bytes = "first\r\n" + std::string(131, 'y') + "\n";
  for (int i = 0; i < 300; ++i) bytes += (i == 280 ? std::string(150, 'z') : std::string("line")) + "\n";
  // The line of 131 characters fills one piece, and its own line feed becomes the next entry. The
  // line feed added to the piece is not counted, so the result is 131 and not 132.
  EXPECT_EQ(sample(bytes), 131);
  EXPECT_EQ(loaded.entries[0], "first\n");
  EXPECT_EQ(loaded.entries[1], std::string(131, 'y') + "\n");  // a piece, given its line feed
  EXPECT_EQ(loaded.entries[2], "\n");
  EXPECT_EQ(loaded.entries[263], "line\n");
  // Line 281 (150 characters) lies beyond the sample and is never measured.
  EXPECT_EQ(Sampled(dir, lines(264) + std::string(150, 'z') + "\n").longest, 5);
}

TEST_F(AnalysisTest, EmptyFileLeavesEveryEntryEmpty) {
  EXPECT_EQ(sample(""), 0);
  for (const auto& entry : loaded.entries) EXPECT_FALSE(entry.has_value());
}

TEST_F(AnalysisTest, MemoryRunningOutKeepsTheLinesReadSoFar) {
  faults.sample_lines = 3;
  // The three lines kept are 91 characters long, yet the result is -1: the failure replaces the
  // length, while the entries stay usable.
  EXPECT_EQ(sample(lines(10, std::string(90, 'x') + "\n")), -1);
  EXPECT_TRUE(loaded.entries[2].has_value());
  EXPECT_FALSE(loaded.entries[3].has_value());
}

TEST_F(AnalysisTest, FormfeedVerdictThresholds) {
  struct Case {
    const char* name;
    std::string bytes;
    FormfeedVerdict verdict;
  };
  using enum FormfeedVerdict;
  const std::vector<Case> cases = {
      {"empty file", "", none},
      {"no formfeed", lines(300), none},
      {"only in the first line", with_formfeeds(300, {0}), none},
      {"3 in 264 lines", with_formfeeds(300, {5, 70, 263}), too_few},
      {"4 in 264 lines", with_formfeeds(300, {5, 70, 140, 263}), enough},
      {"4 in one line", lines(10) + "\f\f\f\f\n" + lines(280), enough},
      {"beyond the sample do not count", with_formfeeds(300, {5, 70, 140, 264, 280}), too_few},
      {"150 lines with one", with_formfeeds(150, {40}), too_few},
      {"131 lines with one", with_formfeeds(131, {40}), enough},
  };
  for (const Case& c : cases) {
    Sampled s(dir, c.bytes);
    EXPECT_EQ(formfeed_verdict(s.sample), c.verdict) << c.name;
  }
}

TEST_F(AnalysisTest, FormfeedCountStopsAtTheFirstEmptyEntry) {
  loaded.entries[1] = "a\n";
  loaded.entries[3] = "\f\n";  // after the gap: not examined
  EXPECT_EQ(formfeed_verdict(loaded), FormfeedVerdict::none);
}

TEST_F(AnalysisTest, BlankLinePagesVerdict) {
  // Exactly 66 lines, the last two blank, so four of them fill the 264-line sample.
  std::string block_spaces = lines(64) + "  \t\n\f\n";
  struct Case {
    const char* name;
    std::string bytes;
    bool verdict;
  };
  const std::vector<Case> cases = {
      {"empty file", "", true},
      {"64 lines", lines(64), true},
      {"65 lines ending in text", lines(65), false},
      {"66 lines, last two blank", lines(64) + "\n\n", true},
      {"blocks end in spaces, tabs or formfeeds only", block_spaces + block_spaces + block_spaces + block_spaces, true},
      {"one visible character ends a block", lines(64) + "\n.\n", false},
      {"the third block ends in text", lines(64) + "\n\n" + lines(64) + "\n\n" + lines(66), false},
      {"NUL counts as blank", lines(64) + std::string("\0\n\0\n", 4), true},
  };
  for (const Case& c : cases) {
    Sampled s(dir, c.bytes);
    EXPECT_EQ(blank_line_verdict(s.sample), c.verdict) << c.name;
  }
}

TEST(LineHasText, OnlyVisibleCharactersCount) {
  EXPECT_EQ(line_has_text(std::nullopt), 0);
  EXPECT_EQ(line_has_text(std::string()), 0);
  EXPECT_EQ(line_has_text(std::string(" \t\f\n", 4)), 0);
  // The length is given because the literal would otherwise end at its first NUL.
  EXPECT_EQ(line_has_text(std::string("\0 ", 2)), 0);
  EXPECT_EQ(line_has_text(std::string("x")), 1);
  // A control character such as \x01 counts as text, unlike NUL, tab and formfeed.
  EXPECT_EQ(line_has_text(std::string("  \x01\n")), 1);
}

// No text: nothing but blanks, formfeeds, line ends and NUL bytes, in the sample and
// after it. NULs print nothing, so a file of them would give blank sheets only. A
// pipe looked at past its sample still gives every byte when it is read again.
TEST(HoldsNoText, OnlyBlanksFormfeedsLineEndsAndNulsHoldNone) {
  const std::string blank_lines(300, '\n');
  struct Case {
    const char* name;
    std::string bytes;
    bool no_text;
  };
  const std::vector<Case> cases = {
      {"empty", "", true},
      {"only formfeeds", std::string(500, '\f'), true},
      {"formfeed pages of nothing", "\f\n\f\n\f\n", true},
      {"only carriage returns", "\r\r\r\r", true},
      {"blanks and tabs", "  \t \n\t\n   \n", true},
      {"NUL bytes", std::string(40, '\0') + "\n", true},
      {"text after a Ctrl-Z is not read", std::string("\n\n\x1A") + "TEXT\n", true},
      {"one visible character", "\f\f x\f", false},
      {"a control character is text", "\x01\n", false},
      {"300 blank lines", blank_lines, true},
      {"text after 300 blank lines", blank_lines + "late text\n", false},
  };
  ScratchDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(dir.file("case.txt"), c.bytes);
    LineReader input;
    ASSERT_TRUE(input.open(dir.file("case.txt")));
    Sample sample;
    load_sample(input, sample);
    EXPECT_EQ(holds_no_text(sample, input), c.no_text);
  }
  // Through a pipe: looked at past the sample, then read again from its first byte.
  testing_support::PipeFeed feed(blank_lines + "late text\n");
  LineReader input;
  ASSERT_TRUE(input.open(feed.path()));
  Sample sample;
  load_sample(input, sample);
  EXPECT_FALSE(holds_no_text(sample, input));
  EXPECT_EQ(end_sample(input), 0);
  std::string again;
  for (std::string_view line; input.read_line(line);) again += line;
  EXPECT_EQ(again, blank_lines + "late text\n");
}

TEST(MakeGutter, WidthInSpacesAtLeastOne) {
  EXPECT_EQ(make_gutter(12), std::string(12, ' '));
  EXPECT_EQ(make_gutter(16), std::string(16, ' '));
  EXPECT_EQ(make_gutter(1), " ");
  EXPECT_EQ(make_gutter(0), " ");
  EXPECT_EQ(make_gutter(-5), " ");
}

// A Ctrl-Z that cuts the text short is found the same way ahead of the split (by
// name) and by the reader that stopped at it, by line and by the line mover alike,
// also where it lies blocks from the start.
TEST(ControlZCut, TheLookAheadAndTheReaderAgree) {
  struct Case {
    const char* what;
    std::string bytes;
    std::optional<ControlZCut> cut;
  };
  std::string lines_99;
  for (int i = 1; i <= 99; ++i) lines_99 += "line " + std::to_string(i) + "\n";
  const std::string blocks_of_text = lines(20000, std::string(49, 'x') + "\n");  // 1,000,000 bytes
  // clang-format off
  const Case cases[] = {
      {"in line 100", lines_99 + "line\x1A 100\nline 101\n", ControlZCut{100, 14}},
      {"after CR LF lines", "a\r\nb\r\n\x1Ax", ControlZCut{3, 1}},
      {"inside a long line's piece", std::string(200, 'a') + "\x1A" "b\n", ControlZCut{1, 2}},
      {"the first of two", "a\x1A" "b\x1A" "c", ControlZCut{1, 3}},
      {"blocks from the start", blocks_of_text + "\x1A" + blocks_of_text, ControlZCut{20001, 1000000}},
      {"only line ends and blanks after it", "a\n\x1A\r\n \t\x1A\n", std::nullopt},
      {"at the end", "a\nb\n\x1A", std::nullopt},
      {"none", "a\nb\n", std::nullopt},
  };
  // clang-format on
  const auto same = [](const std::optional<ControlZCut>& a, const std::optional<ControlZCut>& b) {
    // Once both are known to be set or both empty, testing `a` alone is enough before reading
    // either.
    return a.has_value() == b.has_value() && (!a || (a->line == b->line && a->bytes_left_out == b->bytes_left_out));
  };
  ScratchDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_file(dir.file("cut.txt"), c.bytes);
    EXPECT_TRUE(same(find_control_z_cut(dir.file("cut.txt")), c.cut)) << "ahead";
    LineReader by_line(4096);
    ASSERT_TRUE(by_line.open(dir.file("cut.txt")));
    // The body is empty on purpose: the reader must run to its end before it can report the cut
    // that stopped it.
    for (std::string_view line; by_line.read_line(line);) {
    }
    EXPECT_TRUE(same(by_line.control_z_cut(), c.cut)) << "by line";
    LineReader moved(4096);
    PageFileWriter out;
    ASSERT_TRUE(moved.open(dir.file("cut.txt")) && out.open(dir.file("CUT.1ST")));
    // A call that moves fewer than the 66 lines asked for has reached the end of the text.
    while (moved.copy_lines(out, "    ", 66, no_stop_byte).moved == 66) {
    }
    EXPECT_TRUE(same(moved.control_z_cut(), c.cut)) << "moved";
    out.close();
    // Each case starts without an output file from the one before.
    std::filesystem::remove(dir.file("CUT.1ST"));
  }
}

}  // namespace
}  // namespace pagetwin
