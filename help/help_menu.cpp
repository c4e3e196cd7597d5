#include "help/help_menu.h"

namespace pagetwin {

// Not yet built: the menu returns at once, so F1 only ends the pause.
void help_menu(Program&) {}

}  // namespace pagetwin
