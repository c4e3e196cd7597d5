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
  // The page starts of `bytes` as a page file.
  std::vector<uint64_t> starts(const std::string& bytes, PageBreaks breaks) {
    write_file(dir.file("PAGES.1ST"), bytes);
    PageFile file;
    std::string error;
    EXPECT_TRUE(file.open(dir.file("PAGES.1ST"), breaks, &error)) << error;
    EXPECT_EQ(file.index().end, bytes.size());
    return file.index().starts;
  }
  // What a job of `plan` over `bytes` sends.
  std::string sent(const std::string& bytes, PageBreaks breaks, const JobPlan& plan) {
    write_file(dir.file("PAGES.2ND"), bytes);
    PageFile file;
    EXPECT_TRUE(file.open(dir.file("PAGES.2ND"), breaks, nullptr));
    StringSink sink;
    std::string error;
    EXPECT_TRUE(send_pages(
        file, plan, sink, [](int64_t) { return true; }, &error))
        << error;
    return sink.got;
  }
  ScratchDir dir;
};

TEST_F(PageIndexTest, PagesStartAfterEvery66LinesOrEveryFormfeed) {
  const std::string a = lines(66, 'a'), b = lines(66, 'b');
  struct Case {
    std::string bytes;
    PageBreaks breaks;
    std::vector<uint64_t> starts;
  };
  // clang-format off
  const Case cases[] = {
      {"", PageBreaks::lines, {}},
      {a, PageBreaks::lines, {0}},  // a file ending at a page's end has no page after it
      {a + b + "cc", PageBreaks::lines, {0, a.size(), a.size() + b.size()}},
      {std::string(10, '\n'), PageBreaks::lines, {0}},
      {"", PageBreaks::formfeeds, {}},
      {"one\f", PageBreaks::formfeeds, {0}},
      {"one\ftwo\fthree", PageBreaks::formfeeds, {0, 4, 8}},
      {"\f\fx", PageBreaks::formfeeds, {0, 1, 2}},  // an empty page is a sheet too
      {"one\f\r\n", PageBreaks::formfeeds, {0, 4}},  // a byte after the last formfeed makes a page
      {a + "\f" + b, PageBreaks::formfeeds, {0, a.size() + 1}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes.substr(0, 20)) + " of " + std::to_string(c.bytes.size()));
    EXPECT_EQ(starts(c.bytes, c.breaks), c.starts);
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
      file, JobPlan(2, 2, 1, false), sink,
      [&](int64_t sent) {
        asked.push_back(sent);
        return sent < 1;
      },
      &error));
  EXPECT_EQ(asked, (std::vector<int64_t>{0, 1}));

  write_file(dir.file("P.1ST"), "short");
  StringSink after;
  EXPECT_FALSE(send_pages(
      file, JobPlan(2, 2, 1, false), after, [](int64_t) { return true; }, &error));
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
        fronts, backs, c.copies, sink, [&](int64_t) { return ++asked, true; }, &error));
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
