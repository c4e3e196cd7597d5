#include "platform/dos_path.h"

#include <gtest/gtest.h>

namespace pagetwin {
namespace {

TEST(DosPath, PageFileNamesKeepTheDirectoryAndUpperCaseTheBase) {
  struct Case {
    std::string typed;
    std::string odd;
  };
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
    EXPECT_EQ(page_file_name(c.typed, ".1ST"), c.odd) << c.typed;
  }
  EXPECT_EQ(page_file_name("docs/report.txt", ".2ND"), "docs/REPORT.2ND");
}

TEST(DosPath, SplitAndJoinRoundTrip) {
  for (const char* path : {"a/b/c.d", "c.d", "/abs", "dir/", ".hidden", "a.b/c", ""}) {
    const PathParts parts = split_path(path);
    EXPECT_EQ(join_path(parts), path);
  }
  const PathParts parts = split_path("a/b.c/d.e.f");
  EXPECT_EQ(parts.directory, "a/b.c/");
  EXPECT_EQ(parts.base, "d.e");
  EXPECT_EQ(parts.extension, ".f");
}

}  // namespace
}  // namespace pagetwin
