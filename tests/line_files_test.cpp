#include "platform/line_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <random>
#include <thread>
#include <vector>

#include "pages/page_ends.h"
#include "platform/columns.h"
#include "platform/signal_trap.h"
#include "test_support.h"
#include "text_model.h"

namespace pagetwin {
namespace {

using testing_support::cyrillic;
using testing_support::PipeFeed;
using testing_support::read_file;
using testing_support::ScratchDir;
using testing_support::write_file;

std::vector<std::string> read_all_lines(const std::string& path, size_t block_size = read_block_size) {
  LineReader reader(block_size);
  EXPECT_TRUE(reader.open(path));
  std::vector<std::string> lines;
  std::string_view line;
  while (reader.read_line(line)) lines.emplace_back(line);
  return lines;
}

TEST(LineReader, DeliversLinesAsDosTextMode) {
  const std::string a130(130, 'a'), a131(131, 'a'), a132(132, 'a');
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"empty file", "", {}},
      {"plain lines", "one\ntwo\n", {"one\n", "two\n"}},
      {"CR LF ends", "one\r\ntwo\r\n", {"one\n", "two\n"}},
      {"CR anywhere is dropped", "o\rne\r\r\n\r", {"one\n"}},
      {"CR-only line ends join", "a\rb\rc", {"abc"}},
      {"no final line feed", "one\ntwo", {"one\n", "two"}},
      {"Ctrl-Z ends the input", "one\ntw\x1Ao\nthree\n", {"one\n", "tw"}},
      {"Ctrl-Z first", "\x1A" "abc\n", {}},
      {"130 characters come whole", a130 + "\n", {a130 + "\n"}},
      {"131 characters come as a piece with its own line feed, then a bare line feed", a131 + "\n",
       {a131 + "\n", "\n"}},
      {"132 characters", a132 + "\n", {a131 + "\n", "a\n"}},
      {"131 characters end the input: a last line, no piece", a131, {a131}},
      {"131 characters before a Ctrl-Z", a131 + "\r\x1A", {a131}},
      {"300 characters without line feed", std::string(300, 'a'),
       {a131 + "\n", a131 + "\n", std::string(38, 'a')}},
      {"CR does not count towards the 131", a130 + "\r\n", {a130 + "\n"}},
      // 130 two-byte characters are 260 bytes: one line.
      {"a UTF-8 sequence is one character", cyrillic(130) + "\n", {cyrillic(130) + "\n"}},
      {"a piece ends between UTF-8 sequences", cyrillic(140) + "\n", {cyrillic(131) + "\n", cyrillic(9) + "\n"}},
      {"three- and four-byte sequences", "\xE2\x82\xAC\xF0\x9F\x98\x80" + a130 + "\n",
       {"\xE2\x82\xAC\xF0\x9F\x98\x80" + std::string(129, 'a') + "\n", "a\n"}},
      {"a byte outside a well-formed sequence is one character", std::string(131, '\xE9') + "\xE9\n",
       {std::string(131, '\xE9') + "\n", "\xE9\n"}},
      {"an overlong form and a surrogate are bytes", "\xC0\x80\xED\xA0\x80" + std::string(126, 'a') + "b\n",
       {"\xC0\x80\xED\xA0\x80" + std::string(126, 'a') + "\n", "b\n"}},
      {"a sequence cut by the end of the input is bytes", "ab\xE2\x82", {"ab\xE2\x82"}},
      // 16 tabs reach column 128; the 17th would reach 136.
      {"a tab reaches the next multiple of 8", std::string(17, '\t') + "x\n",
       {std::string(16, '\t') + "\n", "\tx\n"}},
      // "abc" and its tab take 8 columns, the line feed the 131st.
      {"a tab after text", "abc\t" + std::string(122, 'b') + "\n", {"abc\t" + std::string(122, 'b') + "\n"}},
      {"a tab after text, one column more", "abc\t" + std::string(123, 'b') + "\n",
       {"abc\t" + std::string(123, 'b') + "\n", "\n"}},
      {"a tab that does not fit starts the next piece", std::string(130, 'c') + "\tz\n",
       {std::string(130, 'c') + "\n", "\tz\n"}},
      {"NUL is data", std::string("a\0b\n", 4), {std::string("a\0b\n", 4)}},
      {"formfeed is data", "\fpage\n", {"\fpage\n"}},
  };
  // clang-format on
  ScratchDir dir;
  for (const Case& c : cases) {
    write_file(dir.file("in"), c.bytes);
    EXPECT_EQ(read_all_lines(dir.file("in")), c.lines) << c.name;
  }
}

// A line limit below 131 cuts pieces of that many columns, by every path through the
// reader (plain ASCII, CRs, tabs, UTF-8); a line read under one limit and handed
// back comes again as the new limit cuts it, its line end counted once.
TEST(LineReader, ALineLimitCutsNarrowerPiecesAndALineReadAgainIsCutAnew) {
  const std::string zh = "\xE4\xB8\xAD";  // one column of three bytes
  std::string wide_utf8;
  for (int i = 0; i < 130; ++i) wide_utf8 += zh;
  struct Case {
    const char* name;
    std::string bytes;
    size_t limit;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"fewer columns than the limit come whole", std::string(119, 'a') + "\n", 120, {std::string(119, 'a') + "\n"}},
      {"as many columns: a piece, then the bare line end",
       std::string(120, 'a') + "\n",
       120,
       {std::string(120, 'a') + "\n", "\n"}},
      {"a long ASCII line",
       std::string(260, 'b') + "\n",
       124,
       {std::string(124, 'b') + "\n", std::string(124, 'b') + "\n", std::string(12, 'b') + "\n"}},
      {"CR LF", std::string(130, 'c') + "\r\n", 124, {std::string(124, 'c') + "\n", std::string(6, 'c') + "\n"}},
      {"a tab counts to its stop",
       "\t" + std::string(120, 'd') + "\n",
       120,
       {"\t" + std::string(112, 'd') + "\n", std::string(8, 'd') + "\n"}},
      {"UTF-8 by columns, not bytes",
       wide_utf8 + "\n",
       120,
       {wide_utf8.substr(0, 360) + "\n", wide_utf8.substr(360) + "\n"}},
      {"never wider than 131", std::string(140, 'e') + "\n", 500, {std::string(131, 'e') + "\n", "eeeeeeeee\n"}},
  };
  ScratchDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(dir.file("in.txt"), c.bytes);
    LineReader reader;
    ASSERT_TRUE(reader.open(dir.file("in.txt")));
    reader.set_line_limit(c.limit);
    std::vector<std::string> lines;
    for (std::string_view line; reader.read_line(line);) lines.emplace_back(line);
    EXPECT_EQ(lines, c.lines);
  }

  // Read under 131, then again under 120: the piece's own line end goes, the rest of
  // the line follows, and the line numbers stay those of the input.
  write_file(dir.file("again.txt"), "one\n" + std::string(140, 'f') + "\nxy" + std::string(125, 'g') + "\nlast\n");
  LineReader reader;
  ASSERT_TRUE(reader.open(dir.file("again.txt")));
  std::string_view line;
  ASSERT_TRUE(reader.read_line(line));
  ASSERT_TRUE(reader.read_line(line));
  EXPECT_EQ(line, std::string(131, 'f') + "\n");
  reader.set_line_limit(120);
  reader.read_again(line);
  EXPECT_EQ(line, std::string(120, 'f') + "\n");
  EXPECT_EQ(reader.line_number(), 2);
  ASSERT_TRUE(reader.read_line(line));
  EXPECT_EQ(line, std::string(20, 'f') + "\n");
  // The rest of a whole line from its second character, read again under 131.
  ASSERT_TRUE(reader.read_line(line));
  EXPECT_EQ(line, "xy" + std::string(118, 'g') + "\n");
  reader.set_line_limit(131);
  line.remove_prefix(1);
  reader.read_again(line);
  // The piece's own line end gone, it joins the rest of its line as 131 columns allow.
  EXPECT_EQ(line, "y" + std::string(125, 'g') + "\n");
  EXPECT_EQ(reader.line_number(), 3);
  ASSERT_TRUE(reader.read_line(line));
  EXPECT_EQ(line, "last\n");
  EXPECT_EQ(reader.line_number(), 4);
  EXPECT_FALSE(reader.read_line(line));
}

TEST(LineReader, LinesSpanningBlockBoundariesComeWhole) {
  // Several megabytes, so that lines straddle the reader's blocks, in each kind of
  // line end, with a stray carriage return now and then and a Ctrl-Z at the end.
  ScratchDir dir;
  for (const std::string line_end : {"\n", "\r\n", "\n\r"}) {
    std::string bytes;
    std::vector<std::string> expected;
    for (int i = 0; bytes.size() < (3u << 20); ++i) {
      std::string line(static_cast<size_t>(i % 150), static_cast<char>('a' + i % 26));
      std::string raw = line;
      if (i % 7 == 3 && !raw.empty()) raw.insert(raw.size() / 2, "\r");
      bytes += raw + line_end;
      if (line.size() >= max_line_length) {
        expected.push_back(line.substr(0, max_line_length) + "\n");
        line = line.substr(max_line_length);
      }
      expected.push_back(line + "\n");
    }
    bytes += "tail\x1Aignored\n";
    expected.push_back("tail");
    write_file(dir.file("big"), bytes);
    EXPECT_EQ(read_all_lines(dir.file("big")), expected) << "line end " << line_end.size();
  }
}

// Both chunk scans find exactly the stop bytes, on random bytes dense with them, and
// tell whether a byte of 0x80 or above is among them.
TEST(ChunkScan, EveryScanFindsExactlyTheStopBytes) {
  std::mt19937 rng(2512);
  const unsigned char pool[] = {'\n', '\r', '\t', 0x1A, '\f', 0, 'a', 0x80, 0xFF, ' ', 0x0B, 0x19};
  std::vector<unsigned char> bytes(64 * 37);
  for (unsigned char& b : bytes) b = pool[rng() % sizeof pool];
  for (const char extra : {'\n', '\f', '\0', static_cast<char>(0xFF)}) {
    std::vector<uint64_t> model(37, 0);
    for (size_t i = 0; i < bytes.size(); ++i) {
      const unsigned char b = bytes[i];
      if (b == '\n' || b == '\r' || b == '\t' || b == 0x1A || b == static_cast<unsigned char>(extra))
        model[i / 64] |= uint64_t{1} << (i % 64);
    }
    for (const ChunkScan scan : {portable_chunk_scan(), fastest_chunk_scan()}) {
      std::vector<uint64_t> masks(37, 0);
      const bool high = scan(bytes.data(), 37, extra, masks.data());
      const char* const which = scan == portable_chunk_scan() ? ", portable" : ", fastest";
      EXPECT_TRUE(masks == model) << "extra stop " << static_cast<int>(extra) << which;
      EXPECT_TRUE(high) << which;
      // Whether a byte of 0x80 or above stands in the chunks, wherever it stands.
      std::vector<unsigned char> ascii(bytes.size(), 'a');
      EXPECT_FALSE(scan(ascii.data(), 37, extra, masks.data())) << which;
      for (const size_t at : {size_t{0}, size_t{31}, size_t{32}, ascii.size() - 1}) {
        ascii[at] = 0x80;
        EXPECT_TRUE(scan(ascii.data(), 37, extra, masks.data())) << which << ", at " << at;
        ascii[at] = 'a';
      }
    }
  }
}

TEST(LineReader, RefusesAnythingButARegularFileWithoutBlocking) {
  ScratchDir dir;
  ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
  for (const std::string& path :
       {dir.path().string(), dir.file("missing"), dir.file("fifo"), std::string("/dev/null")}) {
    LineReader reader;
    std::string error;
    EXPECT_FALSE(reader.open(path, &error)) << path;
    EXPECT_FALSE(error.empty()) << path;
  }
}

// A pipe is read as a file is, across reads that each bring only a part of it, and
// replay() starts it again from its first byte, then goes on with the rest of the
// pipe: the lines are those of the same text in a file, both times.
TEST(LineReader, APipeIsReadAsAFileAndReadAgainFromItsStart) {
  ScratchDir dir;
  std::string text;
  for (int i = 1; i <= 3000; ++i) text += cyrillic(100) + "\t" + std::to_string(i) + (i % 7 == 0 ? "\r\n" : "\n");
  write_file(dir.file("in"), text);
  const std::vector<std::string> lines = read_all_lines(dir.file("in"));
  for (const size_t taken : {size_t{0}, size_t{264}, lines.size()}) {
    SCOPED_TRACE("replayed after " + std::to_string(taken) + " lines");
    PipeFeed feed(text, 1000);
    LineReader reader;
    std::string error;
    ASSERT_TRUE(reader.open(feed.path(), &error)) << error;
    EXPECT_TRUE(reader.is_pipe());
    std::string_view line;
    for (size_t i = 0; i < taken; ++i) {
      ASSERT_TRUE(reader.read_line(line));
      ASSERT_EQ(line, lines[i]) << "line " << i + 1;
    }
    reader.replay();
    std::vector<std::string> again;
    while (reader.read_line(line)) again.emplace_back(line);
    EXPECT_EQ(again, lines);
    EXPECT_EQ(reader.line_number(), 3000);
  }
  LineReader file;
  ASSERT_TRUE(file.open(dir.file("in")));
  EXPECT_FALSE(file.is_pipe());
}

TEST(PageFileWriter, WritesLineFeedsAsCrLfAndAppends) {
  ScratchDir dir;
  const std::string path = dir.file("out");
  {
    PageFileWriter writer;
    ASSERT_TRUE(writer.open(path));
    EXPECT_TRUE(writer.created());
    writer.write("a\nb");
    writer.write(std::string("\0\n\n", 3));
    EXPECT_TRUE(writer.close());
  }
  EXPECT_EQ(read_file(path), std::string("a\r\nb\0\r\n\r\n", 9));
  {
    PageFileWriter writer;
    ASSERT_TRUE(writer.open(path));
    EXPECT_FALSE(writer.created());
    writer.write("c\n");
  }  // the destructor flushes
  EXPECT_EQ(read_file(path), std::string("a\r\nb\0\r\n\r\nc\r\n", 12));
}

// Only whole blocks go out, each ending on a multiple of the block size, so that a
// file that held 1000 bytes takes a short block first; the last block goes out as it
// is at the flush. What reached the file is looked at after each write returned.
TEST(PageFileWriter, WritesWholeAlignedBlocksAndTheRestAtTheEnd) {
  ScratchDir dir;
  const std::string path = dir.file("ODD");
  write_file(path, std::string(1000, 'o'));
  const std::string line = std::string(99, 'x') + "\n";  // 101 bytes on disk
  std::string expected(1000, 'o');
  std::vector<size_t> sizes;
  {
    PageFileWriter writer;
    ASSERT_TRUE(writer.open(path));
    for (size_t i = 0; expected.size() < 1000 + 3 * write_block_size + write_block_size / 2; ++i) {
      writer.write(line);
      expected += std::string(99, 'x') + "\r\n";
      if (i % 64 == 0) sizes.push_back(1000 + writer.on_disk());
    }
    // The whole blocks go out without a flush, on the writer's thread.
    for (int i = 0; i < 500 && writer.on_disk() < 3 * write_block_size - 1000; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    sizes.push_back(1000 + writer.on_disk());
    ASSERT_TRUE(writer.flush());
    EXPECT_EQ(read_file(path), expected);
  }
  for (const size_t size : sizes) EXPECT_TRUE(size == 1000 || size % write_block_size == 0) << size;
  EXPECT_EQ(sizes.back(), 3 * write_block_size);
}

// The writer's thread is woken for a batch of whole blocks, not for each: whatever
// number of blocks a file takes, and wherever flushes fall between them, every whole
// block still reaches the file unflushed, a flush leaves everything taken on disk, and
// the file holds the lines in order. A wake lost between the writer and its thread
// shows here as a hang or as a file left short.
TEST(PageFileWriter, EveryBlockGoesOutHoweverTheBatchesFall) {
  struct Case {
    size_t blocks;       // whole blocks written before the look at what went out unflushed
    size_t flush_every;  // a flush after every so many blocks; 0 for none
    bool idle = false;   // after each whole block, the thread is left idle until it sleeps
  };
  const Case cases[] = {{1, 0},  {3, 0}, {4, 0}, {5, 0},  {8, 0},       {9, 0},
                        {17, 0}, {9, 1}, {9, 3}, {17, 5}, {3, 0, true}, {6, 2, true}};
  // Longer than the thread looks for blocks it was not woken for.
  constexpr auto idle_time = std::chrono::milliseconds(60);
  const auto wait_on_disk = [](const PageFileWriter& writer, uint64_t bytes) {
    for (int i = 0; i < 500 && writer.on_disk() < bytes; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return writer.on_disk() >= bytes;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.blocks << " blocks, a flush every " << c.flush_every
                                    << (c.idle ? ", idle after each" : ""));
    ScratchDir dir;
    const std::string path = dir.file("EVEN");
    std::string expected;
    std::mt19937 rng(static_cast<unsigned>(c.blocks * 31 + c.flush_every));
    PageFileWriter writer;
    ASSERT_TRUE(writer.open(path));
    size_t flushed_blocks = 0, idled_blocks = 0;
    while (expected.size() < c.blocks * write_block_size + 100) {
      const std::string text(rng() % 120, static_cast<char>('a' + rng() % 26));
      writer.write(text + "\n");
      expected += text + "\r\n";
      const size_t whole = expected.size() / write_block_size;
      if (c.idle && whole > idled_blocks) {
        idled_blocks = whole;
        ASSERT_TRUE(wait_on_disk(writer, whole * write_block_size)) << "block " << whole << " left unwritten";
        std::this_thread::sleep_for(idle_time);
      }
      if (c.flush_every != 0 && whole >= flushed_blocks + c.flush_every) {
        flushed_blocks = whole;
        ASSERT_TRUE(writer.flush());
        ASSERT_EQ(writer.on_disk(), writer.taken());
        ASSERT_EQ(read_file(path), expected);
      }
    }
    EXPECT_TRUE(wait_on_disk(writer, expected.size() / write_block_size * write_block_size))
        << "whole blocks left unwritten without a flush";
    ASSERT_TRUE(writer.close());
    EXPECT_EQ(read_file(path), expected);
  }
}

// Two page files, the odd pages three times as long as the even ones, stopped in the
// middle of a page or by a file-size limit that the odd file reaches first: both are
// cut back to the last page end they both hold, the odd one level or a page ahead,
// and each keeps the start of what it would hold whole.
TEST(PageEnds, CutBackLeavesWholePagesAtMostOnePageApart) {
  struct Case {
    const char* what;
    rlim_t size_limit;  // none when 0
    int pages;          // pages started before the end
  };
  const auto page_text = [](bool odd, int number) {
    std::string text;
    for (int i = 0; i < (odd ? 30 : 10); ++i)
      text += "page " + std::to_string(number) + " " + std::string(90, 'p') + "\n";
    return text;
  };
  const auto crlf = [](const std::string& text) {
    std::string out;
    for (const char ch : text) out += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    return out;
  };
  const auto on_disk_size = [&](bool odd) { return crlf(page_text(odd, 1)).size(); };
  for (const Case c : {Case{"stopped inside page 7", 0, 7}, Case{"stopped inside page 400", 0, 400},
                       Case{"a file-size limit", 900000, 1000}}) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    const std::string outcome = testing_support::in_child([&] {
      std::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{c.size_limit, c.size_limit};
      if (c.size_limit != 0 && setrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("skip: no file-size limit");
      PageFileWriter odd, even;
      if (!odd.open(dir.file("ODD")) || !even.open(dir.file("EVEN"))) return std::string("not opened");
      PageEnds ends(odd, even);
      for (int page = 1; page <= c.pages && odd.ok() && even.ok(); ++page) {
        ends.mark(page / 2, (page - 1) / 2);
        const bool odd_page = page % 2 == 1;
        std::string text = page_text(odd_page, page);
        if (page == c.pages) text.resize(text.size() / 2);  // the page being written at the end
        (odd_page ? odd : even).write(text);
      }
      const PageEnds::Kept kept = ends.cut_back();
      return std::to_string(kept.odd_pages) + " " + std::to_string(kept.even_pages) + " " +
             std::to_string(odd.write_error());
    });
    if (outcome.starts_with("skip: ")) GTEST_SKIP() << outcome.substr(6);
    int odd_kept = -1, even_kept = -1, error = -1;
    ASSERT_EQ(std::sscanf(outcome.c_str(), "%d %d %d", &odd_kept, &even_kept, &error), 3) << outcome;
    EXPECT_TRUE(odd_kept == even_kept || odd_kept == even_kept + 1) << outcome;
    EXPECT_EQ(error, c.size_limit != 0 ? EFBIG : 0);
    std::string odd_whole, even_whole;
    for (int page = 1; page <= odd_kept + even_kept; ++page)
      (page % 2 == 1 ? odd_whole : even_whole) += crlf(page_text(page % 2 == 1, page));
    EXPECT_EQ(read_file(dir.file("ODD")), odd_whole);
    EXPECT_EQ(read_file(dir.file("EVEN")), even_whole);
    if (c.size_limit == 0) {
      EXPECT_EQ(odd_kept + even_kept, c.pages - 1) << "every page before the one cut off";
    } else {
      // The odd file reached the limit inside the page after the last one it kept.
      EXPECT_GT(odd_whole.size() + on_disk_size(true), c.size_limit);
    }
  }
}

TEST(PageFileWriter, ReportsOpenFailures) {
  ScratchDir dir;
  write_file(dir.file("plain"), "x");
  PageFileWriter writer;
  std::string error;
  EXPECT_FALSE(writer.open(dir.file("plain") + "/REPORT.1ST", &error));  // through a regular file
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(writer.open(dir.path().string(), &error));  // a directory
}

TEST(PageFileWriter, WriteErrorIsDetectedAndStopsWriting) {
  // A file-size limit in a child process: the writes fail with EFBIG.
  ScratchDir dir;
  const std::string path = dir.file("limited");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    PageFileWriter writer;
    if (!writer.open(path)) _exit(10);
    for (int i = 0; i < 2000; ++i) writer.write("0123456789\n");
    const bool closed = writer.close();
    _exit(closed ? 11 : (writer.write_error() == EFBIG ? 0 : 12));
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(read_file(path).size(), 4096u);
}

// A page file must be a regular file: a FIFO whose reader never reads would hold the
// writer in write() for ever, so it is refused before it is opened. Once an exit
// signal has come the writer gives up on any write that would wait; a regular file
// never does, and still takes every byte.
TEST(PageFileWriter, AFifoIsRefusedAndARegularFileIsWrittenWholeAfterAnExitSignal) {
  ScratchDir dir;
  const std::string fifo = dir.file("REPORT.1ST");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  PageFileWriter refused;
  std::string why;
  EXPECT_FALSE(refused.open(fifo, &why));
  EXPECT_NE(why.find("FIFO"), std::string::npos) << why;
  close(reader);

  std::string lines;
  while (lines.size() < (512u << 10)) lines += "a line of a page written after the signal came\n";
  const std::string path = dir.file("REPORT.2ND");
  SignalTrap trap;
  ASSERT_TRUE(trap.install());
  PageFileWriter writer;
  ASSERT_TRUE(writer.open(path));
  writer.write(lines);
  raise(SIGTERM);
  ASSERT_TRUE(exit_requested());
  EXPECT_TRUE(writer.flush());
  EXPECT_TRUE(writer.close());
  EXPECT_EQ(read_file(path).size(), lines.size() + lines.size() / 47);  // each line feed as CR LF
}

// Two opens of a name that does not exist yet, at the same moment: one creates the
// file, and the other opens it as it stands, never "File exists".
TEST(PageFileWriter, TwoOpensAtOnceBothReachTheOneFile) {
  ScratchDir dir;
  const std::string path = dir.file("RACE.1ST");
  std::atomic<int> refused{0}, created{0};
  for (int round = 0; round < 2000; ++round) {
    std::atomic<int> ready{0};
    const auto open_once = [&] {
      PageFileWriter writer;
      std::string error;
      ready.fetch_add(1);
      while (ready.load() < 2) {
      }
      if (!writer.open(path, &error)) refused.fetch_add(1);
      if (writer.created()) created.fetch_add(1);
    };
    std::thread other(open_once);
    open_once();
    other.join();
    ASSERT_EQ(refused.load(), 0) << "round " << round;
    ASSERT_EQ(created.load(), round + 1) << "round " << round;
    std::remove(path.c_str());
  }
}

TEST(LineFiles, MemoryRunningOutAtOpenIsAReasonAndLeavesNoFile) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address-space limit this needs cannot be set under AddressSanitizer";
#else
  // In a child whose address space is limited to what it already uses, so that the
  // reader's and writer's blocks cannot be had.
  ScratchDir dir;
  write_file(dir.file("in"), "text\n");
  const std::string outcome = testing_support::in_child([&dir] {
    // Everything the child needs is made first; then its address space is limited to
    // what it uses, and what it holds but has freed is taken up too.
    const std::string out_name = dir.file("OUT.1ST"), in_name = dir.file("in");
    std::string writer_error(64, ' '), reader_error(64, ' ');
    writer_error.clear();
    reader_error.clear();
    std::vector<void*> taken;
    taken.reserve(1 << 16);
    PageFileWriter writer;
    LineReader reader;
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    unsigned long pages = 0;
    if (statm == nullptr || std::fscanf(statm, "%lu", &pages) != 1) return std::string("no statm");
    std::fclose(statm);
    const rlim_t used = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
    rlimit limit{used + (256 << 10), used + (256 << 10)};
    if (setrlimit(RLIMIT_AS, &limit) != 0) return std::string("no limit");
    for (void* p; (p = std::malloc(64 << 10)) != nullptr;) taken.push_back(p);
    const bool writer_opened = writer.open(out_name, &writer_error);
    const bool reader_opened = reader.open(in_name, &reader_error);
    for (void* p : taken) std::free(p);
    return (writer_opened ? std::string("writer opened") : "writer: " + writer_error) + "|" +
           (reader_opened ? std::string("reader opened") : "reader: " + reader_error);
  });
  EXPECT_EQ(outcome, "writer: Cannot allocate memory|reader: Cannot allocate memory");
  EXPECT_FALSE(testing_support::file_exists(dir.file("OUT.1ST")));
#endif
}

TEST(FileIdentity, LinksAndSpellingsOfOneFileCompareEqual) {
  ScratchDir dir;
  write_file(dir.file("a"), "x");
  ASSERT_EQ(link(dir.file("a").c_str(), dir.file("b").c_str()), 0);
  write_file(dir.file("c"), "x");
  EXPECT_EQ(identity_of_path(dir.file("a")), identity_of_path(dir.file("b")));
  EXPECT_EQ(identity_of_path(dir.file("a")), identity_of_path(dir.path().string() + "/./a"));
  EXPECT_FALSE(identity_of_path(dir.file("a")) == identity_of_path(dir.file("c")));
  EXPECT_FALSE(identity_of_path(dir.file("none")) == identity_of_path(dir.file("none")));
}

}  // namespace
}  // namespace pagetwin

namespace pagetwin {
namespace {

// copy_lines must give exactly what read_line and two writes give, across the
// reader's and the writer's block boundaries, for every kind of line.
TEST(CopyLines, GivesWhatReadingAndWritingLineByLineGives) {
  ScratchDir dir;
  std::string bytes;
  for (int i = 0; bytes.size() < (5u << 20); ++i) {
    std::string line(static_cast<size_t>((i * 37) % 190), static_cast<char>('a' + i % 26));
    // Two-byte letters now and then, so that bytes and columns differ.
    if (i % 5 == 0)
      for (size_t k = 0; k + 1 < line.size() && k < static_cast<size_t>(i % 70); k += 2) line.replace(k, 2, "\xD0\x96");
    if (i % 11 == 0 && !line.empty()) line[line.size() / 2] = '\f';
    if (i % 13 == 0) line += '\r';
    if (i % 17 == 0) line.insert(0, std::string("\0", 1));
    bytes += line + "\n";
  }
  bytes += "last line without a line feed";
  write_file(dir.file("in"), bytes);

  for (const StopByte stop : {no_stop_byte, StopByte('\f')}) {
    const std::string prefix = stop ? "" : "            ";
    // Line by line, with the widths measured character by character.
    LineWidths expected_widths;
    {
      LineReader reader;
      PageFileWriter writer;
      ASSERT_TRUE(reader.open(dir.file("in")) && writer.open(dir.file("expected")));
      std::string_view line;
      while (reader.read_line(line)) {
        writer.write(prefix);
        writer.write(line);
        expected_widths.note(prefix.size() + line_columns(line) - (line.ends_with('\n') ? 1 : 0), reader.line_number());
      }
    }
    LineWidths moved_widths;
    // In moves of up to 65 lines, taking up each held line by hand.
    size_t held = 0;
    {
      LineReader reader;
      PageFileWriter writer;
      ASSERT_TRUE(reader.open(dir.file("in")) && writer.open(dir.file("moved")));
      for (;;) {
        const CopyResult r = reader.copy_lines(writer, prefix, 65, stop);
        if (r.held) {
          ++held;
          EXPECT_NE(r.held_line.find('\f'), std::string_view::npos);
          writer.write(prefix);
          writer.write(r.held_line);
          // The mover leaves a held line's width to whoever writes it.
          reader.widths().note(prefix.size() + line_columns(r.held_line) - (r.held_line.ends_with('\n') ? 1 : 0),
                               reader.line_number());
        } else if (r.moved < 65) {
          break;
        }
      }
      moved_widths = reader.widths();
    }
    EXPECT_EQ(moved_widths.widest, expected_widths.widest);
    EXPECT_EQ(moved_widths.widest_line, expected_widths.widest_line);
    EXPECT_EQ(held > 0, stop.has_value());
    EXPECT_TRUE(read_file(dir.file("moved")) == read_file(dir.file("expected"))) << "stop " << stop.has_value();
    std::filesystem::remove(dir.file("moved"));
    std::filesystem::remove(dir.file("expected"));
  }
}

// A line that starts with two-byte letters is measured in columns wherever it lies:
// inside one of the mover's scans, or across the edge of two, the second all ASCII.
TEST(CopyLines, MeasuresEveryLineInColumnsWhereverItsBytesLie) {
  ScratchDir dir;
  const std::string letters = cyrillic(30) + std::string(60, 'c');  // 120 bytes, 90 columns
  for (int before = 0; before <= 40; ++before) {
    SCOPED_TRACE(before);
    std::string bytes;
    for (int i = 0; i < before; ++i) bytes += std::string(40, 'a') + "\n";
    bytes += letters + "\n";
    for (int i = 0; i < 60; ++i) bytes += std::string(10, 'b') + "\n";
    write_file(dir.file("in"), bytes);
    LineReader reader;
    PageFileWriter writer;
    ASSERT_TRUE(reader.open(dir.file("in")) && writer.open(dir.file("OUT")));
    EXPECT_EQ(reader.copy_lines(writer, "", 1000, no_stop_byte).moved, static_cast<size_t>(before + 61));
    EXPECT_EQ(reader.widths().widest, 90u);
    EXPECT_EQ(reader.widths().widest_line, before + 1);
    writer.close();
    std::filesystem::remove(dir.file("OUT"));
  }
}

}  // namespace
}  // namespace pagetwin

namespace pagetwin {
namespace {

using testing_support::model_character_size;
using testing_support::model_expanded;

// The reader's rules applied a byte at a time, as the model the block-wise reader
// must match: carriage returns dropped, a Ctrl-Z ends the input, pieces of at most
// 131 columns with the line feed counted, each ended by a line feed of its own; a
// UTF-8 sequence of the file is one character, a tab reaches the next multiple of 8.
std::vector<std::string> model_lines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::string line;
  size_t column = 0;
  for (size_t i = 0; i < bytes.size();) {
    const char ch = bytes[i];
    if (ch == '\r') {
      ++i;
      continue;
    }
    if (static_cast<uint8_t>(ch) == ctrl_z) break;
    const size_t size = model_character_size(bytes, i);
    const size_t width = ch == '\t' ? 8 - column % 8 : 1;
    if (column + width > max_line_length) {
      lines.push_back(std::exchange(line, {}) + "\n");
      column = 0;
      continue;
    }
    line += bytes.substr(i, size);
    column += width;
    i += size;
    if (ch == '\n') {
      lines.push_back(std::exchange(line, {}));
      column = 0;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// What the writer must make of `text`: each line feed as CR LF.
std::string model_dos(std::string_view text) {
  std::string out;
  for (const char ch : text) {
    if (ch == '\n') out += '\r';
    out += ch;
  }
  return out;
}

// Lines whose ends, carriage returns, Ctrl-Z-free stops and formfeeds fall on and
// around every offset of the reader's 64-byte chunks, in lengths about the 96-byte
// copy and the 131-character limit.
std::string chunk_edge_text(unsigned seed) {
  static const size_t lengths[] = {0,  1,  15,  16,  17,  31,  32,  33,  62,  63,  64,  65, 95,
                                   96, 97, 127, 128, 129, 130, 131, 132, 133, 190, 200, 263};
  std::string bytes;
  unsigned r = seed;
  const auto next = [&r] { return r = r * 1103515245u + 12345u, (r >> 16) & 0x7fff; };
  for (int i = 0; i < 3000; ++i) {
    std::string line(lengths[next() % std::size(lengths)], static_cast<char>('a' + i % 26));
    switch (next() % 11) {
      case 0:
        if (!line.empty()) line[next() % line.size()] = '\f';
        break;
      case 1:
        if (!line.empty()) line[next() % line.size()] = '\r';
        break;
      case 2: line += '\r'; break;  // a DOS line end
      case 3: line += "\r\r"; break;
      case 4:
        if (!line.empty()) line[next() % line.size()] = '\0';
        break;
      case 5:
        if (!line.empty()) line[next() % line.size()] = '\t';
        break;
      case 6: line.insert(next() % (line.size() + 1), "\xD0\x96\xE2\x82\xAC"); break;  // two characters
      case 7: line.insert(next() % (line.size() + 1), "\xF0\x9F\x98\x80\xE2"); break;  // one, and a lone byte
      default: break;
    }
    bytes += line + "\n";
  }
  return bytes;
}

// Moves the whole file with copy_lines in runs of `run` lines, writing each held line
// by hand; gives the file written and the held lines.
std::string move_all(const std::string& in, const std::string& out, std::string_view prefix, size_t run, StopByte stop,
                     bool expand_tabs, std::vector<std::string>& held, size_t block_size) {
  std::filesystem::remove(out);
  {
    LineReader reader(block_size);
    PageFileWriter writer;
    EXPECT_TRUE(reader.open(in) && writer.open(out));
    for (;;) {
      const CopyResult r = reader.copy_lines(writer, prefix, run, stop, expand_tabs);
      if (r.held) {
        held.emplace_back(r.held_line);
        writer.write(prefix);
        writer.write(expand_tabs ? model_expanded(held.back()) : held.back());
      } else if (r.moved < run) {
        break;
      }
    }
    EXPECT_TRUE(writer.close());
  }
  return read_file(out);
}

// Reading, and moving behind each prefix without a stop byte and with each of
// `stops`, give what the model gives, with the reader's blocks of `block_size`.
void expect_model(const ScratchDir& dir, const std::string& bytes, const std::string& what,
                  const std::vector<std::string>& prefixes, std::string_view stops,
                  size_t block_size = read_block_size) {
  write_file(dir.file("in"), bytes);
  const std::vector<std::string> lines = model_lines(bytes);
  EXPECT_TRUE(read_all_lines(dir.file("in"), block_size) == lines) << what;
  std::vector<StopByte> stop_bytes = {no_stop_byte};
  for (const char stop : stops) stop_bytes.emplace_back(stop);
  for (const std::string& prefix : prefixes) {
    for (const StopByte stop : stop_bytes) {
      // Tabs are expanded behind a gutter, as on odd pages, and kept without one.
      const bool expand_tabs = !prefix.empty();
      std::string expected;
      std::vector<std::string> expected_held;
      for (const std::string& line : lines) {
        expected += model_dos(prefix + (expand_tabs ? model_expanded(line) : line));
        if (stop && line.find(*stop) != std::string::npos) expected_held.push_back(line);
      }
      std::vector<std::string> held;
      const std::string moved =
          move_all(dir.file("in"), dir.file("out"), prefix, 57, stop, expand_tabs, held, block_size);
      const std::string stop_name = stop ? std::to_string(static_cast<int>(*stop)) : "none";
      EXPECT_TRUE(moved == expected) << what << ", prefix " << prefix.size() << ", stop " << stop_name;
      EXPECT_TRUE(held == expected_held) << what << ", prefix " << prefix.size() << ", stop " << stop_name;
    }
  }
}

// The formfeed that the splitter stops at, and a NUL byte: the blocks' slack behind
// the data is zeros, which a NUL stop byte must not take for data.
const std::string_view formfeed_and_nul("\f\0", 2);

// No gutter, the 12- and 16-space gutters (16 bytes is the longest stored whole), one longer.
const std::vector<std::string> all_prefixes = {"", std::string(12, ' '), std::string(16, ' '), std::string(17, ' ')};
const std::vector<std::string> two_prefixes = {"", std::string(12, ' ')};

TEST(BlockReader, MatchesTheByteRulesAtEveryChunkOffset) {
  ScratchDir dir;
  for (unsigned seed : {1u, 2u, 3u})
    expect_model(dir, chunk_edge_text(seed), "seed " + std::to_string(seed), all_prefixes, formfeed_and_nul);
  // Each special byte as the last and first byte of a chunk, behind lines of each length.
  for (size_t before = 0; before < 140; ++before)
    for (const std::string& special :
         {std::string("\n"), std::string("\r\n"), std::string("\r"), std::string("\f"), std::string("\x1A"),
          std::string(1, '\0'), std::string("\t"), std::string("\xE2\x82\xAC")}) {
      const std::string bytes = std::string(before, 'x') + special + std::string(before % 67, 'y') + "\nend\n";
      expect_model(dir, bytes,
                   "special " + std::to_string(static_cast<int>(special[0])) + " after " + std::to_string(before),
                   two_prefixes, formfeed_and_nul);
    }
}

TEST(BlockReader, MatchesTheByteRulesAtTheBlockEdge) {
  // Lines of 64 bytes up to near the block edge, then each kind of line end,
  // a Ctrl-Z or a last line without line feed placed across the edge; the tail is
  // short, so the second block's chunk loads run over bytes left from the first. The
  // block is a small one: the edge is the same code at any size.
  constexpr size_t edge = 4096;
  ScratchDir dir;
  std::string filler;
  while (filler.size() + 64 <= edge - 40) filler += std::string(63, 'f') + "\n";
  for (int shift = -3; shift <= 3; ++shift)
    for (const std::string end : {"\n", "\r\n", "\n\r",
                                  "\x1A"
                                  "after\n",
                                  "\fff\n", "tail", "\t\n",
                                  "\xF0\x9F\x98\x80"
                                  "x\n",
                                  "\xE2\x82\xAC\xE2\x82\xAC"
                                  "x\n"}) {
      // The end's first byte lands at edge - 4 + shift + 3, from 4 bytes before the edge to 2 after.
      const size_t before = edge + static_cast<size_t>(shift + 3) - 3 - 1 - filler.size();
      std::string bytes = filler + std::string(before, 'x') + end;
      if (end != "tail") bytes += "last";
      expect_model(dir, bytes, "block edge " + std::to_string(shift) + " end " + std::to_string(end.size()),
                   two_prefixes, formfeed_and_nul, edge);
    }
}

}  // namespace
}  // namespace pagetwin

namespace pagetwin {
namespace {

using testing_support::model_character_size;
using testing_support::read_file;
using testing_support::ScratchDir;
using testing_support::write_file;

// The columns of `line` a character at a time, by the model's rules.
size_t model_columns(const std::string& line) {
  size_t column = 0;
  for (size_t i = 0; i < line.size(); i += model_character_size(line, i))
    column += line[i] == '\t' ? tab_width(column) : 1;
  return column;
}

TEST(LineColumns, CountsEveryCharacterAsTheModelDoes) {
  struct Case {
    const char* what;
    std::string line;
    size_t columns;
  };
  const std::string ascii(13, 'a');  // past one 8-byte word
  const Case cases[] = {
      {"empty", "", 0},
      {"ASCII", ascii, 13},
      {"a NUL is a character", std::string("ab\0cd", 5), 5},
      {"two-byte letters amid ASCII", ascii + "\xC3\xA9" + ascii + "\xC3\xA9" + ascii, 41},
      {"three and four bytes", "\xE2\x80\x94" + ascii + "\xF0\x9F\x98\x80" + ascii, 28},
      {"a tab after a letter", ascii + "\xC3\xA9\t" + ascii, 16 + 13},
      {"a tab after a letter in the word's last byte", "1234567\xC3\xA9\tx", 17},
      {"a tab on a stop", "12345678\t", 16},
      {"tabs leading", "\t\t\t" + ascii, 24 + 13},
      {"continuation bytes alone", "\x80\xBF" + ascii + "\x80", 16},
      {"overlong two bytes", "\xC0\x80\xC1\xBF" + ascii, 17},
      {"overlong three bytes", "\xE0\x9F\xBF" + ascii, 16},
      {"overlong four bytes", "\xF0\x8F\xBF\xBF" + ascii, 17},
      {"surrogates", "\xED\xA0\x80\xED\xBF\xBF" + ascii, 19},
      {"the last code point and past it", "\xF4\x8F\xBF\xBF\xF4\x90\x80\x80" + ascii, 18},
      {"never a lead byte", "\xF5\x80\x80\x80\xFF\xFE" + ascii, 19},
      {"a sequence cut by a tab", "\xE2\x82\t" + ascii, 21},
      {"a sequence cut by ASCII", "\xE2\x82x" + ascii, 16},
      {"a sequence cut by the line's end", ascii + "\xF0\x9F\x98", 16},
      {"a sequence ending the line", ascii + "\xF0\x9F\x98\x80", 14},
      {"a word of letters, then a tab", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\tx", 9},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(line_columns(c.line), c.columns) << c.what;
    EXPECT_EQ(model_columns(c.line), c.columns) << c.what << " (the model)";
  }
}

// Random lines from bytes that make every kind of sequence, whole and broken, at
// every offset of the 8-byte words.
TEST(LineColumns, MatchesTheModelOnRandomLines) {
  std::mt19937 random(20270104);
  static const std::string pieces[] = {"a",
                                       "abcdefgh",
                                       "\t",
                                       std::string(1, '\0'),
                                       "\xC3\xA9",
                                       "\xE2\x80\x94",
                                       "\xF0\x9F\x98\x80",
                                       "\xC3",
                                       "\xE2\x80",
                                       "\xF0\x9F\x98",
                                       "\x80",
                                       "\xBF",
                                       "\xC0\xAF",
                                       "\xED\xA0\x80",
                                       "\xF4\x90\x80\x80",
                                       "\xFF",
                                       "\n"};
  for (int i = 0; i < 20000; ++i) {
    std::string line;
    const size_t count = random() % 40;
    for (size_t k = 0; k < count; ++k) line += pieces[random() % std::size(pieces)];
    ASSERT_EQ(line_columns(line), model_columns(line)) << testing::PrintToString(line);
  }
}

// A letter of two bytes at every place in a line, the last byte before the line
// feed too, makes the line one column narrower than its bytes: none of these lines
// is wider than `columns`.
TEST(CopyLines, MeasuresALetterAtEveryPlaceInTheLine) {
  ScratchDir dir;
  for (const size_t columns : {2, 15, 16, 17, 31, 32, 33, 47, 63, 64, 65, 100, 129}) {
    SCOPED_TRACE(columns);
    std::string bytes;
    for (size_t at = 0; at < columns; ++at)
      bytes += std::string(at, 'a') + "\xC3\xA9" + std::string(columns - 1 - at, 'b') + "\n";
    write_file(dir.file("in"), bytes);
    LineReader reader;
    PageFileWriter writer;
    ASSERT_TRUE(reader.open(dir.file("in")) && writer.open(dir.file("OUT")));
    EXPECT_EQ(reader.copy_lines(writer, "", 1000, no_stop_byte).moved, columns);
    EXPECT_EQ(reader.widths().widest, columns);
    writer.close();
    std::filesystem::remove(dir.file("OUT"));
  }
}

// Text with tabs as code and tables have them: leading tabs, tabs between words,
// runs of tabs past the line limit, tabs beside UTF-8 letters, and now and then a
// carriage return or a formfeed.
std::string tabbed_text(unsigned seed, size_t size) {
  std::mt19937 random(seed);
  std::string bytes;
  while (bytes.size() < size) {
    std::string line(random() % 12, '\t');
    const size_t words = random() % 14;
    for (size_t k = 0; k < words; ++k) {
      line += std::string(1 + random() % 12, static_cast<char>('a' + k));
      switch (random() % 9) {
        case 0: line += '\t'; break;
        case 1: line += "\t\t\t\t"; break;
        case 2: line += "\xC3\xA9"; break;
        case 3: line += "\xE2\x80\x94\t"; break;
        case 4: line += ' '; break;
        default: break;
      }
    }
    switch (random() % 23) {
      case 0: line += '\r'; break;
      case 1: line.insert(random() % (line.size() + 1), "\f"); break;
      case 2: line += std::string(16, '\t'); break;  // far past the limit
      default: break;
    }
    bytes += line + "\n";
  }
  return bytes;
}

// The mover's lines with tabs, under each line limit and with tabs kept or expanded,
// give the bytes and widths that reading a line at a time gives, whose tab lines go
// a character at a time.
TEST(CopyLines, MovesLinesWithTabsAsReadingThemOneByOne) {
  ScratchDir dir;
  write_file(dir.file("in"), tabbed_text(7, 3u << 20));
  for (const size_t limit : {max_line_length, size_t{119}, size_t{40}})
    for (const bool expand_tabs : {false, true})
      for (const std::string& prefix : {std::string(), std::string(12, ' ')}) {
        SCOPED_TRACE("limit " + std::to_string(limit) + (expand_tabs ? ", expanded" : ", kept") + ", prefix " +
                     std::to_string(prefix.size()));
        LineWidths expected_widths;
        {
          LineReader reader;
          PageFileWriter writer;
          ASSERT_TRUE(reader.open(dir.file("in")) && writer.open(dir.file("expected")));
          reader.set_line_limit(limit);
          std::string_view line;
          std::string expanded;
          while (reader.read_line(line)) {
            writer.write(prefix);
            expanded.clear();
            append_tabs_expanded(line, expanded);
            writer.write(expand_tabs ? std::string_view(expanded) : line);
            expected_widths.note(prefix.size() + line_columns(line) - (line.ends_with('\n') ? 1 : 0),
                                 reader.line_number());
          }
        }
        LineWidths moved_widths;
        size_t moved = 0;
        {
          LineReader reader;
          PageFileWriter writer;
          ASSERT_TRUE(reader.open(dir.file("in")) && writer.open(dir.file("moved")));
          reader.set_line_limit(limit);
          std::string expanded;
          for (;;) {
            const CopyResult r = reader.copy_lines(writer, prefix, 61, StopByte('\f'), expand_tabs);
            moved += r.moved;
            if (r.held) {
              writer.write(prefix);
              expanded.clear();
              append_tabs_expanded(r.held_line, expanded);
              writer.write(expand_tabs ? std::string_view(expanded) : r.held_line);
              reader.widths().note(prefix.size() + line_columns(r.held_line) - (r.held_line.ends_with('\n') ? 1 : 0),
                                   reader.line_number());
            } else if (r.moved < 61) {
              break;
            }
          }
          moved_widths = reader.widths();
        }
        EXPECT_GT(moved, 10000u);
        EXPECT_EQ(moved_widths.widest, expected_widths.widest);
        EXPECT_EQ(moved_widths.widest_line, expected_widths.widest_line);
        EXPECT_TRUE(read_file(dir.file("moved")) == read_file(dir.file("expected")));
        std::filesystem::remove(dir.file("moved"));
        std::filesystem::remove(dir.file("expected"));
      }
}

}  // namespace
}  // namespace pagetwin
