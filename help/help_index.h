// The help index and topic lookup. A request is a string whose first character says
// what to do: "@" prepares the help buffers, "%..." is a topic key and shows that
// topic, anything else is the base name of the help files and loads their index.
#pragma once

#include <cstdint>
#include <string_view>

#include "help/help_state.h"
#include "screen/screen_context.h"

namespace pagetwin {

// Answers one request.
HelpReply help_lookup(ScreenContext& s, HelpState& h, std::string_view request);

// Prepares the help and loads the help files of `base`.
HelpReply help_open(ScreenContext& s, HelpState& h, std::string_view base);

// The number at the start of an index offset line: leading white space and one sign
// allowed, 0 when the line does not begin with a number, clamped to 32 bits.
int32_t parse_offset(std::string_view line);

}  // namespace pagetwin
