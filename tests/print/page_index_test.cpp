// Page starts found in page files, and pages sent back in any order with what a
// page needs so that the next one starts a new sheet.
#include "print/page_index.h"

#include <sys/stat.h>

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "test_support.h"

namespace pagetwin {
namespace {

using testing_support::ScratchDir;
using testing_support::write_file;

std::string lines(int count, char letter) {
  std::string out;
  for (int i = 0; i < count; ++i) out += std::string(3, letter) + "\r\n";
  return out;
}
std::string empty_lines(int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += "\r\n";
  return out;
}

class StringSink : public ByteSink {
 public:
  bool write(std::string_view bytes, std::string*) override {
    got.append(bytes);
    return true;
  }
  std::string got;
};

class PageIndexTest : public ::testing::Test {
 protected:
  // The page starts of `bytes` as a page file, read as sheets, or with its formfeed
  // pages joined whole.
  std::vector<uint64_t> starts(const std::string& bytes, bool joined = false) {
    write_file(dir.file("PAGES.1ST"), bytes);
    PageFile file;
    std::string error;
    EXPECT_TRUE(file.open(dir.file("PAGES.1ST"), PageBreaks::formfeeds, &error)) << error;
    if (joined) file.join_formfeed_pages();
    EXPECT_EQ(file.index().ends.size(), file.index().starts.size());
    return file.index().starts;
  }
  // What a job of `plan` over `bytes` sends, its pages ending as `breaks` says.
  std::string sent(const std::string& bytes, PageBreaks breaks, const JobPlan& plan) {
    write_file(dir.file("PAGES.2ND"), bytes);
    PageFile file;
    EXPECT_TRUE(file.open(dir.file("PAGES.2ND"), breaks, nullptr));
    StringSink sink;
    std::string error;
    EXPECT_TRUE(send_pages(
        file, plan, breaks, sink, [](int64_t) { return true; }, &error))
        << error;
    return sink.got;
  }
  ScratchDir dir;
};

// Every page file is read as a printer makes sheets of it, so that pages of an
// earlier run of any layout are counted as the split counted them; a run's formfeed
// pages are then joined whole, however long.
TEST_F(PageIndexTest, PagesStartWhereAPrinterEndsASheetAndFormfeedPagesJoinWhole) {
  const std::string a = lines(66, 'a'), b = lines(66, 'b'), c = lines(10, 'c');
  const uint64_t A = a.size(), B = b.size(), C = c.size();
  struct Case {
    std::string bytes;
    std::vector<uint64_t> sheets;
    std::vector<uint64_t> joined;
    uint64_t end;
  };
  // clang-format off
  const Case cases[] = {
      {"", {}, {}, 0},
      {a, {0}, {0}, A},  // a file ending at a sheet's end has no page after it
      {a + b + "cc", {0, A, A + B}, {0}, A + B + 2},
      {std::string(10, '\n'), {0}, {0}, 10},
      {"one\f", {0}, {0}, 4},
      {"one\ftwo\fthree", {0, 4, 8}, {0, 4, 8}, 13},
      {"\f\fx", {0, 1, 2}, {0, 1, 2}, 3},      // an empty page is a sheet too
      {"one\f\r\n", {0, 4}, {0, 4}, 6},        // a byte after the last formfeed makes a page
      {"one\f\r\r", {0}, {0}, 4},              // carriage returns alone make none
      {a + "\f" + b, {0, A, A + 1}, {0, A + 1}, A + 1 + B},  // 66 lines then a formfeed: two sheets
      {a + c + "\f" + c + "\f", {0, A, A + C + 1}, {0, A + C + 1}, A + 2 * C + 2},  // a 76-line page
      {a + c + "\f" + a, {0, A, A + C + 1}, {0, A + C + 1}, A + C + 1 + A},
  };
  // clang-format on
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::PrintToString(k.bytes.substr(0, 20)) + " of " + std::to_string(k.bytes.size()));
    EXPECT_EQ(starts(k.bytes), k.sheets);
    EXPECT_EQ(starts(k.bytes, true), k.joined);
    PageFile file;
    ASSERT_TRUE(file.open(dir.file("PAGES.1ST"), PageBreaks::formfeeds, nullptr));
    EXPECT_EQ(file.index().end, k.end);
  }
}

TEST_F(PageIndexTest, ReversedPagesOfLinesAreCompletedWhereAnotherFollows) {
  const std::string one = lines(66, 'a'), two = lines(66, 'b'), short_last = lines(9, 'c') + "cc";
  // Three pages, two sheets of fronts: the short last page goes first, so it gets its
  // line end and is filled up to 66 lines; page 1, now last, is sent as it is.
  EXPECT_EQ(sent(one + two + short_last, PageBreaks::lines, JobPlan(3, 3, 1, true)),
            short_last + "\r\n" + empty_lines(56) + two + one);
  // In order the file's bytes go out unchanged.
  EXPECT_EQ(sent(one + two + short_last, PageBreaks::lines, JobPlan(3, 3, 1, false)), one + two + short_last);
  // A blank page: 66 empty lines; a second copy begins on a sheet of its own.
  EXPECT_EQ(sent(one + lines(5, 'd'), PageBreaks::lines, JobPlan(2, 3, 2, false)),
            one + lines(5, 'd') + empty_lines(61) + empty_lines(66) + one + lines(5, 'd') + empty_lines(61) +
                empty_lines(66));
}

TEST_F(PageIndexTest, ReversedFormfeedPagesEachEndWithAFormfeed) {
  EXPECT_EQ(sent("A\fB\fC", PageBreaks::formfeeds, JobPlan(3, 3, 1, true)), "C\fB\fA\f");
  EXPECT_EQ(sent("A\fB\f", PageBreaks::formfeeds, JobPlan(2, 3, 1, true)), "\fB\fA\f");
  EXPECT_EQ(sent("A\f\fC\f", PageBreaks::formfeeds, JobPlan(3, 3, 1, true)), "C\f\fA\f");
  EXPECT_EQ(sent("A\fB", PageBreaks::formfeeds, JobPlan(2, 2, 2, false)), "A\fB\fA\fB");
  // In a job with formfeed pages the lines may stand closer than 66 a sheet: a full
  // sheet of lines ends with a formfeed in place of its last line feed, and a short
  // one with a formfeed after it; the last page of the job goes as it is.
  const std::string full = lines(66, 'a'), cut = full.substr(0, full.size() - 1);
  EXPECT_EQ(sent(full + "x\r\n", PageBreaks::formfeeds, JobPlan(2, 2, 1, true)), "x\r\n\f" + full);
  EXPECT_EQ(sent(full + full, PageBreaks::formfeeds, JobPlan(2, 2, 1, false)), cut + "\f" + full);
}

TEST_F(PageIndexTest, TheLongestPageIsCountedAsAPrinterCountsLines) {
  struct Case {
    std::string bytes;
    PageBreaks breaks;
    int longest;
  };
  const Case cases[] = {
      {lines(66, 'a') + lines(10, 'b'), PageBreaks::lines, 66},
      {"a\r\nb\r\nc\f"
       "d\f",
       PageBreaks::formfeeds, 3},  // the formfeed ends the last line
      {"a\r\nb\r\nc\r\n\f"
       "d\f",
       PageBreaks::formfeeds, 4},  // a formfeed after a full sheet is one more
      {"a\r\nb\r\n", PageBreaks::formfeeds, 2},
      {"\f\f", PageBreaks::formfeeds, 1},
      {"", PageBreaks::formfeeds, 0},
  };
  for (const Case& c : cases) {
    write_file(dir.file("P.1ST"), c.bytes);
    PageFile file;
    ASSERT_TRUE(file.open(dir.file("P.1ST"), c.breaks, nullptr));
    std::string error;
    EXPECT_EQ(longest_page_lines(file, &error), c.longest) << testing::PrintToString(c.bytes);
  }
}

TEST_F(PageIndexTest, SendingStopsWhenAskedAndAtAFileThatShrank) {
  write_file(dir.file("P.1ST"), lines(66, 'a') + lines(66, 'b'));
  PageFile file;
  ASSERT_TRUE(file.open(dir.file("P.1ST"), PageBreaks::lines, nullptr));
  StringSink sink;
  std::string error;
  std::vector<int64_t> asked;
  EXPECT_FALSE(send_pages(
      file, JobPlan(2, 2, 1, false), PageBreaks::lines, sink,
      [&](int64_t sent) {
        asked.push_back(sent);
        return sent < 1;
      },
      &error));
  EXPECT_EQ(asked, (std::vector<int64_t>{0, 1}));

  write_file(dir.file("P.1ST"), "short");
  StringSink after;
  EXPECT_FALSE(send_pages(
      file, JobPlan(2, 2, 1, false), PageBreaks::lines, after, [](int64_t) { return true; }, &error));
  EXPECT_EQ(error, "the page file became shorter");
}

// A duplex job interleaves the two files sheet by sheet, copy after copy, with a
// blank back for an odd count wherever a further sheet follows.
TEST_F(PageIndexTest, ADuplexJobInterleavesFrontsAndBacks) {
  const auto pages_of = [](const std::string& letters) {
    std::string out;
    for (char c : letters) out += lines(66, c);
    return out;
  };
  struct Case {
    std::string fronts, backs;
    int copies;
    std::string expected;  // a letter a page, '-' for a blank page
  };
  const Case cases[] = {
      {"a", "", 1, "a"},           {"a", "", 2, "a-a"}, {"ac", "b", 1, "abc"}, {"ac", "b", 3, "abc-abc-abc"},
      {"ac", "bd", 2, "abcdabcd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fronts + "|" + c.backs + " x" + std::to_string(c.copies));
    write_file(dir.file("D.1ST"), pages_of(c.fronts));
    write_file(dir.file("D.2ND"), pages_of(c.backs));
    PageFile fronts, backs;
    ASSERT_TRUE(fronts.open(dir.file("D.1ST"), PageBreaks::lines, nullptr));
    ASSERT_TRUE(backs.open(dir.file("D.2ND"), PageBreaks::lines, nullptr));
    EXPECT_EQ(duplex_pages(fronts, backs, c.copies), static_cast<int64_t>(c.expected.size()));
    std::string expected;
    for (char p : c.expected) expected += p == '-' ? empty_lines(66) : lines(66, p);
    StringSink sink;
    std::string error;
    int64_t asked = 0;
    EXPECT_TRUE(send_duplex_pages(
        fronts, backs, c.copies, PageBreaks::lines, sink, [&](int64_t) { return ++asked, true; }, &error));
    EXPECT_EQ(asked, static_cast<int64_t>(c.expected.size()));
    EXPECT_TRUE(sink.got == expected);
  }
}

// A FIFO with nothing at its other end is refused at once, never waited on in open().
TEST_F(PageIndexTest, ADirectoryAFifoOrAMissingFileIsRefusedWithItsReason) {
  ASSERT_EQ(mkfifo(dir.file("FIFO.1ST").c_str(), 0600), 0);
  const std::pair<std::string, const char*> cases[] = {
      {dir.file("MISSING.1ST"), "No such file or directory"},
      {dir.path().string(), "Is a directory"},
      {dir.file("FIFO.1ST"), "not a regular file"},
  };
  for (const auto& [path, reason] : cases) {
    PageFile file;
    std::string error;
    EXPECT_FALSE(file.open(path, PageBreaks::lines, &error)) << path;
    EXPECT_EQ(error, reason) << path;
  }
}

}  // namespace
}  // namespace pagetwin
