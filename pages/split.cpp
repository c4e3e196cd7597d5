#include "pages/split.h"

namespace pagetwin {

// Not yet built.
int split_pages(Program&) { return split_done; }

}  // namespace pagetwin
