// Whole runs on hostile inputs: contents no text file has, names and places that
// cannot be used, files that change under the run, disks that fill up, help files
// that lie. Each run must end in a clear way (the page files as the rules make them,
// or a message that says what went wrong), leave the input as it was, and never
// leave a page file written in part without a message saying so.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <random>
#include <set>

#include "run/run.h"
#include "split_test_support.h"

namespace pagetwin {
namespace {

using namespace testing_support;
namespace fs = std::filesystem;

bool screen_shows(const std::vector<std::string>& rows, const std::string& text) {
  for (const std::string& row : rows)
    if (row.find(text) != std::string::npos) return true;
  return false;
}

// What a whole run did: its status, the screens it waited under, every screen it showed.
struct Outcome {
  int status = -1;
  std::vector<std::vector<std::string>> prompts;
  std::vector<std::vector<std::string>> screens;
  int layout_mode = 0;
  std::string gutter;

  bool asked_under(size_t prompt, const std::string& text) const {
    return prompt < prompts.size() && screen_shows(prompts[prompt], text);
  }
  bool showed(const std::string& text) const {
    for (const auto& rows : screens)
      if (screen_shows(rows, text)) return true;
    return false;
  }
};

constexpr const char* advice_first_line = "The maximum line length found in the sample is";
constexpr const char* closing_text = "PAGETWIN";

// Runs the whole program with `args` from `dir`.
Outcome run_whole(const fs::path& dir, const std::vector<std::string>& args,
                  const std::function<void(int)>& at_prompt = nullptr) {
  AnsweringMachine machine;
  machine.at_prompt = at_prompt;
  ScreenRecorder recorder(machine);
  Program p(machine);
  Outcome out;
  in_directory(dir, [&] {
    try {
      out.status = run_sequence(p, args);
    } catch (const ProgramExit& exit) {
      out.status = exit.status;
    }
  });
  out.prompts = machine.prompts;
  for (const auto& frame : recorder.frames) out.screens.push_back(frame.text());
  out.layout_mode = static_cast<int>(p.run.layout);
  out.gutter = p.run.gutter;
  EXPECT_EQ(p.screen.kit.open_windows(), 0u) << "windows left open";
  return out;
}

// The page files of pages of `length` lines, numbered or not, as they stand on disk.
std::pair<std::string, std::string> fixed_page_files(const std::vector<std::string>& lines, const std::string& gutter,
                                                     size_t length, bool numbered) {
  std::string odd, even;
  int page = 1;
  for (size_t first = 0; first < lines.size(); first += length, ++page) {
    std::string& file = page % 2 == 1 ? odd : even;
    const std::string lead = page % 2 == 1 ? gutter : "";
    const size_t count = std::min(length, lines.size() - first);
    for (size_t i = 0; i < count; ++i)
      file += page % 2 == 1 ? lead + model_expanded(lines[first + i]) : lines[first + i];
    if (!file.empty() && file.back() != '\n') file += '\n';  // the input's last line ends on the page
    if (numbered)
      file += std::string(length - count, '\n') + "\n\n" + lead + "Page " + std::to_string(page) + "\n\n\n\n\n\n";
  }
  return {on_disk(odd), on_disk(even)};
}

// An input that gives no line, or only blanks, formfeeds, carriage returns and NUL
// bytes, makes no page file: the run says the file holds no text and goes on to the
// closing box.
TEST(HostileContent, AnInputWithoutTextMakesNoPageFiles) {
  for (const std::string& bytes :
       {std::string(), std::string("\r\r"), std::string("\x1A\x1A\x1A") + "TEXT AFTER\n", std::string("\f\f\f"),
        std::string(" \t\r\n\0\0\n\f\n", 9), std::string(5000, '\0')}) {
    SCOPED_TRACE(bytes.size());
    ScratchDir dir;
    write_file(dir.file("input.txt"), bytes);
    const Outcome run = run_whole(dir.path(), {"input.txt"});
    EXPECT_EQ(run.status, 1);
    ASSERT_EQ(run.prompts.size(), 1u);
    EXPECT_TRUE(run.asked_under(0, "The file holds no text: no page files were written."));
    EXPECT_TRUE(run.showed(closing_text));
    EXPECT_FALSE(file_exists(dir.file("INPUT.1ST")));
    EXPECT_FALSE(file_exists(dir.file("INPUT.2ND")));
  }
}

// A second run tells what it put behind the first run's pages before its advice:
// the short last page completed, then the blank even page that keeps the pairs.
TEST(HostileContent, ASecondRunTellsWhatKeepsThePagesPaired) {
  ScratchDir dir;
  write_file(dir.file("input.txt"), "hello\nworld\n");
  ASSERT_EQ(run_whole(dir.path(), {"input.txt"}).prompts.size(), 2u);
  const Outcome run = run_whole(dir.path(), {"input.txt"});
  EXPECT_EQ(run.status, 1);
  ASSERT_EQ(run.prompts.size(), 4u);
  EXPECT_TRUE(run.asked_under(1, "The last page in a page file was short: empty"));
  EXPECT_TRUE(run.asked_under(2, "The odd page file was one page ahead: a blank"));
  EXPECT_TRUE(run.asked_under(3, advice_first_line));
}

// Text after a Ctrl-Z is told on the screen before the pages are written.
TEST(HostileContent, ACtrlZThatCutsTheFileIsToldBeforeTheSplit) {
  ScratchDir dir;
  write_file(dir.file("input.txt"), "line 1\nline 2\nli\x1Ane 3\n");
  const Outcome run = run_whole(dir.path(), {"input.txt"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.prompts.size(), 2u) << "the verdict and the advice; the message goes by itself";
  EXPECT_TRUE(run.showed("A Ctrl-Z ends the file as DOS text, before its end:"));
  EXPECT_TRUE(run.showed("In line 3; 5 bytes after it are left out."));
  EXPECT_EQ(read_file(dir.file("INPUT.1ST")), std::string(12, ' ') + "line 1\r\n" + std::string(12, ' ') +
                                                  "line 2\r\n" + std::string(12, ' ') + "li\r\n");
}

// Random bytes, with NULs, CRs and other control bytes among them, leaving out the given ones.
std::string random_bytes(std::mt19937& rng, size_t size, std::string_view left_out) {
  std::uniform_int_distribution<int> byte(0, 255);
  std::string out;
  while (out.size() < size) {
    const char ch = static_cast<char>(byte(rng));
    if (left_out.find(ch) == std::string_view::npos) out += ch;
  }
  return out;
}

// ---- Contents ------------------------------------------------------------------

// Each content goes through the whole run: verdict, page files, advice, closing box.
// The page files must hold every line as read, in the layout the run chose, and the
// lines every byte of the input but its CRs and what follows a Ctrl-Z.
TEST(HostileContent, EveryLineAsReadReachesThePageFiles) {
  std::mt19937 rng(4711);
  std::string cr_only;
  for (int i = 1; i <= 1000; ++i) cr_only += "line " + std::to_string(i) + " ends in a bare CR\r";
  const std::string after_end_mark = "TEXT AFTER THE END MARK\n";
  struct Case {
    const char* what;
    std::string bytes;
    int layout;
    const char* verdict;  // a text of the verdict window
  };
  const std::vector<Case> cases = {
      {"binary bytes up to a Ctrl-Z", random_bytes(rng, 200000, "\x1A\f") + "\x1A" + after_end_mark, 2,
       "organized without either"},
      {"binary bytes with formfeeds", random_bytes(rng, 200000, "\x1A"), 3, "appears to have formfeeds in it"},
      {"one line of 10 MB without a line feed", std::string(10 << 20, 'x'), 2, "organized without either"},
      {"lines ended by a bare CR", cr_only, 2, "organized without either"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    write_file(dir.file("input.txt"), c.bytes);
    const Outcome run = run_whole(dir.path(), {"input.txt"});
    EXPECT_EQ(run.status, 1);
    ASSERT_EQ(run.prompts.size(), 2u);
    EXPECT_TRUE(run.asked_under(0, c.verdict));
    EXPECT_TRUE(run.asked_under(1, advice_first_line));
    EXPECT_TRUE(run.showed(closing_text));
    EXPECT_EQ(read_file(dir.file("input.txt")), c.bytes) << "the input was changed";
    ASSERT_EQ(run.layout_mode, c.layout);

    // Nothing is lost but the CRs and what follows a Ctrl-Z: the bare-CR lines run
    // together, the long line comes in pieces, each with a line feed of its own.
    const std::vector<std::string> lines = lines_as_read(dir.file("input.txt"));
    std::string kept = c.bytes.substr(0, c.bytes.find('\x1A'));
    std::erase(kept, '\r');
    std::erase(kept, '\n');
    std::string joined;
    for (const std::string& line : lines) joined += line;
    std::erase(joined, '\n');
    EXPECT_TRUE(joined == kept) << "lines as read: " << joined.size() << " bytes, expected " << kept.size();
    const std::string odd = read_file(dir.file("INPUT.1ST")), even = read_file(dir.file("INPUT.2ND"));
    if (c.layout == 3) {
      // The formfeeds decide the pages, and each page ends with one formfeed.
      const auto [expected_odd, expected_even] =
          formfeed_page_files(formfeed_lines_as_read(dir.file("input.txt"), run.gutter), run.gutter);
      EXPECT_TRUE(odd == expected_odd) << "INPUT.1ST is not the odd pages";
      EXPECT_TRUE(even == expected_even) << "INPUT.2ND is not the even pages";
    } else {
      const auto [expected_odd, expected_even] =
          fixed_page_files(fixed_lines_as_read(dir.file("input.txt"), run.gutter, c.layout == 1 ? 66 : 58), run.gutter,
                           c.layout == 1 ? 66 : 58, c.layout == 2);
      EXPECT_TRUE(odd == expected_odd) << "INPUT.1ST is not the odd pages";
      EXPECT_TRUE(even == expected_even) << "INPUT.2ND is not the even pages";
    }
    EXPECT_EQ(odd.find("AFTER THE END MARK"), std::string::npos);
    EXPECT_EQ(even.find("AFTER THE END MARK"), std::string::npos);
  }
}

// ---- Names and places that cannot be read --------------------------------------

// A named thing that is not a readable regular file gets the cannot-open message and
// its pause, then the closing box; nothing is read from it and nothing is written.
TEST(HostileNames, WhatCannotBeOpenedIsRefusedAtOnce) {
  ScratchDir dir;
  fs::create_directory(dir.file("a directory"));
  ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0644), 0);
  fs::create_symlink("loop", dir.file("loop"));
  fs::create_symlink("nowhere.txt", dir.file("dangling"));
  write_file(dir.file("plain.txt"), "text\n");
  const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", dir.file("socket").c_str());
  ASSERT_EQ(bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  // Components short enough, the whole longer than any path may be.
  std::string too_long;
  while (too_long.size() < 4200) too_long += std::string(200, 'd') + "/";
  too_long += "file.txt";

  const std::vector<std::string> names = {"a directory",          "fifo",   "/dev/zero", "socket", "loop", "dangling",
                                          "plain.txt/inside.txt", too_long, ""};
  for (const std::string& name : names) {
    SCOPED_TRACE(name.substr(0, 40));
    const size_t entries = std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator());
    const Outcome run = run_whole(dir.path(), {name});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.prompts.empty());
    EXPECT_TRUE(run.showed("The file you specified couldn't"));
    EXPECT_TRUE(run.showed(closing_text));
    EXPECT_FALSE(run.showed(advice_first_line));
    EXPECT_EQ(static_cast<size_t>(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator())), entries)
        << "something was created";
  }
  close(sock);
}

// What a run in a child reports back: its status, then every screen it showed.
std::string report(const Outcome& run) {
  std::string out = "status " + std::to_string(run.status) + "\n";
  for (const auto& rows : run.screens)
    for (const std::string& row : rows) out += row + "\n";
  return out;
}

TEST(HostilePlaces, UnreadableFileGetsTheCannotOpenMessage) {
  ScratchDir dir;
  write_file(dir.file("secret.txt"), "not for you\n");
  chmod(dir.file("secret.txt").c_str(), 0);
  chmod(dir.path().c_str(), 0777);  // nobody may create files here, so only the read is refused
  const std::string shown = in_child([&] {
    // The child starts from the scratch directory: nobody may be unable to get back
    // into the working directory it came from (under a 0700 directory, say).
    if (chdir(dir.path().c_str()) != 0) return std::string("skip: cannot enter the scratch directory");
    if (geteuid() == 0 && !become_nobody()) return std::string("skip: cannot take on the user nobody");
    return report(run_whole(dir.path(), {"secret.txt"}));
  });
  if (shown.starts_with("skip: ")) GTEST_SKIP() << shown.substr(6);
  EXPECT_TRUE(shown.starts_with("status 1\n")) << shown.substr(0, 40);
  EXPECT_NE(shown.find("The file you specified couldn't"), std::string::npos);
  EXPECT_NE(shown.find(closing_text), std::string::npos);
  EXPECT_FALSE(file_exists(dir.file("SECRET.1ST")));
  EXPECT_FALSE(file_exists(dir.file("SECRET.2ND")));
}

TEST(HostilePlaces, ReadOnlyDirectoryGetsAPageFileMessageAndNothingIsWritten) {
  ScratchDir dir;
  const std::string input = "a short report\nof two lines\n";
  write_file(dir.file("report.txt"), input);
  const std::string shown = in_child([&] {
    const std::string why_not = make_read_only(dir.path().string());
    if (!why_not.empty()) return "skip: " + why_not;
    return report(run_whole(dir.path(), {"report.txt"}));
  });
  if (shown.starts_with("skip: ")) GTEST_SKIP() << shown.substr(6);
  EXPECT_TRUE(shown.starts_with("status 1\n")) << shown.substr(0, 40);
  EXPECT_NE(shown.find("A page file couldn't be opened or created:"), std::string::npos);
  EXPECT_NE(shown.find("REPORT.1ST"), std::string::npos);
  EXPECT_TRUE(shown.find("Read-only file system") != std::string::npos ||
              shown.find("Permission denied") != std::string::npos);
  EXPECT_NE(shown.find("No pages were written."), std::string::npos);
  EXPECT_NE(shown.find(closing_text), std::string::npos);
  EXPECT_EQ(read_file(dir.file("report.txt")), input);
  EXPECT_FALSE(file_exists(dir.file("REPORT.1ST")));
  EXPECT_FALSE(file_exists(dir.file("REPORT.2ND")));
}

// A disk that fills up while the pages are written: a file-size limit, and a small
// file system of its own where the child may mount one. The message names the file
// and the reason and says how many whole pages the page files keep; the input is whole.
TEST(HostilePlaces, FullDiskIsReportedAndTheInputIsKept) {
  std::string input;
  for (int i = 1; i <= 4000; ++i) input += "line " + std::to_string(i) + " of a report that will not fit\n";
  struct Case {
    const char* what;
    const char* reason;
  };
  for (const Case& c :
       {Case{"file-size limit", "File too large"}, Case{"small file system", "No space left on device"}}) {
    SCOPED_TRACE(c.what);
    ScratchDir scratch;
    const std::string disk = scratch.file("disk");
    fs::create_directory(disk);
    const bool size_limit = std::string(c.what) == "file-size limit";
    // clang-format off
    const std::string shown = in_child([&] {
      if (!size_limit && (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                          mount("pagetwin-test", disk.c_str(), "tmpfs", 0, "size=256k") != 0))
        return std::string("skip: no small file system of its own");
      write_file(disk + "/report.txt", input);
      if (size_limit) {
        std::signal(SIGXFSZ, SIG_IGN);  // as main does: the limit surfaces as a write error
        const rlimit limit{60000, 60000};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("skip: no file-size limit");
      }
      std::string out = report(run_whole(disk, {"report.txt"}));
      // The small file system goes with the child: the input is looked at here.
      out += read_file(disk + "/report.txt") == input ? "input kept\n" : "input changed\n";
      return out;
    });
    // clang-format on
    if (shown.starts_with("skip: ")) {
      // A row this machine cannot set up is told, and the other rows still run.
      std::cout << "row not run here: " << c.what << ": " << shown.substr(6) << "\n";
      continue;
    }
    EXPECT_TRUE(shown.starts_with("status 1\n")) << shown.substr(0, 40);
    EXPECT_NE(shown.find("A page file couldn't be written:"), std::string::npos) << shown;
    EXPECT_NE(shown.find(c.reason), std::string::npos);
    EXPECT_NE(shown.find("They keep whole pages: "), std::string::npos);
    EXPECT_NE(shown.find(closing_text), std::string::npos);
    EXPECT_NE(shown.find("input kept"), std::string::npos);
  }
}

// A read error inside the sample: the message says the file couldn't be read before
// any verdict is drawn, and no page file is made. Reading this process's own memory
// from its start fails with an I/O error at once.
TEST(HostilePlaces, ReadErrorInTheSampleIsToldBeforeAnyVerdict) {
  ScratchDir dir;
  fs::create_symlink("/proc/self/mem", dir.file("memory"));
  const Outcome run = run_whole(dir.path(), {"memory"});
  EXPECT_EQ(run.status, 1);
  ASSERT_EQ(run.prompts.size(), 1u) << "the message alone waits for a key";
  for (const char* row :
       {"The file to print couldn't be read:", "memory", "Input/output error", "No page files were written."})
    EXPECT_TRUE(run.asked_under(0, row)) << row;
  EXPECT_FALSE(run.showed("for formfeeds")) << "the sample was looked at";
  EXPECT_FALSE(run.showed(advice_first_line));
  EXPECT_TRUE(run.showed(closing_text));
  EXPECT_FALSE(file_exists(dir.file("MEMORY.1ST")));
  EXPECT_FALSE(file_exists(dir.file("MEMORY.2ND")));
}

// A page file that is a FIFO nothing reads: it is refused without being opened, and
// the run must not wait for a reader, which would freeze the screen with no key
// heard. Run in a child with an alarm, so that a hang fails the test instead of
// stopping the suite.
TEST(HostilePlaces, PageFileThatIsAFifoWithoutReaderIsRefused) {
  ScratchDir dir;
  const std::string input = "a short report\n";
  write_file(dir.file("report.txt"), input);
  ASSERT_EQ(mkfifo(dir.file("REPORT.2ND").c_str(), 0644), 0);
  const std::string shown = in_child([&] {
    alarm(5);
    return report(run_whole(dir.path(), {"report.txt"}));
  });
  EXPECT_TRUE(shown.starts_with("status 1\n")) << shown.substr(0, 40);
  EXPECT_NE(shown.find("A page file's name is not a plain file:"), std::string::npos);
  EXPECT_NE(shown.find("REPORT.2ND"), std::string::npos);
  EXPECT_NE(shown.find("It is a FIFO."), std::string::npos);
  EXPECT_NE(shown.find(closing_text), std::string::npos);
  EXPECT_EQ(read_file(dir.file("report.txt")), input);
  EXPECT_FALSE(file_exists(dir.file("REPORT.1ST"))) << "the odd file created for the failed run is left";
  struct stat st {};
  EXPECT_TRUE(stat(dir.file("REPORT.2ND").c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
}

// ---- Names -------------------------------------------------------------------

// Any byte but '/' and NUL may stand in a name: the page files go beside the input
// with its base name's ASCII letters in capitals, every other byte as it was.
TEST(HostileNames, OddBytesInNamesReachThePageFileNames) {
  // clang-format off
  const std::pair<std::string, std::string> names[] = {
      {"my report.txt", "MY REPORT"},
      {"it's \"quoted\".txt", "IT'S \"QUOTED\""},
      {"-n.txt", "-N"},
      {"--version.txt", "--VERSION"},
      {"r\xC3\xA9sum\xC3\xA9.txt", "R\xC3\xA9SUM\xC3\xA9"},   // UTF-8
      {"\xE9t\xE9.txt", "\xE9T\xE9"},                       // Latin-1, not UTF-8
      {"tab\tand\nnewline.txt", "TAB\tAND\nNEWLINE"},
      {"esc\x1B[31mred.txt", "ESC\x1B[31MRED"},
      {"no extension", "NO EXTENSION"},
      {"many.dots.in.it.txt", "MANY.DOTS.IN.IT"},
  };
  // clang-format on
  const std::string input = "one line\nand another\n";
  for (const auto& [name, base] : names) {
    SCOPED_TRACE(name);
    ScratchDir dir;
    write_file(dir.file(name), input);
    const Outcome run = run_whole(dir.path(), {name});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.asked_under(1, advice_first_line));
    EXPECT_EQ(read_file(dir.file(name)), input);
    EXPECT_EQ(read_file(dir.file(base + ".1ST")),
              on_disk(std::string(12, ' ') + "one line\n" + std::string(12, ' ') + "and another\n"));
    EXPECT_TRUE(file_exists(dir.file(base + ".2ND")));
  }
}

// A path of 4,000 bytes through nested directories: the page files appear beside the
// input. One whose page file names would be longer than a path may be is refused
// with a message that shows the name's end, and nothing is written.
TEST(HostileNames, LongPathsThroughNestedDirectories) {
  ScratchDir dir;
  const std::string input = "text\n";
  struct Case {
    size_t length;  // of the typed path
    bool fits;      // whether the page files' names fit
  };
  for (const Case& c : {Case{4000, true}, Case{4094, false}}) {
    SCOPED_TRACE(c.length);
    std::string path;
    while (path.size() + 201 + 12 < c.length) path += std::string(200, 'd') + "/";
    path += std::string(c.length - path.size() - 1, 'n') + "x";  // no extension: ".1ST" adds 4 bytes
    ASSERT_EQ(path.size(), c.length);
    const std::string page_file =
        fs::path(path).parent_path().string() + "/" + upper_ascii(fs::path(path).filename().string()) + ".1ST";
    // Whole, the paths are too long to be named from outside the scratch directory.
    std::string read_back, page_file_bytes;
    bool page_file_there = true;
    in_directory(dir.path(), [&] {
      fs::create_directories(fs::path(path).parent_path());
      write_file(path, input);
    });
    const Outcome run = run_whole(dir.path(), {path});
    in_directory(dir.path(), [&] {
      read_back = read_file(path);
      page_file_bytes = read_file(page_file);
      page_file_there = access(page_file.c_str(), F_OK) == 0;
    });
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(read_back, input);
    if (c.fits) {
      EXPECT_TRUE(run.asked_under(1, advice_first_line));
      EXPECT_EQ(page_file_bytes, on_disk(std::string(12, ' ') + input));
    } else {
      // Told before the verdict, the first question.
      ASSERT_EQ(run.prompts.size(), 1u);
      EXPECT_TRUE(run.asked_under(0, "A page file couldn't be opened or created:"));
      EXPECT_TRUE(run.asked_under(0, "File name too long"));
      EXPECT_TRUE(run.asked_under(0, "NNNNNNNNNNX.1ST"));  // the end of its name
      EXPECT_TRUE(run.showed(closing_text));
      EXPECT_FALSE(run.showed(advice_first_line));
      EXPECT_FALSE(page_file_there);
    }
  }
}

// An input named like one of its own page files is refused; one that only looks
// like it in other letter case is another file here and is split.
TEST(HostileNames, InputNamedLikeItsOwnPageFile) {
  const std::string input = "line one\nline two\n";
  for (const std::string name : {"X.1ST", "X.2ND", "sub/X.1ST"}) {
    SCOPED_TRACE(name);
    ScratchDir dir;
    fs::create_directory(dir.file("sub"));
    write_file(dir.file(name), input);
    const Outcome run = run_whole(dir.path(), {name});
    EXPECT_EQ(run.status, 1);
    ASSERT_EQ(run.prompts.size(), 1u);  // told before the verdict, the first question
    EXPECT_TRUE(run.asked_under(0, "The file to print is itself one of the page files:"));
    EXPECT_TRUE(run.showed(closing_text));
    EXPECT_FALSE(run.showed(advice_first_line));
    EXPECT_EQ(read_file(dir.file(name)), input);
    EXPECT_EQ(std::distance(fs::recursive_directory_iterator(dir.path()), fs::recursive_directory_iterator()), 2)
        << "a page file was created";
  }
  ScratchDir dir;
  write_file(dir.file("x.1st"), input);
  const Outcome run = run_whole(dir.path(), {"x.1st"});
  EXPECT_TRUE(run.asked_under(1, advice_first_line));
  EXPECT_EQ(read_file(dir.file("x.1st")), input);
  EXPECT_EQ(read_file(dir.file("X.2ND")), "");
}

// ---- The input changing under the run ------------------------------------------

// The input changes while the verdict waits for its key, after the analysis and
// before the pages are written: the splitter works with what is there then, or
// says why it cannot.
TEST(HostileTiming, InputChangedBetweenAnalysisAndSplitting) {
  std::string input;
  for (int i = 1; i <= 200; ++i) input += "line " + std::to_string(i) + "\n";
  const std::string half = input.substr(0, input.size() / 2);
  struct Case {
    const char* what;
    std::function<void(const ScratchDir&)> change;
    const char* message;  // null: the pages are written from what is there
    const char* reason;
    std::string now_read;  // the input's contents the pages must hold
  };
  const std::vector<Case> cases = {
      {"removed", [](const ScratchDir& d) { fs::remove(d.file("input.txt")); },
       "The file to print couldn't be opened again:", "No such file or directory", ""},
      {"replaced by a directory",
       [](const ScratchDir& d) {
         fs::remove(d.file("input.txt"));
         fs::create_directory(d.file("input.txt"));
       },
       "The file to print couldn't be opened again:", "Is a directory", ""},
      {"replaced by a FIFO",
       [](const ScratchDir& d) {
         fs::remove(d.file("input.txt"));
         mkfifo(d.file("input.txt").c_str(), 0644);
       },
       "The file to print couldn't be opened again:", "not a regular file", ""},
      {"shrunk to half", [&](const ScratchDir& d) { fs::resize_file(d.file("input.txt"), half.size()); }, nullptr,
       nullptr, half},
      {"emptied", [](const ScratchDir& d) { fs::resize_file(d.file("input.txt"), 0); }, nullptr, nullptr, ""},
      {"grown", [&](const ScratchDir& d) { write_file(d.file("input.txt"), input + input); }, nullptr, nullptr,
       input + input},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    write_file(dir.file("input.txt"), input);
    const Outcome run = run_whole(dir.path(), {"input.txt"}, [&](int prompt) {
      if (prompt == 0) c.change(dir);
    });
    EXPECT_EQ(run.status, 1);
    ASSERT_GE(run.prompts.size(), 2u);
    EXPECT_TRUE(run.asked_under(0, "organized without either"));
    EXPECT_TRUE(run.showed(closing_text));
    if (c.message != nullptr) {
      EXPECT_TRUE(run.asked_under(1, c.message));
      EXPECT_TRUE(run.asked_under(1, "input.txt"));
      EXPECT_TRUE(run.asked_under(1, c.reason));
      EXPECT_TRUE(run.asked_under(1, "No page files were written."));
      EXPECT_FALSE(run.showed(advice_first_line));
      EXPECT_FALSE(file_exists(dir.file("INPUT.1ST")));
      EXPECT_FALSE(file_exists(dir.file("INPUT.2ND")));
      continue;
    }
    EXPECT_TRUE(run.asked_under(1, advice_first_line));
    EXPECT_EQ(read_file(dir.file("input.txt")), c.now_read);
    std::vector<std::string> lines;
    for (size_t start = 0; start < c.now_read.size();) {
      const size_t end = c.now_read.find('\n', start) + 1;
      lines.push_back(c.now_read.substr(start, end - start));
      start = end;
    }
    const auto [odd, even] = fixed_page_files(lines, std::string(12, ' '), 58, true);
    EXPECT_TRUE(read_file(dir.file("INPUT.1ST")) == odd);
    EXPECT_TRUE(read_file(dir.file("INPUT.2ND")) == even);
  }
}

// ---- Help files that lie ----------------------------------------------------

// The topic window's first text row and its prompt, at every wait inside the help.
struct TopicSeen {
  std::string first_row;
  std::string prompt;
  bool operator==(const TopicSeen&) const = default;
};

std::string trimmed(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text.erase(0, text.find_first_not_of(' '));
}

// F1 during the banner, then each of the menu's four topics in turn with `keys` in
// it; the help files in the current directory are the given ones. Returns what the
// topics showed; the run must go on to the usage message and end as usual.
std::vector<TopicSeen> help_run(const std::string& ndx, const std::string& hlp,
                                const std::vector<std::vector<uint16_t>>& keys_per_topic) {
  ScratchDir dir;
  write_file(dir.file("pagetwin.ndx"), ndx);
  write_file(dir.file("pagetwin.hlp"), hlp);
  ScriptedMachine machine;
  machine.press(key::f1, 5);
  for (size_t topic = 0; topic < keys_per_topic.size(); ++topic) {
    if (topic > 0) machine.press(key::down, 5);  // the bar stays on the topic shown last
    machine.press(key::enter, 5);
    for (uint16_t k : keys_per_topic[topic]) machine.press(k, 5);
  }
  machine.press(key::esc, 5);
  std::vector<TopicSeen> seen;
  bool usage_shown = false;
  machine.on_wait = [&](ScriptedMachine& m) {
    usage_shown = usage_shown || screen_row_text(m.video(), 9, 18, 20) == "The program requires";
    if (m.video().at(24, 0) != Cell{box::bottom_left, 0x17}) return;  // no topic window
    seen.push_back({trimmed(screen_row_text(m.video(), 1, 1, 78)), trimmed(screen_row_text(m.video(), 23, 1, 78))});
  };
  int status = -1;
  in_directory(dir.path(), [&] { status = run_program(machine, {}); });
  EXPECT_EQ(status, 1);
  EXPECT_EQ(machine.keys_left(), 0u);
  EXPECT_TRUE(machine.standard_output().empty());
  EXPECT_TRUE(usage_shown) << "the run did not go on to the usage message";
  return seen;
}

const std::string menu_keys[] = {"%general information\r\n", "%testing file\r\n", "%splitting file\r\n",
                                 "%printing file\r\n"};
constexpr const char* last_prompt = "End of help, PgUp for previous screen, any other key to continue...";
constexpr const char* next_prompt = "Esc to quit help, PgUp for previous screen, any other key to continue...";

// Offsets before the start and past the end, a topic without any marker whose screen
// is 40 lines long, and one of 500 screens, in an index of 300 topics: each topic
// shows what its offset leads to and the run goes on.
TEST(HostileHelp, LyingIndexAndHelpTextInAWholeRun) {
  std::string hlp = "unused first line\r\n";
  const long many_screens_at = static_cast<long>(hlp.size());
  for (int i = 0; i < 500; ++i) hlp += "screen " + std::to_string(i) + "\r\n" + (i < 499 ? ".cp\r\n" : "*END*\r\n");
  const long long_screen_at = static_cast<long>(hlp.size());
  for (int i = 1; i <= 40; ++i) hlp += "row " + std::to_string(i) + "\r\n";  // and the file ends: no marker

  std::string ndx;
  auto topic = [&ndx](const std::string& key, long offset) { ndx += key + std::to_string(offset) + "\r\n"; };
  for (int i = 0; i < 250; ++i) topic("%filler " + std::to_string(i) + "\r\n", i);
  topic(menu_keys[0], -40);
  topic(menu_keys[1], 1'000'000'000);
  topic(menu_keys[2], long_screen_at);
  topic(menu_keys[3], many_screens_at);
  for (int i = 250; i < 296; ++i) topic("%filler " + std::to_string(i) + "\r\n", i);

  std::vector<uint16_t> through_500(499, key::space);
  through_500.push_back(key::esc);
  const auto seen = help_run(ndx, hlp, {{key::space}, {key::space}, {key::pgdn, key::pgup, key::esc}, through_500});

  // clang-format off
  std::vector<TopicSeen> expected = {
      {"", last_prompt},          // before the start: an empty last screen
      {"", last_prompt},          // past the end: the same
      {"row 1", next_prompt},     // 40 lines: 22 on the first screen,
      {"row 23", last_prompt},    // the rest, to the end of the file, on the last
      {"row 1", next_prompt},
  };
  // clang-format on
  for (int i = 0; i < 500; ++i)
    expected.push_back({"screen " + std::to_string(i), i < 499 ? next_prompt : last_prompt});
  EXPECT_EQ(seen, expected);
}

// Help files in the current directory that are a FIFO and an endless device: F1
// must not hang on them. The index is then not found, as the standard output says,
// and the menu still comes and goes.
TEST(HostileHelp, HelpFilesThatAreNotRegularFilesAreNotRead) {
  for (const char* what : {"a FIFO", "an endless device"}) {
    SCOPED_TRACE(what);
    ScratchDir dir;
    if (std::string(what) == "a FIFO") {
      ASSERT_EQ(mkfifo(dir.file("pagetwin.ndx").c_str(), 0644), 0);
    } else {
      fs::create_symlink("/dev/zero", dir.file("pagetwin.ndx"));
    }
    const std::string out = in_child([&] {
      alarm(5);
      ScriptedMachine machine;
      machine.press_all({key::f1, key::enter, key::esc}, 5);  // F1; the key the message asks for; leave the menu
      int status = -1;
      in_directory(dir.path(), [&] { status = run_program(machine, {}); });
      return "status " + std::to_string(status) + "\n" + machine.standard_output();
    });
    EXPECT_TRUE(out.starts_with("status 1\n")) << out.substr(0, 40);
    EXPECT_NE(out.find("Can't find index file"), std::string::npos);
  }
}

// An index whose menu topics stand beyond the 255 it can hold: every menu topic
// says there is no such topic, and the run goes on.
TEST(HostileHelp, MenuTopicsBeyondTheIndexTableAreNotFound) {
  std::string ndx;
  for (int i = 0; i < 300; ++i) ndx += "%filler " + std::to_string(i) + "\r\n0\r\n";
  for (const std::string& key : menu_keys) ndx += key + "0\r\n";
  const auto seen = help_run(ndx, "text\r\n*END*\r\n", {{key::space}, {key::space}, {key::space}, {key::space}});
  ASSERT_EQ(seen.size(), 4u);
  for (size_t i = 0; i < seen.size(); ++i) {
    std::string key_shown = menu_keys[i].substr(0, menu_keys[i].size() - 2);
    EXPECT_EQ(seen[i].first_row, "Sorry... No info on " + key_shown) << i;
  }
}

}  // namespace
}  // namespace pagetwin
