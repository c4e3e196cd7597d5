#include "pages/page_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "pages/written_page_files.h"
#include "test_support.h"

namespace pagetwin {
namespace {

using testing_support::read_file;
using testing_support::ScratchDir;
using testing_support::write_file;

std::string crlf_lines(int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += "line\r\n";
  return out;
}

// `count` pages of 66 lines, each ending in CR FF on its last line.
std::string formfeed_ended(int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += crlf_lines(65) + "line\r\f";
  return out;
}

// One rule, whatever layout wrote the file: 66 lines or a formfeed make a sheet.
TEST(PageFiles, PagesHeldAreTheSheetsAPrinterMakes) {
  struct Case {
    const char* what;
    std::string bytes;
    long pages;
  };
  const Case cases[] = {
      {"empty", "", 0},
      {"two numbered pages", crlf_lines(132), 2},
      {"a short last page", crlf_lines(70), 2},
      {"a last line without line feed", crlf_lines(66) + "end", 2},
      {"one long line", std::string(500, 'x') + "\r\n", 1},
      {"pages ended by formfeeds in 66-line layouts, as --formfeeds writes them", formfeed_ended(100), 100},
      {"numbered pages ended by formfeeds", formfeed_ended(3) + crlf_lines(10), 4},
      // The line end behind the last formfeed is fed on a sheet of its own.
      {"pages closed by formfeeds", "a\r\nb\f\r\nc\f\r\n", 3},
      {"pages opened by formfeeds", "a\r\n    \fb\r\n    \fc\r\n", 3},
      // Fed on from the formfeed, the printer ends the job with that sheet.
      {"blanks after the last formfeed", "a\f\r\n \t\r\n", 2},
      // A printer gives the page between the two formfeeds a sheet of its own.
      {"only blanks between two formfeeds", "a\f\r\n    \f\r\nb\r\n", 3},
      {"a blank page", "a\r\n\f\fb\r\n\f", 3},
      // A printer feeds a sheet at the 66th line feed, and another at a formfeed after it.
      {"a formfeed after 66 lines", crlf_lines(66) + "\f", 2},
      {"a blank page ended by a formfeed", formfeed_ended(1) + "\f", 2},
      {"text and no formfeed", "a\r\nb\r\n", 1},
      // A formfeed page longer than a sheet runs onto more sheets.
      {"a formfeed page of 95 lines", crlf_lines(95) + "\f", 2},
      {"a formfeed page of 150 lines", crlf_lines(150) + "\f" + crlf_lines(3) + "\f", 4},
      {"numbered pages, then formfeed pages", crlf_lines(132) + "\f" + crlf_lines(21) + "\f", 4},
  };
  ScratchDir dir;
  for (const Case& c : cases) {
    write_file(dir.file("PAGES.1ST"), c.bytes);
    EXPECT_EQ(pages_held(dir.file("PAGES.1ST")), std::optional<long>(c.pages)) << c.what;
  }
  EXPECT_EQ(pages_held(dir.file("MISSING.1ST")), std::nullopt);
  EXPECT_EQ(pages_held(dir.path().string()), std::nullopt) << "a directory";
}

// Whether pages may go behind what a page file holds: its last line must be whole.
// Its last sheet, when no 66th line or formfeed has ended it, is completed before
// pages follow, in every layout: empty lines, or a formfeed in the formfeed layout.
TEST(PageFiles, AppendedToOnlyWhenTheyEndOnAWholePage) {
  const std::string footer = "\r\n\r\n            Page 3\r\n\r\n\r\n\r\n\r\n\r\n";
  const std::string mid_line = "It ends in the middle of a line.";
  struct Case {
    const char* what;
    std::string bytes;
    Layout layout;
    std::string reason;  // empty: whole
    long pages = 0;      // when whole
    int lines_short = 0;
    bool open_sheet = false;
  };
  const Case cases[] = {
      {"empty", "", Layout::fixed, ""},
      {"a torn line", crlf_lines(66) + "li", Layout::fixed, mid_line},
      {"a torn line end", crlf_lines(66) + "line\r", Layout::formfeeds, mid_line},
      {"a torn line in the formfeed layout", "a\r\n\fb", Layout::formfeeds, mid_line},
      {"whole lines in the formfeed layout", "a\r\nb\r\n", Layout::formfeeds, "", 1, 0, true},
      {"formfeed pages", "a\r\n\fb\r\n\f", Layout::formfeeds, "", 2},
      {"only blanks after the last formfeed", "a\r\n\f\r\n", Layout::formfeeds, "", 2, 0, true},
      {"two 66-line pages", crlf_lines(132), Layout::fixed, "", 2},
      {"a short last 66-line page", crlf_lines(70), Layout::fixed, "", 2, 62},
      {"one short page", "hello\r\nworld\r\n", Layout::fixed, "", 1, 64},
      {"a page ended by a formfeed", crlf_lines(66) + crlf_lines(10) + "\f", Layout::fixed, "", 2},
      {"66 lines after the last formfeed", "a\f" + crlf_lines(66), Layout::fixed, "", 2},
      {"a short page after the last formfeed", crlf_lines(66) + "\f" + crlf_lines(5), Layout::fixed, "", 3, 61},
      {"a numbered page", crlf_lines(58) + footer, Layout::numbered, "", 1},
      {"a numbered page a line short", crlf_lines(57) + footer, Layout::numbered, "", 1, 1},
      {"a numbered page cut back inside its footer", crlf_lines(58) + footer.substr(0, footer.size() - 4),
       Layout::numbered, "", 1, 2},
      // Numbered pages behind those of another layout, or behind the blank page that pairs them.
      {"the short last page of 66-line pages", crlf_lines(150), Layout::numbered, "", 3, 48},
      {"the blank page", crlf_lines(66), Layout::numbered, "", 1},
      {"a text line where a footer would stand", crlf_lines(60) + "Page \r\n\r\n\r\n\r\n\r\n\r\n", Layout::numbered, "",
       1},
      {"formfeed pages", "a\r\n\fb\r\n\f", Layout::numbered, "", 2},
      {"66 lines after the last formfeed, in the formfeed layout", "a\f" + crlf_lines(66), Layout::formfeeds, "", 2},
      {"numbered pages, in the formfeed layout", crlf_lines(132), Layout::formfeeds, "", 2},
      {"a short sheet, in the formfeed layout", crlf_lines(70), Layout::formfeeds, "", 2, 0, true},
      {"a numbered page ended by a formfeed", crlf_lines(58) + footer + "\f", Layout::numbered, "", 2},
      {"numbered pages ended by formfeeds", formfeed_ended(3), Layout::numbered, "", 3},
  };
  ScratchDir dir;
  const std::string path = dir.file("PAGES.1ST");
  for (const Case& c : cases) {
    write_file(path, c.bytes);
    SplitFailure failure = SplitFailure::none;
    std::string reason;
    PageFileHeld held;
    const bool whole = page_file_ends_whole({path, identity_of_path(path)}, c.layout, &held, &failure, &reason);
    EXPECT_EQ(whole, c.reason.empty()) << c.what;
    if (!c.reason.empty()) {
      EXPECT_EQ(failure, SplitFailure::page_file_cut_short) << c.what;
      EXPECT_EQ(reason, c.reason) << c.what;
      continue;
    }
    EXPECT_EQ(held.pages, c.pages) << c.what;
    EXPECT_EQ(held.lines_short, c.lines_short) << c.what;
    EXPECT_EQ(held.open_sheet, c.open_sheet) << c.what;
  }
  // Another file in the name's place is not looked at.
  write_file(dir.file("OTHER"), "x");
  SplitFailure failure = SplitFailure::none;
  std::string reason;
  PageFileHeld held;
  EXPECT_FALSE(
      page_file_ends_whole({path, identity_of_path(dir.file("OTHER"))}, Layout::fixed, &held, &failure, &reason));
  EXPECT_EQ(failure, SplitFailure::cannot_open_page_file);
  EXPECT_EQ(reason, "it was replaced by another file while it was opened");
}

// Both files are emptied, or neither: a file that is not the one held open stops
// the emptying before the other is touched.
TEST(PageFiles, EmptiesBothOrNeither) {
  ScratchDir dir;
  const std::string odd = dir.file("R.1ST"), even = dir.file("R.2ND"), other = dir.file("OTHER");
  write_file(odd, "odd pages\r\n");
  write_file(even, "even pages\r\n");
  write_file(other, "x");
  std::string failed, reason;

  EXPECT_FALSE(empty_page_files({{odd, identity_of_path(odd)}, {even, identity_of_path(other)}}, &failed, &reason));
  EXPECT_EQ(failed, even);
  EXPECT_FALSE(reason.empty());
  EXPECT_EQ(read_file(odd), "odd pages\r\n");
  EXPECT_EQ(read_file(even), "even pages\r\n");

  EXPECT_FALSE(empty_page_files({{odd, identity_of_path(odd)}, {dir.file("GONE"), {}}}, &failed, &reason));
  EXPECT_EQ(failed, dir.file("GONE"));
  EXPECT_EQ(reason, "No such file or directory");
  EXPECT_EQ(read_file(odd), "odd pages\r\n");

  EXPECT_TRUE(empty_page_files({{odd, identity_of_path(odd)}, {even, identity_of_path(even)}}, &failed, &reason));
  EXPECT_EQ(read_file(odd), "");
  EXPECT_EQ(read_file(even), "");
}

// One input's pages to a pair of page files per call: the page files are compared
// by identity, so that every way two inputs reach one pair is refused, and only that.
TEST(WrittenPageFiles, ASecondInputIsRefusedThePageFilesOfTheFirst) {
  struct Case {
    const char* what;
    PageFileNames first;  // the page files the first input's split wrote
    PageFileNames second;
    std::string refusal;  // empty: the second may be split
  };
  ScratchDir dir;
  const auto named = [&dir](const std::string& typed) { return page_file_names(dir.file(typed)); };
  std::filesystem::create_directory(dir.file("sub"));
  const std::string stdin_odd = dir.file("STDIN.1ST"), r_odd = dir.file("R.1ST");
  const Case cases[] = {
      // Both named after standard input, as two pipes, /dev/stdin twice and two /proc files are.
      {"two pipes", named("STDIN"), named("STDIN"),
       "its page file " + stdin_odd + " holds the pages of first, written in this run; nothing was written"},
      {"--name against a file", named("r.txt"), named("r"),
       "its page file " + r_odd + " holds the pages of first, written in this run; nothing was written"},
      {"another spelling of the directory", named("r.txt"), named("sub/../r.txt"),
       "its page file " + dir.file("sub/../R.1ST") + " (" + r_odd +
           ") holds the pages of first, written in this run; nothing was written"},
      {"a hard link to a page file", named("a.txt"), named("linked.txt"),
       "its page file " + dir.file("LINKED.2ND") + " (" + dir.file("A.2ND") +
           ") holds the pages of first, written in this run; nothing was written"},
      {"other page files", named("a.txt"), named("b.txt"), ""},
      {"page files the first left nothing in", named("gone.txt"), named("gone.txt"), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WrittenPageFiles written;
    if (c.first.odd != dir.file("GONE.1ST")) {
      write_file(c.first.odd, "pages\r\n");
      write_file(c.first.even, "pages\r\n");
    }
    if (c.second.even == dir.file("LINKED.2ND")) {
      ASSERT_EQ(::link(c.first.even.c_str(), c.second.even.c_str()), 0);
    }
    written.note(c.first, "first");
    EXPECT_EQ(written.refusal(c.second).value_or(""), c.refusal);
    std::filesystem::remove(c.second.even);
  }
}

}  // namespace
}  // namespace pagetwin
