#pragma once

namespace pagetwin {

// The passes of a print, as a message tells which one is missing: the fronts, the
// backs, the one-sheet test, none, or every one before the page files were written.
enum class Pass { fronts, backs, test, none, unwritten };

}  // namespace pagetwin
