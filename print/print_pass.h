// The passes of a print: the fronts, the backs, a test sheet, or none of them.
#pragma once

namespace pagetwin {

enum class Pass { fronts, backs, test, none };

}  // namespace pagetwin
