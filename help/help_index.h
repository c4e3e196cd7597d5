// The help index and topic lookup. A request is a string whose first character says
// what to do: "@" prepares the help buffers, "%..." is a topic key and shows that
// topic, anything else is the base name of the help files and loads their index.
#pragma once

#include <cstdint>
#include <string_view>

namespace pagetwin {

struct Program;

// Answers one request; -1 when it succeeded, 0 when it failed or the topic is unknown.
int help_lookup(Program& p, std::string_view request);

// Prepares the help and loads the help files of `base`; -1 on success, 0 otherwise.
int help_open(Program& p, std::string_view base);

// The number at the start of an index offset line: leading white space and one sign
// allowed, 0 when the line does not begin with a number, clamped to 32 bits.
int32_t parse_offset(std::string_view line);

}  // namespace pagetwin
