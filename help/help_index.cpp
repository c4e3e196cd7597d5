#include "help/help_index.h"

#include <filesystem>
#include <limits>
#include <new>
#include <string>

#include "help/help_pager.h"
#include "platform/fault_plan.h"
#include "screen/palette.h"

namespace pagetwin {

namespace {

// White space as the C library knows it, whatever the locale.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

}  // namespace

// Allocates the topic table and the screen buffers once; later calls find them ready.
bool Help::prepare() {
  HelpState& h = h_;
  if (h.help_ready) return true;
  if (fault_due(s_.machine.fault_plan(), &FaultPlan::help_prepares)) return false;
  try {
    h.help_topics.assign(help_topic_slots, HelpTopic{});
    h.help_lines.assign(help_line_buffers, std::string());
    for (std::string& line : h.help_lines) line.reserve(help_read_max + 1);
  } catch (const std::bad_alloc&) {
    h.help_topics.clear();
    h.help_lines.clear();
    return false;
  }
  h.help_ready = true;
  return true;
}

namespace {

// Fills the topic table from the index: a "%" line is a topic's key and the line
// after it always its offset line; every other line is passed over. Reading stops
// where even an index of nothing but topics would have filled every slot, so a huge
// or endless file in the current directory costs no more than a real index.
void read_index(BinaryReader& index, std::vector<HelpTopic>& topics) {
  std::string line, offset_line;
  size_t slot = 0;
  while (slot < topics.size() && index.tell() < help_index_max_bytes && index.read_line(line, help_read_max)) {
    if (line[0] != '%') continue;
    const int32_t offset = index.read_line(offset_line, help_read_max) ? parse_offset(offset_line) : 0;
    // A key longer than a slot's name could never be asked for whole: the topic is
    // left out, and its offset line with it, so the pairs after it stay in step.
    if (line.size() > help_topic_name_max) continue;
    topics[slot++] = HelpTopic{line, offset};
  }
}

}  // namespace

// Loads the index of `base` and opens its help text: from the current directory, or
// else from the program's data directory.
bool Help::load(std::string_view base) {
  ScreenContext& s = s_;
  HelpState& h = h_;
  if (!h.help_ready) return false;
  h.help_text.close();
  for (HelpTopic& topic : h.help_topics) topic = HelpTopic{};

  const std::string ndx = std::string(base) + ".ndx";
  const std::string hlp = std::string(base) + ".hlp";
  std::string text_path = hlp;
  BinaryReader index;
  if (!index.open(ndx)) {
    const std::filesystem::path dir = h.data_dir;
    if (dir.empty() || !index.open((dir / ndx).string())) {
      s.machine.teletype("Can't find index file\n");
      s.machine.teletype("Press any key to continue...");
      s.machine.take_key();
      return false;
    }
    text_path = (dir / hlp).string();
  }
  read_index(index, h.help_topics);
  index.close();
  return h.help_text.open(text_path);
}

// Opens the topic window and pages the topic, or says that there is none.
bool Help::show(std::string_view topic_key) {
  ScreenContext& s = s_;
  HelpState& h = h_;
  WindowKit& kit = s.kit;
  h.help_window = kit.wn_open(WindowStyle::bordered, 0, 0, 78, 23, palette::help_topic, palette::help_topic);
  if (h.help_window == nullptr) return false;
  kit.wn_wrap(h.help_window, false);
  // The cursor goes out of sight while the topic is shown. The PC moved it past the
  // screen's last cell; this video memory has no such cell, so it is hidden instead.
  HardwareCursor& cursor = s.machine.video().cursor;
  h.help_cursor = CursorPosition{cursor.row, cursor.col};
  cursor.shown = false;
  kit.wn_locate(h.help_window, 0, 0);

  if (!h.help_ready) {
    kit.wn_close(h.help_window);
    h.help_window = nullptr;
    return false;
  }
  // Without its help text a topic has nothing to show: it is answered like one that
  // the index does not name.
  if (h.help_text.is_open()) {
    for (const HelpTopic& topic : h.help_topics) {
      if (topic.name != topic_key) continue;
      help_pager(s, h, topic.offset);
      return true;
    }
  }
  kit.wn_printf(h.help_window, " Sorry... No info on %s\n", std::string(topic_key).c_str());
  kit.wn_printf(h.help_window, " Press any key to continue...");
  s.machine.take_key();
  kit.wn_close(h.help_window);
  h.help_window = nullptr;
  return false;
}

int32_t parse_offset(std::string_view line) {
  constexpr int64_t limit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
  size_t i = 0;
  while (i < line.size() && is_space(line[i])) ++i;
  bool negative = false;
  if (i < line.size() && (line[i] == '+' || line[i] == '-')) negative = line[i++] == '-';
  int64_t value = 0;
  for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i)
    if (value < limit) value = value * 10 + (line[i] - '0');
  if (value > limit) value = limit;
  if (negative) return static_cast<int32_t>(-value);
  return static_cast<int32_t>(value == limit ? limit - 1 : value);
}

bool Help::open(std::string_view base) { return prepare() && load(base); }

}  // namespace pagetwin
