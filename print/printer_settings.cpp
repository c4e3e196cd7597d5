/*
 * Loads, looks up, changes and saves the paper path kept for each printer. read_printer_settings()
 * splits the file into lines, and parse_line() classes each as a comment, a setting or damaged,
 * keeping its text. find() and duplex() answer from the first line that holds a setting for the
 * printer, while set() and set_duplex() go through replace_line(), which changes only the lines in
 * memory. Nothing reaches the disk until write_printer_settings() writes every line's text back,
 * so a change is read, set, then written.
 */
#include "print/printer_settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/open_file.h"

namespace pagetwin {

namespace {

constexpr size_t max_file_size = 1 << 16;  // far more than any number of printers needs
// The words each part takes come from the words' table.
std::string header() {
  return "# Pagetwin: the paper path of each printer, one line each:\n"
         "#   PRINTER TRAY,OUTPUT,TURN\n"
         "# TRAY: " +
         paper_path_choices(PathPart::tray) +
         ", the side of the tray's top sheet that is printed;\n# OUTPUT: " + paper_path_choices(PathPart::output) +
         ", how sheets land; TURN: " + paper_path_choices(PathPart::turn) + ".\n";
}
// Starts with '#', so the next read takes the kept line for a comment and no longer counts it as
// damaged.
constexpr std::string_view kept_damaged = "# damaged, kept as it was: ";

bool blank_or_comment(std::string_view line) {
  const size_t at = line.find_first_not_of(" \t");
  return at == std::string_view::npos || line[at] == '#';
}

// "NAME SETTINGS" with blanks around and between; false when the line is not of that form.
SettingsLine parse_line(std::string_view text) {
  SettingsLine line{std::string(text), {}, {}, false, false, {}};
  if (blank_or_comment(text)) return line;
  const auto word = [&text]() {
    const size_t start = text.find_first_not_of(" \t");
    if (start == std::string_view::npos) return std::string_view();
    const size_t end = text.find_first_of(" \t", start);
    // With no blank after the word, `end` is npos and substr() clamps the huge length;
    // remove_prefix() has no such clamp, hence the test below.
    const std::string_view w = text.substr(start, end - start);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end);
    return w;
  };
  const std::string_view printer = word();
  const std::string_view settings = word();
  line.duplex = settings == "duplex";
  line.path = parse_paper_path(settings);
  // A third word damages the line, so "Office tray-down, output-up" with its stray blank is not
  // read as a setting. The first word goes into `named`, not `printer`, so lookups skip the line
  // but damaged_line_of() finds it.
  if (settings.empty() || (!line.path && !line.duplex) || !word().empty() ||
      text.find('\0') != std::string_view::npos || printer.find('\0') != std::string_view::npos) {
    line.damaged = true;
    line.path.reset();
    line.duplex = false;
    line.named = std::string(printer);
    return line;
  }
  line.printer = std::string(printer);
  return line;
}

}  // namespace

// An empty result means either no line or a duplex line; duplex() tells the two apart.
std::optional<PaperPath> PrinterSettings::find(const std::string& printer) const {
  for (const SettingsLine& line : lines)
    if (line.printer == printer && (line.path || line.duplex)) return line.path;
  return std::nullopt;
}

bool PrinterSettings::duplex(const std::string& printer) const {
  for (const SettingsLine& line : lines)
    if (line.printer == printer && (line.path || line.duplex)) return line.duplex;
  return false;
}

void PrinterSettings::set_duplex(const std::string& printer) {
  replace_line(SettingsLine{printer + " duplex", printer, std::nullopt, true, false, {}});
}

void PrinterSettings::set(const std::string& printer, const PaperPath& path) {
  replace_line(SettingsLine{printer + " " + paper_path_text(path), printer, path, false, false, {}});
}

void PrinterSettings::replace_line(const SettingsLine& set_line) {
  const std::string& printer = set_line.printer;
  std::vector<SettingsLine> kept;
  bool done = false;
  for (SettingsLine& line : lines) {
    if (line.damaged && line.named == printer) {
      kept.push_back(SettingsLine{std::string(kept_damaged) + line.text, {}, {}, false, false, {}});
    } else if (line.damaged) {
      kept.push_back(std::move(line));  // another printer's: its owner sees it
    } else if (line.printer != printer) {
      kept.push_back(std::move(line));
    } else if (!done) {
      kept.push_back(set_line);  // in the place of the printer's first line; later ones go
      done = true;
    }
  }
  if (!done) kept.push_back(set_line);
  lines = std::move(kept);
  readable = true;
  // Other printers' damaged lines survive but may have a new number, since dropping a later
  // duplicate moves up what follows; so the number and the text are worked out again.
  first_damaged = 0;
  problem.clear();
  for (size_t i = 0; i < lines.size() && first_damaged == 0; ++i)
    if (lines[i].damaged) first_damaged = static_cast<int>(i) + 1;
  if (first_damaged != 0) problem = damaged_line_problem(first_damaged);
}

int PrinterSettings::damaged_line_of(const std::string& printer) const {
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].damaged && lines[i].named == printer) return static_cast<int>(i) + 1;
  return 0;
}

std::string damaged_line_problem(int number) {
  return "line " + std::to_string(number) + " is not PRINTER TRAY,OUTPUT[,TURN]";
}

std::string settings_file_path(const char* xdg_config_home, const char* home) {
  if (xdg_config_home != nullptr && xdg_config_home[0] == '/')
    return std::string(xdg_config_home) + "/pagetwin/printers";
  if (home != nullptr && home[0] != '\0') return std::string(home) + "/.config/pagetwin/printers";
  return {};
}

PrinterSettings read_printer_settings(const std::string& path) {
  PrinterSettings settings;
  // Opened as every file of the program is: a FIFO or a device in its place is
  // refused at once instead of holding the program in open() or read().
  errno = 0;
  std::string why;
  const int fd = open_regular_file(path, &why);
  if (fd < 0) {
    // Only a missing file passes for an empty one. errno was cleared before the open, so an ENOENT
    // left by an earlier call cannot make a refusal look like a missing file.
    if (errno != ENOENT) {
      settings.readable = false;
      settings.problem = why == "not a regular file" || why == std::strerror(EISDIR) ? "it is not a plain file" : why;
    }
    return settings;
  }
  std::string bytes;
  {
    char block[4096];
    for (ssize_t got; (got = ::read(fd, block, sizeof block)) != 0;) {
      if (got < 0) {
        if (errno == EINTR) continue;
        settings.readable = false;
        settings.problem = std::strerror(errno);
        break;
      }
      bytes.append(block, static_cast<size_t>(got));
      // Checked after each block, so at most one block beyond the limit is ever held; exactly
      // 65536 bytes still pass.
      if (bytes.size() > max_file_size) {
        settings.readable = false;
        settings.problem = "it is far too long for a settings file";
        break;
      }
    }
  }
  ::close(fd);
  if (!settings.readable) return settings;

  std::string_view rest = bytes;
  for (int number = 1; !rest.empty(); ++number) {
    const size_t end = rest.find('\n');
    std::string_view text = rest.substr(0, end);
    // A last line without a line feed counts too, while a final line feed adds no empty line:
    // "a\nb\n" and "a\nb" both give two lines.
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    SettingsLine line = parse_line(text);
    if (line.damaged && settings.first_damaged == 0) {
      settings.first_damaged = number;
      settings.problem = damaged_line_problem(number);
    }
    settings.lines.push_back(std::move(line));
  }
  return settings;
}

bool write_printer_settings(const std::string& path, const PrinterSettings& settings, std::string* error) {
  const auto fail = [error](const std::string& why) {
    if (error != nullptr) *error = why;
    return false;
  };
  namespace fs = std::filesystem;
  const fs::path target(path);
  std::error_code ec;
  fs::create_directories(target.parent_path(), ec);
  if (ec) return fail(ec.message());

  std::string bytes;
  // The header goes in only where the first line is not already its start, so repeated saves do
  // not stack up copies.
  if (settings.lines.empty() || settings.lines.front().text.rfind("# Pagetwin", 0) != 0) bytes = header();
  for (const SettingsLine& line : settings.lines) {
    bytes += line.text;
    bytes += '\n';
  }

  // Beside the target, so that the rename stays in one file system, where it replaces the old file
  // in one step.
  std::string temporary = path + ".XXXXXX";
  const int fd = mkstemp(temporary.data());
  if (fd < 0) return fail(std::strerror(errno));
  bool ok = true;
  for (size_t done = 0; ok && done < bytes.size();) {
    const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    // A short write is no failure: the loop goes on from `done`.
    ok = put > 0;
    if (ok) done += static_cast<size_t>(put);
  }
  // Taken before close() and unlink(), which may change errno.
  std::string why = ok ? "" : std::strerror(errno);
  // mkstemp() makes the file readable by its owner alone, so the mode is widened; fsync() before
  // the rename keeps the new name from standing for data that a crash could still lose.
  if (ok && (fchmod(fd, 0644) != 0 || fsync(fd) != 0)) {
    ok = false;
    why = std::strerror(errno);
  }
  if (::close(fd) != 0 && ok) {
    ok = false;
    why = std::strerror(errno);
  }
  if (ok && std::rename(temporary.c_str(), path.c_str()) != 0) {
    ok = false;
    why = std::strerror(errno);
  }
  if (!ok) {
    ::unlink(temporary.c_str());
    return fail(why);
  }
  return true;
}

}  // namespace pagetwin
