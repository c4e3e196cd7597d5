// make_help: builds the help text (pagetwin.hlp) and its index (pagetwin.ndx) from
// one help source, so the index's offsets always match the text.
//
//   make_help SOURCE HLP NDX
//
// The source is a list of topics. "@topic NAME" starts a topic, "@page" ends a
// screen, "@#" starts a comment line; every other line is help text. The help text
// gets CR LF line ends, a ".cp" line after each screen but the last and an "*END*"
// line after the last; the index gets the topic line "%NAME" and the byte offset of
// the topic's first line, each with CR LF. Nothing is written unless the whole
// source is sound, and the text and the index are replaced together.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr size_t max_line_chars = 77;    // the help window's inside is 78 wide; reads take 79 bytes
constexpr size_t max_screen_lines = 22;  // row 22 of the window holds the prompt
constexpr size_t max_topic_line = 24;    // "%", the name and CR LF
constexpr size_t max_topics = 255;

struct Screen {
  std::vector<std::string> lines;
  int first_source_line = 0;
};

struct Topic {
  std::string name;
  int source_line = 0;
  std::vector<Screen> screens;
};

struct SourceError {
  int line;
  std::string message;
};

// Every byte is shown as it is in the help window: only plain printable ASCII is safe.
bool printable_ascii(const std::string& text) {
  for (unsigned char c : text)
    if (c < 0x20 || c > 0x7E) return false;
  return true;
}

// Blank lines that only space a screen from the next directive are not shown.
void drop_trailing_blank_lines(Screen& screen) {
  while (!screen.lines.empty() && screen.lines.back().find_first_not_of(' ') == std::string::npos)
    screen.lines.pop_back();
}

// Reads the source into topics; the first fault found is thrown as a SourceError.
std::vector<Topic> parse(std::istream& in) {
  std::vector<Topic> topics;
  std::set<std::string> names;
  std::string line;
  int number = 0;
  auto finish_screen = [&] {
    Screen& screen = topics.back().screens.back();
    drop_trailing_blank_lines(screen);
    if (screen.lines.size() > max_screen_lines)
      throw SourceError{screen.first_source_line,
                        "screen " + std::to_string(topics.back().screens.size()) + " of topic \"" + topics.back().name +
                            "\" has " + std::to_string(screen.lines.size()) + " lines; a help screen holds at most " +
                            std::to_string(max_screen_lines)};
  };
  auto finish_topic = [&] {
    if (topics.empty()) return;
    finish_screen();
    bool any_text = false;
    for (const Screen& s : topics.back().screens) any_text = any_text || !s.lines.empty();
    if (!any_text) throw SourceError{topics.back().source_line, "topic \"" + topics.back().name + "\" has no text"};
  };

  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("@#", 0) == 0) continue;
    if (line.rfind("@topic", 0) == 0 && (line.size() == 6 || line[6] == ' ')) {
      finish_topic();
      const std::string name = line.size() > 7 ? line.substr(7) : "";
      if (name.find_first_not_of(' ') == std::string::npos) throw SourceError{number, "@topic needs a name"};
      // The menu asks for the name exactly: a blank at either end would never match.
      if (name.front() == ' ' || name.back() == ' ')
        throw SourceError{number,
                          "topic name \"" + name + "\" begins or ends with a blank; no menu key would match it"};
      if (!printable_ascii(name)) throw SourceError{number, "a topic name must be plain printable ASCII"};
      if (name.size() + 3 > max_topic_line)
        throw SourceError{number, "topic name \"" + name + "\" is too long: at most " +
                                      std::to_string(max_topic_line - 3) + " characters"};
      if (!names.insert(name).second) throw SourceError{number, "topic \"" + name + "\" appears twice"};
      if (topics.size() == max_topics) throw SourceError{number, "more than " + std::to_string(max_topics) + " topics"};
      topics.push_back(Topic{name, number, {Screen{{}, number + 1}}});
      continue;
    }
    if (line == "@page") {
      if (topics.empty()) throw SourceError{number, "@page before the first @topic"};
      finish_screen();
      topics.back().screens.push_back(Screen{{}, number + 1});
      continue;
    }
    if (!line.empty() && line[0] == '@') throw SourceError{number, "unknown directive \"" + line + "\""};
    if (topics.empty()) {
      if (line.find_first_not_of(' ') == std::string::npos) continue;
      throw SourceError{number, "help text before the first @topic"};
    }
    if (!printable_ascii(line))
      throw SourceError{number, "help text must be plain printable ASCII (no tabs or other control characters)"};
    if (line.size() > max_line_chars)
      throw SourceError{number, "line of " + std::to_string(line.size()) + " characters; a help line holds at most " +
                                    std::to_string(max_line_chars)};
    if (line == ".cp" || line == "*END*")
      throw SourceError{number, "the line \"" + line + "\" would be read as a screen marker"};
    topics.back().screens.back().lines.push_back(line);
  }
  finish_topic();
  if (topics.empty()) throw SourceError{number, "no @topic in the source"};
  return topics;
}

// Lays out the help text and notes where each topic begins in the index.
void build(const std::vector<Topic>& topics, std::string& hlp, std::string& ndx) {
  for (const Topic& topic : topics) {
    ndx += "%" + topic.name + "\r\n" + std::to_string(hlp.size()) + "\r\n";
    for (size_t s = 0; s < topic.screens.size(); ++s) {
      for (const std::string& line : topic.screens[s].lines) hlp += line + "\r\n";
      hlp += s + 1 < topic.screens.size() ? ".cp\r\n" : "*END*\r\n";
    }
  }
}

struct Output {
  std::string path;
  const std::string& bytes;
  std::string temporary() const { return path + ".tmp"; }
};

// Writes one output's bytes to its temporary file beside it.
bool write_temporary(const Output& out) {
  std::ofstream file(out.temporary(), std::ios::binary | std::ios::trunc);
  file.write(out.bytes.data(), static_cast<std::streamsize>(out.bytes.size()));
  file.close();
  if (!file) {
    std::cerr << "make_help: cannot write " << out.temporary() << "\n";
    return false;
  }
  return true;
}

// Writes the text and the index to temporaries first and renames them only when
// both are whole, so a failed write leaves the old pair as it was. Should the
// second rename fail, the new text is taken away again: no text is ever left
// beside an index whose offsets belong to another.
bool write_pair(const Output& text, const Output& index) {
  const bool written = write_temporary(text) && write_temporary(index);
  if (written && std::rename(text.temporary().c_str(), text.path.c_str()) == 0) {
    if (std::rename(index.temporary().c_str(), index.path.c_str()) == 0) return true;
    std::cerr << "make_help: cannot rename " << index.temporary() << " to " << index.path << "\n";
    std::remove(text.path.c_str());
  } else if (written) {
    std::cerr << "make_help: cannot rename " << text.temporary() << " to " << text.path << "\n";
  }
  std::remove(text.temporary().c_str());
  std::remove(index.temporary().c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: make_help SOURCE HLP NDX\n";
    return 2;
  }
  const std::string source = argv[1];
  std::ifstream in(source, std::ios::binary);
  if (!in) {
    std::cerr << "make_help: cannot read " << source << "\n";
    return 1;
  }
  std::vector<Topic> topics;
  try {
    topics = parse(in);
  } catch (const SourceError& e) {
    std::cerr << source << ":" << e.line << ": error: " << e.message << "\n";
    return 1;
  }
  std::string hlp, ndx;
  build(topics, hlp, ndx);
  return write_pair(Output{argv[2], hlp}, Output{argv[3], ndx}) ? 0 : 1;
}
