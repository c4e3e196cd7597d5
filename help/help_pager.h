// The help pager: one topic of the help text, screen by screen, in the topic window.
// The help text is a run of lines with CR LF ends; a ".cp" line ends a screen and an
// "*END*" line ends the topic's last screen.
#pragma once

#include <cstdint>
#include <string_view>

#include "help/help_state.h"
#include "screen/screen_context.h"

namespace pagetwin {

inline constexpr std::string_view screen_marker = ".cp\r\n";
inline constexpr std::string_view topic_marker = "*END*\r\n";
inline constexpr std::string_view last_screen_prompt =
    " End of help, PgUp for previous screen, any other key to continue...";
inline constexpr std::string_view next_screen_prompt =
    " Esc to quit help, PgUp for previous screen, any other key to continue...";

// Reads the screen that begins at `offset` into the help's line buffers and returns
// its number of lines; the help text is left just past the screen.
int help_read_page(HelpState& h, int32_t offset);

// Shows the topic that begins at `offset` in the open topic window, which it closes.
void help_pager(ScreenContext& s, HelpState& h, int32_t offset);

}  // namespace pagetwin
