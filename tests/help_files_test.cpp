// The help files shipped with the program, as the build makes them from their source,
// and the generator's refusal of a source that would not fit the help window.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "help/help_index.h"
#include "help/help_menu.h"
#include "help/help_pager.h"
#include "run/program.h"
#include "scripted_machine.h"
#include "test_support.h"

namespace pagetwin {
namespace {

namespace fs = std::filesystem;
using testing_support::file_exists;
using testing_support::in_directory;
using testing_support::read_file;
using testing_support::ScratchDir;
using testing_support::write_file;

const fs::path shipped_dir = PAGETWIN_BUILD_DATA_DIR;
const fs::path help_source = fs::path(__FILE__).parent_path().parent_path() / "data" / "pagetwin.help.txt";
// The build puts the generator in <build>/tools, beside <build>/share/pagetwin.
const fs::path make_help = shipped_dir.parent_path().parent_path() / "tools" / "make_help";

// The first help text line of each topic in the source, by topic name.
std::map<std::string, std::string> first_source_lines() {
  std::ifstream in(help_source);
  std::map<std::string, std::string> first;
  std::string line, topic;
  bool want = false;
  while (std::getline(in, line)) {
    if (line.rfind("@#", 0) == 0) continue;
    if (line.rfind("@topic ", 0) == 0) {
      topic = line.substr(7);
      want = true;
    } else if (want) {
      first[topic] = line;
      want = false;
    }
  }
  return first;
}

class HelpFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bool result = false;
    in_directory(cwd.path(), [&] { result = Help(p.screen, p.help).open(); });
    ASSERT_TRUE(result) << "help files not found in " << shipped_dir;
  }
  ScratchDir cwd;
  ScriptedMachine machine;
  Program p{machine, ProgramConfig{shipped_dir.string()}};
};

TEST_F(HelpFilesTest, IndexHoldsEveryMenuTopicAtItsFirstLine) {
  const auto first = first_source_lines();
  const std::string hlp = read_file((shipped_dir / "pagetwin.hlp").string());
  for (std::string_view key : help_topic_keys) {
    SCOPED_TRACE(std::string(key));
    const auto slot = std::find_if(p.help.help_topics.begin(), p.help.help_topics.end(),
                                   [&](const HelpTopic& t) { return t.name == key; });
    ASSERT_NE(slot, p.help.help_topics.end());
    const std::string name(key.substr(1, key.size() - 3));
    ASSERT_TRUE(first.count(name)) << "no such topic in the source";
    ASSERT_GE(slot->offset, 0);
    ASSERT_LT(static_cast<size_t>(slot->offset), hlp.size());
    EXPECT_TRUE(slot->offset == 0 || hlp[slot->offset - 1] == '\n') << "offset not at the start of a line";
    ASSERT_GT(help_read_page(p.help, slot->offset), 0);
    EXPECT_EQ(p.help.help_lines[0], first.at(name));
  }
}

TEST_F(HelpFilesTest, EveryScreenFitsTheWindowAndEveryTopicEndsWithItsMarker) {
  const std::string hlp = read_file((shipped_dir / "pagetwin.hlp").string());
  ASSERT_GE(hlp.size(), topic_marker.size());
  EXPECT_EQ(hlp.substr(hlp.size() - topic_marker.size()), topic_marker);
  // Every line has its CR LF and at most 77 characters; every screen at most 22 lines.
  size_t start = 0, screen_lines = 0;
  while (start < hlp.size()) {
    const size_t end = hlp.find("\r\n", start);
    ASSERT_NE(end, std::string::npos) << "line without CR LF at byte " << start;
    const std::string line = hlp.substr(start, end - start);
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << "stray line end in: " << line;
    EXPECT_LE(line.size(), 77u) << line;
    if (line == ".cp" || line == "*END*") {
      screen_lines = 0;
    } else {
      EXPECT_LE(++screen_lines, 22u) << "screen too long at: " << line;
    }
    start = end + 2;
  }
  // Each topic pages to a real "*END*" line, never to the end of the file alone.
  for (std::string_view key : help_topic_keys) {
    SCOPED_TRACE(std::string(key));
    const auto slot = std::find_if(p.help.help_topics.begin(), p.help.help_topics.end(),
                                   [&](const HelpTopic& t) { return t.name == key; });
    ASSERT_NE(slot, p.help.help_topics.end());
    int32_t at = slot->offset;
    int screens = 0;
    do {
      EXPECT_LE(help_read_page(p.help, at), 22);
      at = static_cast<int32_t>(p.help.help_text.tell());
      ASSERT_LT(++screens, 50);
    } while (p.help.topic_end == 0);
    EXPECT_GE(screens, 2) << "a topic of a few screens";
    ASSERT_GE(at, static_cast<int32_t>(topic_marker.size()));
    EXPECT_EQ(hlp.substr(at - topic_marker.size(), topic_marker.size()), topic_marker);
  }
}

// Runs the generator on `source`, writing `hlp` and `ndx` in `dir`; its exit status,
// and what it said in `said`.
int generate(const ScratchDir& dir, const std::string& source, std::string* said, const std::string& hlp = "out.hlp",
             const std::string& ndx = "out.ndx") {
  write_file(dir.file("help.txt"), source);
  const std::string command = "'" + make_help.string() + "' '" + dir.file("help.txt") + "' '" + dir.file(hlp) + "' '" +
                              dir.file(ndx) + "' 2>'" + dir.file("said") + "'";
  const int status = std::system(command.c_str());
  *said = read_file(dir.file("said"));
  return status;
}

std::string lines(int count, size_t width) {
  std::string text;
  for (int i = 0; i < count; ++i) text += std::string(width, static_cast<char>('a' + i % 26)) + "\n";
  return text;
}

TEST(HelpGenerator, RefusesWhatWouldNotFitTheHelpWindow) {
  // clang-format off
  const std::pair<std::string, std::string> cases[] = {
      {"@topic t\n" + lines(23, 10), "help.txt:2: error: screen 1 of topic \"t\" has 23 lines; a help screen holds at most 22"},
      {"@topic t\nfirst\n@page\n" + lines(5, 10) + std::string(78, 'x') + "\n",
       "help.txt:9: error: line of 78 characters; a help line holds at most 77"},
      {"@topic t\n.cp\n", "help.txt:2: error: the line \".cp\" would be read as a screen marker"},
      {"@topic t\nx\n*END*\n", "help.txt:3: error: the line \"*END*\" would be read as a screen marker"},
      {"@topic t\na\tb\n", "help.txt:2: error: help text must be plain printable ASCII"},
      {"stray\n@topic t\nx\n", "help.txt:1: error: help text before the first @topic"},
      {"@topic " + std::string(22, 'n') + "\nx\n", "is too long: at most 21 characters"},
      {"@topic t\nx\n@topic t\ny\n", "help.txt:3: error: topic \"t\" appears twice"},
      {"@topic t\n@page\n", "help.txt:1: error: topic \"t\" has no text"},
      {"@topic \nx\n", "help.txt:1: error: @topic needs a name"},
      // A blank at either end of a name would keep it from ever matching a menu key.
      {"@topic t\nx\n@topic two words \ny\n",
       "help.txt:3: error: topic name \"two words \" begins or ends with a blank; no menu key would match it"},
      {"@topic  t\nx\n", "help.txt:1: error: topic name \" t\" begins or ends with a blank"},
      {"@pages\n", "help.txt:1: error: unknown directive \"@pages\""},
  };
  // clang-format on
  for (const auto& [source, message] : cases) {
    ScratchDir dir;
    std::string said;
    EXPECT_NE(generate(dir, source, &said), 0) << source;
    EXPECT_NE(said.find(message), std::string::npos) << said;
    EXPECT_FALSE(file_exists(dir.file("out.hlp")));
    EXPECT_FALSE(file_exists(dir.file("out.ndx")));
  }
}

TEST(HelpGenerator, BuildsTextAndIndexWhoseOffsetsMatch) {
  ScratchDir dir;
  std::string said;
  const std::string full = lines(22, 77);
  ASSERT_EQ(generate(dir, "@# note\n\n@topic one\r\n" + full + "\n\n@page\nsecond\n@topic two words\nlast\n", &said), 0)
      << said;
  std::string expected_hlp;
  for (int i = 0; i < 22; ++i) expected_hlp += std::string(77, static_cast<char>('a' + i)) + "\r\n";
  expected_hlp += ".cp\r\nsecond\r\n*END*\r\n";
  const size_t two = expected_hlp.size();
  expected_hlp += "last\r\n*END*\r\n";
  EXPECT_EQ(read_file(dir.file("out.hlp")), expected_hlp);
  EXPECT_EQ(read_file(dir.file("out.ndx")), "%one\r\n0\r\n%two words\r\n" + std::to_string(two) + "\r\n");
}

// The files of the directory, by name.
std::set<std::string> entries_of(const ScratchDir& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.path())) names.insert(entry.path().filename().string());
  return names;
}

TEST(HelpGenerator, TextAndIndexAreReplacedTogetherOrNotAtAll) {
  const std::string source = "@topic t\nnew text\n";
  {
    // The index cannot be written: the old text stays as it was.
    ScratchDir dir;
    write_file(dir.file("out.hlp"), "old text\r\n*END*\r\n");
    std::string said;
    EXPECT_NE(generate(dir, source, &said, "out.hlp", "missing/out.ndx"), 0);
    EXPECT_NE(said.find("cannot write"), std::string::npos) << said;
    EXPECT_EQ(read_file(dir.file("out.hlp")), "old text\r\n*END*\r\n");
    EXPECT_EQ(entries_of(dir), (std::set<std::string>{"help.txt", "out.hlp", "said"}));
  }
  {
    // The index cannot take the place of what stands at its name: no new text is
    // left beside the old index, and no temporary file either.
    ScratchDir dir;
    write_file(dir.file("out.hlp"), "old text\r\n*END*\r\n");
    fs::create_directories(dir.file("out.ndx") + "/inside");
    std::string said;
    EXPECT_NE(generate(dir, source, &said), 0);
    EXPECT_NE(said.find("cannot rename"), std::string::npos) << said;
    EXPECT_EQ(entries_of(dir), (std::set<std::string>{"help.txt", "out.ndx", "said"}));
  }
  {
    // Both succeed: old files are replaced and no temporary is left.
    ScratchDir dir;
    write_file(dir.file("out.hlp"), "old text\r\n*END*\r\n");
    write_file(dir.file("out.ndx"), "%old\r\n0\r\n");
    std::string said;
    ASSERT_EQ(generate(dir, source, &said), 0) << said;
    EXPECT_EQ(read_file(dir.file("out.hlp")), "new text\r\n*END*\r\n");
    EXPECT_EQ(read_file(dir.file("out.ndx")), "%t\r\n0\r\n");
    EXPECT_EQ(entries_of(dir), (std::set<std::string>{"help.txt", "out.hlp", "out.ndx", "said"}));
  }
}

}  // namespace
}  // namespace pagetwin
