/*
 * Runs BinaryReader over real files in a scratch directory, through open, read_line, tell and
 * seek. The first test reads one file in order, so each expected piece and position depends on the
 * calls before it. The second offers paths that open must refuse and checks that the reader then
 * acts as closed.
 */
#include "platform/binary_reader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "test_support.h"

namespace pagetwin {
namespace {

using testing_support::ScratchDir;
using testing_support::write_file;

TEST(BinaryReader, ReadsPiecesOfAtMostTheGivenSizeAndSeeks) {
  ScratchDir dir;
  write_file(dir.file("h"), "abc\r\n" + std::string(100, 'x') + "\r\nend");
  BinaryReader reader;
  ASSERT_TRUE(reader.open(dir.file("h")));
  std::string line;
  ASSERT_TRUE(reader.read_line(line, 79));
  EXPECT_EQ(line, "abc\r\n");
  ASSERT_TRUE(reader.read_line(line, 79));
  EXPECT_EQ(line, std::string(79, 'x'));
  ASSERT_TRUE(reader.read_line(line, 79));
  EXPECT_EQ(line, std::string(21, 'x') + "\r\n");
  // The three pieces so far take 5 + 79 + 23 = 107 bytes, as both bytes of each CR LF count.
  EXPECT_EQ(reader.tell(), 107);
  ASSERT_TRUE(reader.read_line(line, 79));
  EXPECT_EQ(line, "end");
  EXPECT_FALSE(reader.read_line(line, 79));
  EXPECT_TRUE(reader.seek(1));
  ASSERT_TRUE(reader.read_line(line, 79));
  EXPECT_EQ(line, "bc\r\n");
  // A refused seek leaves the position alone: still 5, after 1 + 4 bytes.
  EXPECT_FALSE(reader.seek(-1));
  EXPECT_EQ(reader.tell(), 5);
}

// A FIFO with nothing at its other end must not hold the open, and a device such as
// /dev/zero would never end.
TEST(BinaryReader, RefusesAnythingButARegularFileWithoutBlocking) {
  ScratchDir dir;
  ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
  for (const std::string& path :
       {dir.path().string(), dir.file("missing"), dir.file("fifo"), std::string("/dev/zero")}) {
    BinaryReader reader;
    EXPECT_FALSE(reader.open(path)) << path;
    EXPECT_FALSE(reader.is_open()) << path;
    std::string line;
    EXPECT_FALSE(reader.read_line(line, 79)) << path;
    EXPECT_EQ(reader.tell(), -1) << path;
  }
}

}  // namespace
}  // namespace pagetwin
