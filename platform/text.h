// The control bytes that give a text file its shape.
#pragma once

namespace pagetwin {

inline constexpr char formfeed = '\f';  // ends a printed page
inline constexpr char line_feed = '\n';
inline constexpr char carriage_return = '\r';

}  // namespace pagetwin
