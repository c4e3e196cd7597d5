// The help menu: the four help topics offered on F1 during a pause.
#pragma once

#include <array>
#include <string_view>

#include "help/help_index.h"
#include "help/help_state.h"
#include "screen/screen_context.h"

namespace pagetwin {

// The menu's text; its choices are lines 2 to 5, with the codes 1 to 4.
// clang-format off
inline constexpr ScreenTable help_menu_screen = make_table(2, 5, {
    {1, 2, "         Pagetwin", 0},
    {2, 2, "        Quick - Help", 0},
    {4, 5, "_ General Information", 1},
    {5, 5, "_ Testing the File", 2},
    {6, 5, "_ Splitting the File", 3},
    {7, 5, "_ Printing the File", 4},
    {10, 2, "Press: ESC to quit or Cursor", 0},
    {11, 2, " Keys to Position Cursor then", 0},
    {12, 2, " press RETURN for MORE info.", 0},
});
// clang-format on

// Where the menu stands, as passed to the open-window operation.
inline constexpr MessageWindow help_menu_window{WindowStyle::bordered, 2, 2, 33, 14, &help_menu_screen};

// The topic key of each menu code, code 1 first.
inline constexpr std::array<std::string_view, 4> help_topic_keys = {
    "%general information\r\n",
    "%testing file\r\n",
    "%splitting file\r\n",
    "%printing file\r\n",
};

// Shows the help menu until the user leaves it with Esc.
void help_menu(ScreenContext& s, HelpState& h);

}  // namespace pagetwin
