// The help subsystem's state for the whole run: the topic table of the last index
// load, the buffers of one help screen, the open help text file, and the window and
// cursor of the topic being shown.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/binary_reader.h"
#include "screen/window_kit.h"

namespace pagetwin {

inline constexpr int help_topic_slots = 255;
inline constexpr size_t help_topic_name_max = 24;  // bytes of a topic line, '%' and CR LF included
inline constexpr int help_line_buffers = 25;
inline constexpr int help_screen_lines = 22;  // rows 0 to 21; row 22 holds the prompt
inline constexpr size_t help_read_max = 79;   // bytes a line read takes at most
// The most of an index that the topic slots can use: a key line and an offset line
// for every slot, each read at most help_read_max bytes at a time.
inline constexpr long help_index_max_bytes = long{help_topic_slots} * 2 * long{help_read_max};

struct HelpTopic {
  std::string name;    // the topic line exactly as read, '%' and CR LF included; empty: no topic
  int32_t offset = 0;  // where the topic's first screen begins in the help text
};

struct CursorPosition {
  int row = 0;
  int col = 0;
};

struct HelpState {
  // The program's own data directory, where the help files are looked for when the
  // current directory has none; empty: only the current directory.
  std::string data_dir;

  std::vector<HelpTopic> help_topics;   // 255 slots once the help is ready
  std::vector<std::string> help_lines;  // the lines of the screen last read, 25 buffers once ready
  bool help_ready = false;              // the buffers exist
  BinaryReader help_text;               // the help text, opened by the last load
  WindowHandle help_window = nullptr;   // the topic window while a topic is shown
  CursorPosition help_cursor;           // put back when a topic is left

  bool screen_end = false;  // the screen last read ended at a ".cp" line
  bool topic_end = false;   // the screen last read ended at "*END*" (or at the end of the file)
};

}  // namespace pagetwin
