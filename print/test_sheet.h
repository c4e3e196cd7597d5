// The one-sheet test: a page with a large 1 and an arrow to the sheet's top edge for
// the front, and a large 2 for the back.
#pragma once

#include <string>

namespace pagetwin {

// 66 CR LF lines of 80 columns or fewer; `digit` is 1 or 2.
std::string test_sheet_text(int digit);

}  // namespace pagetwin
