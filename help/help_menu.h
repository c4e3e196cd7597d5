// The help menu: the four help topics offered on F1 during a pause.
#pragma once

namespace pagetwin {

struct Program;

// Shows the help menu until the user leaves it with Esc.
void help_menu(Program& p);

}  // namespace pagetwin
