// The benchmarks' inputs: text in the shape people have it, from a fixed seed, so
// that every run splits the same bytes.
//   random  lines of 40 to 80 random letters, digits and spaces (17.6 million lines per GiB)
//   prose   paragraphs wrapped at 56 to 76 columns, a blank line between them, short
//           lines of dialogue and headings, a few UTF-8 letters and dashes (24.6 million)
//   code    indented source with tabs and spaces, braces alone on a line, comments,
//           blank lines between functions (29.2 million)
//   log     time-stamped entries, continuation lines of a trace, blank lines between
//           bursts, now and then an entry past 131 columns (22.7 million)
// Each is then shaped for a page layout: 1, the last two lines of every 66 blank; 2,
// as made; 3, a formfeed opening every 61st line.
#pragma once

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>

namespace pagetwin_bench {

inline constexpr std::string_view text_kinds[] = {"random", "prose", "code", "log"};

inline bool is_text_kind(std::string_view kind) {
  for (const std::string_view k : text_kinds)
    if (k == kind) return true;
  return false;
}

class TextMaker {
 public:
  explicit TextMaker(std::string_view kind) : kind_(kind), rng_(4711) {}

  // The next line of the kind, without its line feed.
  void next(std::string& line) {
    line.clear();
    if (kind_ == "prose")
      prose(line);
    else if (kind_ == "code")
      code(line);
    else if (kind_ == "log")
      log(line);
    else
      random_letters(line);
  }

 private:
  int below(int n) { return static_cast<int>(rng_() % static_cast<unsigned>(n)); }
  bool chance(int percent) { return below(100) < percent; }

  void random_letters(std::string& line) {
    static constexpr std::string_view letters = "abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789";
    for (int n = 40 + below(41); n > 0; --n) line += letters[static_cast<size_t>(below(letters.size()))];
  }

  std::string_view word() {
    static constexpr std::string_view words[] = {
        "the",     "of",      "and",     "to",      "a",        "in",       "that",   "it",      "was",    "he",
        "for",     "on",      "are",     "with",    "as",       "his",      "they",   "be",      "at",     "one",
        "have",    "this",    "from",    "by",      "hot",      "word",     "but",    "what",    "some",   "is",
        "you",     "or",      "had",     "not",     "were",     "we",       "when",   "your",    "can",    "said",
        "there",   "use",     "an",      "each",    "which",    "she",      "do",     "how",     "their",  "if",
        "will",    "up",      "other",   "about",   "out",      "many",     "then",   "them",    "these",  "so",
        "would",   "write",   "like",    "him",     "into",     "time",     "has",    "look",    "two",    "more",
        "morning", "letter",  "printer", "window",  "remember", "quietly",  "garden", "station", "paper",  "river",
        "evening", "thought", "across",  "whether", "another",  "because",  "answer", "kitchen", "winter", "table",
        "café",    "naïve",   "señor",   "façade",  "—",        "coöperate"};
    return words[static_cast<size_t>(below(static_cast<int>(std::size(words))))];
  }

  void prose(std::string& line) {
    if (paragraph_left_ == 0) {  // between paragraphs
      paragraph_left_ = chance(12) ? 1 : 2 + below(7);
      width_ = 56 + below(21);
      return;  // the blank line
    }
    const bool last = --paragraph_left_ == 0;
    const int want = last ? 8 + below(width_ - 8) : width_;
    if (last && chance(30)) line += chance(50) ? "\u201cYes,\u201d she said." : "CHAPTER ";
    while (static_cast<int>(line.size()) < want - 10) {
      if (!line.empty()) line += ' ';
      line += word();
      if (chance(8)) line += chance(70) ? "," : ".";
    }
  }

  void code(std::string& line) {
    if (chance(9)) return;  // a blank line
    const int roll = below(100);
    if (roll < 11) {
      depth_ = depth_ > 1 ? depth_ - 1 : 1;
      indent(line);
      line += chance(80) ? "}" : "};";
      return;
    }
    indent(line);
    if (roll < 22) {
      line += "// ";
      for (int n = 3 + below(9); n > 0; --n) line.append(word()).append(" ");
      line.pop_back();
    } else if (roll < 36 && depth_ < 5) {
      line += chance(50) ? "if (count > limit) {" : "for (size_t i = 0; i < lines.size(); ++i) {";
      ++depth_;
    } else if (roll < 40) {
      line += "return result;";
    } else {
      static constexpr std::string_view statements[] = {"const auto end = first + size;",
                                                        "total += line.length();",
                                                        "buffer.push_back(ch);",
                                                        "x = read_block(fd, data, sizeof data);",
                                                        "if (!ok) break;",
                                                        "state.page_count++;",
                                                        "std::memcpy(out, in, n);",
                                                        "error = write_all(out_fd, block.data(), block.size());",
                                                        "printf(\"%d pages, %d lines\\n\", pages, lines);"};
      line += statements[static_cast<size_t>(below(static_cast<int>(std::size(statements))))];
    }
  }

  void indent(std::string& line) {
    if (tabs_) {
      line.append(static_cast<size_t>(depth_), '\t');
    } else {
      line.append(static_cast<size_t>(4 * depth_ + 4), ' ');
    }
    if (chance(tabs_ ? 2 : 1)) tabs_ = !tabs_;  // files that indent with tabs and files with spaces
  }

  void log(std::string& line) {
    if (chance(10)) return;  // a blank line between bursts
    if (trace_left_ > 0) {
      --trace_left_;
      line += "    at ";
      line += word();
      line += ".handler(Worker.java:";
      line += std::to_string(10 + below(900));
      line += ')';
      return;
    }
    second_ += below(3);
    char stamp[40];
    std::snprintf(stamp, sizeof stamp, "2027-01-04 %02d:%02d:%02d.%03d ", static_cast<int>(second_ / 3600 % 24),
                  static_cast<int>(second_ / 60 % 60), static_cast<int>(second_ % 60), below(1000));
    line += stamp;
    static constexpr std::string_view levels[] = {"INFO ", "INFO ", "INFO ", "DEBUG", "WARN ", "ERROR"};
    const std::string_view level = levels[static_cast<size_t>(below(6))];
    line += level;
    line += chance(50) ? " [main] " : " [worker-3] ";
    for (int n = 1 + below(chance(1) ? 30 : 5); n > 0; --n) line.append(word()).append(" ");
    line += "id=";
    line += std::to_string(below(100000));
    if (level == "ERROR") trace_left_ = 2 + below(6);
  }

  std::string_view kind_;
  std::mt19937 rng_;
  int paragraph_left_ = 0, width_ = 70;
  int depth_ = 1;
  bool tabs_ = false;
  int trace_left_ = 0;
  int64_t second_ = 0;
};

// Writes `size` bytes or a little more of `kind` in the shape of `layout` to `path`,
// in whole lines.
inline bool make_text(const std::string& path, uint64_t size, std::string_view kind, int layout) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return false;
  TextMaker maker(kind);
  std::string line, block;
  uint64_t written = 0;
  bool blank_before = false;
  bool ok = true;
  for (uint64_t n = 0; ok && written < size; ++n) {
    maker.next(line);
    if (layout == 1 && n % 66 >= 64) line.clear();
    // Two blank lines together only where layout 1 puts them, which the analysis looks for.
    if (layout != 1 && line.empty() && blank_before) line.assign(1, '-');
    blank_before = line.empty();
    if (layout == 3 && n % 61 == 0) block += '\f';
    block += line;
    block += '\n';
    if (block.size() >= (1 << 20) || written + block.size() >= size) {
      ok = std::fwrite(block.data(), 1, block.size(), out) == block.size();
      written += block.size();
      block.clear();
    }
  }
  return std::fclose(out) == 0 && ok;
}

}  // namespace pagetwin_bench
