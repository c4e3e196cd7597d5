// The help index and topic lookup: the help files are opened by their base name, and
// a topic is shown by its key line ("%name" with CR LF, as the index holds it).
#pragma once

#include <cstdint>
#include <string_view>

#include "help/help_state.h"
#include "screen/screen_context.h"

namespace pagetwin {

inline constexpr std::string_view help_base_name = "pagetwin";

// The help of a run, over its state; each call gives false when it failed.
class Help {
 public:
  Help(ScreenContext& s, HelpState& h) : s_(s), h_(h) {}

  // Prepares the help and loads the help files of `base`.
  bool open(std::string_view base = help_base_name);
  // The two steps of open(): the buffers are allocated once, and the index of `base`
  // is loaded (which needs them).
  bool prepare();
  bool load(std::string_view base);
  // Shows the topic of `topic_key`; false, after saying so, for a topic the index
  // does not name.
  bool show(std::string_view topic_key);

 private:
  ScreenContext& s_;
  HelpState& h_;
};

// The number at the start of an index offset line: leading white space and one sign
// allowed, 0 when the line does not begin with a number, clamped to 32 bits.
int32_t parse_offset(std::string_view line);

}  // namespace pagetwin
