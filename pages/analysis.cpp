#include "pages/analysis.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <new>
#include <string_view>

#include "platform/columns.h"
#include "platform/text.h"

namespace pagetwin {

namespace {

// Stores one line in entry k; false when memory for it ran out.
bool store_line(Sample& sample, int k, std::string_view line, FaultPlan* faults) {
  if (fault_due(faults, &FaultPlan::sample_lines)) return false;
  try {
    sample.entries[k].emplace(line);
  } catch (const std::bad_alloc&) {
    sample.entries[k].reset();
    return false;
  }
  return true;
}

}  // namespace

int load_sample(LineReader& input, Sample& sample, FaultPlan* faults) {
  int longest = 0;
  std::string_view line;
  // No line after the 264th is read, so a huge input is sampled as fast as a small one.
  for (int k = 0; k < sample_size && input.read_line(line); ++k) {
    if (!store_line(sample, k, line, faults)) return -1;
    // Measured in columns, a piece's own line feed aside: at most 131.
    const int length = static_cast<int>(std::min(line_columns(line), max_line_length));
    if (length > longest) longest = length;
  }
  return longest;
}

int end_sample(LineReader& input) {
  const int read_error = input.read_error();
  if (input.is_pipe() && read_error == 0)
    input.replay();
  else
    input.close();
  return read_error;
}

std::optional<ControlZCut> find_control_z_cut(const std::string& path, std::stop_token stop) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  // On the stack, as the cut's own look: see control_z_cut_at.
  std::array<char, size_t{64} << 10> block;
  // Most files hold no Ctrl-Z: one fast search a block settles them, and the line
  // feeds before it are counted only once it is found and text follows it.
  int64_t at = -1;
  for (int64_t offset = 0; at < 0;) {
    if (stop.stop_requested()) break;
    const ssize_t got = ::read(fd, block.data(), block.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    const void* const found = std::memchr(block.data(), ctrl_z, static_cast<size_t>(got));
    if (found != nullptr) at = offset + (static_cast<const char*>(found) - block.data());
    offset += got;
  }
  std::optional<ControlZCut> cut = at < 0 ? std::nullopt : control_z_cut_at(fd, at, 1);
  // The line of the Ctrl-Z: the line feeds before it, read again.
  for (int64_t done = 0; cut && done < at;) {
    if (stop.stop_requested()) {
      cut.reset();
      break;
    }
    const ssize_t got =
        ::pread(fd, block.data(), static_cast<size_t>(std::min<int64_t>(at - done, block.size())), done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    cut->line += static_cast<long>(std::count(block.data(), block.data() + got, '\n'));
    done += got;
  }
  ::close(fd);
  return cut;
}

std::string make_gutter(int width) { return std::string(width < 1 ? 1 : static_cast<size_t>(width), ' '); }

FormfeedVerdict formfeed_verdict(const Sample& sample) {
  // The first line is never examined; the first empty entry ends the count.
  int count = 0;
  int k = 1;
  for (; k < sample_size && sample.entries[k].has_value(); ++k)
    for (char ch : *sample.entries[k])
      if (ch == formfeed) ++count;
  if (count == 0) return FormfeedVerdict::none;
  return count < k / page_length ? FormfeedVerdict::too_few : FormfeedVerdict::enough;
}

int line_has_text(const std::optional<std::string>& line) {
  if (!line) return 0;
  for (auto it = line->rbegin(); it != line->rend(); ++it)
    if (*it != ' ' && *it != '\t' && *it != formfeed && *it != '\n' && *it != '\0') return 1;
  return 0;
}

bool holds_no_text(const Sample& sample, LineReader& input) {
  for (const auto& entry : sample.entries)
    if (line_has_text(entry)) return false;
  if (!sample.entries.back()) return true;  // the input ended within the sample
  size_t looked_at = 0;
  for (std::string_view line; input.read_line(line);) {
    if (line.find_first_not_of(std::string_view(" \t\f\n\0", 5)) != std::string_view::npos) return false;
    looked_at += line.size();
    if (input.is_pipe() && looked_at > pipe_look_ahead) return false;
  }
  return !input.failed();  // a read error is told where the input is read again
}

bool blank_line_verdict(const Sample& sample) {
  int lines_in_block = 0;
  int blank_run = 0;
  for (const auto& entry : sample.entries) {
    ++lines_in_block;
    blank_run = line_has_text(entry) ? 0 : blank_run + 1;
    if (lines_in_block == page_length) {
      if (blank_run < 2) return false;
      lines_in_block = 0;
      blank_run = 0;
    }
  }
  return true;
}

}  // namespace pagetwin
