#include "platform/dos_path.h"

#include <gtest/gtest.h>

namespace pagetwin {
namespace {

TEST(DosPath, SplitFindsTheExtensionInTheLastComponentOnlyAndJoinGivesThePathBack) {
  struct Case {
    std::string path, directory, base, extension;
  };
  // clang-format off
  const Case cases[] = {
      {"a/b/c.d", "a/b/", "c", ".d"},
      {"c.d", "", "c", ".d"},
      {"/abs", "/", "abs", ""},
      {"a/b.c/d.e.f", "a/b.c/", "d.e", ".f"},  // the last dot of the name starts the extension
      {"a.b/c", "a.b/", "c", ""},              // a dot in a directory name only
      {"dir/", "dir/", "", ""},                // a trailing slash: no name at all
      {"dir.d/", "dir.d/", "", ""},
      {".profile", "", ".profile", ""},        // a hidden file's name is not an extension
      {"dir/.notes.txt", "dir/", ".notes", ".txt"},
      {"..", "", "..", ""},
      {"docs/.hidden", "docs/", ".hidden", ""},
      {"name.", "", "name", "."},
      {"", "", "", ""},
  };
  // clang-format on
  for (const Case& c : cases) {
    const PathParts parts = split_path(c.path);
    EXPECT_EQ(parts.directory, c.directory) << c.path;
    EXPECT_EQ(parts.base, c.base) << c.path;
    EXPECT_EQ(parts.extension, c.extension) << c.path;
    EXPECT_EQ(join_path(parts), c.path);
  }
}

}  // namespace
}  // namespace pagetwin
