#include "pages/page_files.h"

#include <gtest/gtest.h>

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

TEST(PageFiles, PagesHeldByLayout) {
  struct Case {
    const char* what;
    std::string bytes;
    Layout layout;
    long pages;
  };
  const Case cases[] = {
      {"empty", "", Layout::numbered, 0},
      {"two numbered pages", crlf_lines(132), Layout::numbered, 2},
      {"a short last page", crlf_lines(70), Layout::fixed, 2},
      {"a last line without line feed", crlf_lines(66) + "end", Layout::fixed, 2},
      {"one long line", std::string(500, 'x') + "\r\n", Layout::fixed, 1},
      {"pages ended by formfeeds in 66-line layouts, as --formfeeds writes them", formfeed_ended(100), Layout::fixed,
       100},
      {"numbered pages ended by formfeeds", formfeed_ended(3) + crlf_lines(10), Layout::numbered, 4},
      {"pages closed by formfeeds", "a\r\nb\f\r\nc\f\r\n", Layout::formfeeds, 2},
      {"pages opened by formfeeds", "a\r\n    \fb\r\n    \fc\r\n", Layout::formfeeds, 3},
      {"blanks after the last formfeed", "a\f\r\n \t\r\n", Layout::formfeeds, 1},
      // A printer gives the page between the two formfeeds a sheet of its own.
      {"only blanks between two formfeeds", "a\f\r\n    \f\r\nb\r\n", Layout::formfeeds, 3},
      {"a blank page", "a\r\n\f\fb\r\n\f", Layout::formfeeds, 3},
      {"text and no formfeed", "a\r\nb\r\n", Layout::formfeeds, 1},
  };
  ScratchDir dir;
  for (const Case& c : cases) {
    write_file(dir.file("PAGES.1ST"), c.bytes);
    EXPECT_EQ(pages_held(dir.file("PAGES.1ST"), c.layout), std::optional<long>(c.pages)) << c.what;
  }
  EXPECT_EQ(pages_held(dir.file("MISSING.1ST"), Layout::fixed), std::nullopt);
  EXPECT_EQ(pages_held(dir.path().string(), Layout::fixed), std::nullopt) << "a directory";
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

}  // namespace
}  // namespace pagetwin
