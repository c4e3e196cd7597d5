/*
 * Checks how page_file_name derives a page file's name from the typed input name, an extension and
 * an optional output directory.
 */
#include "pages/page_names.h"

#include <gtest/gtest.h>

namespace pagetwin {
namespace {

TEST(PageNames, KeepTheDirectoryAndUpperCaseTheBase) {
  struct Case {
    std::string typed;
    std::string odd;
  };
  // Only the last extension of the base is replaced, so "a.b.c" becomes "A.B.1ST"; a dot in a
  // directory, as in "dir.d/noext", is not taken for one.
  const Case cases[] = {
      {"report.txt", "REPORT.1ST"},
      {"report", "REPORT.1ST"},
      {"docs/Sub.dir/report.txt", "docs/Sub.dir/REPORT.1ST"},
      {"/home/Ann/a.b.c", "/home/Ann/A.B.1ST"},
      {"a-very-long-file-name-indeed.text", "A-VERY-LONG-FILE-NAME-INDEED.1ST"},
      {"./x.TXT", "./X.1ST"},
      {"dir.d/noext", "dir.d/NOEXT.1ST"},
      {"caf\xC3\xA9.txt", "CAF\xC3\xA9.1ST"},  // only ASCII letters change
      {"x.1st", "X.1ST"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(page_file_name(c.typed, odd_extension), c.odd) << c.typed;
  }
  EXPECT_EQ(page_file_name("docs/report.txt", even_extension), "docs/REPORT.2ND");
}

TEST(PageNames, AnOutputDirectoryTakesThePlaceOfTheInputsOwn) {
  struct Case {
    std::string typed, output_dir, odd;
  };
  // A slash already ending the output directory is not doubled, and an empty directory leaves the
  // input's own in place.
  const Case cases[] = {
      {"docs/report.txt", "out", "out/REPORT.1ST"},
      {"report.txt", "/tmp/out/", "/tmp/out/REPORT.1ST"},
      {"/media/cd/Notes.txt", ".", "./NOTES.1ST"},
      {"docs/report.txt", "", "docs/REPORT.1ST"},
  };
  for (const Case& c : cases) EXPECT_EQ(page_file_name(c.typed, odd_extension, c.output_dir), c.odd) << c.typed;
}

}  // namespace
}  // namespace pagetwin
