// The stack of several inputs printed as one: each input's pages start on a sheet
// of their own, so an input of an odd page count ends on a sheet with a blank back,
// and the sheets are counted across the whole stack, as the turning window and the
// question after the backs count them.
#pragma once

#include <string>
#include <vector>

#include "print/page_index.h"
#include "print/print_request.h"

namespace pagetwin {

// One input's place in the stack.
struct StackPlace {
  int first_sheet = 1;  // its first sheet, from 1, counted across the stack
  int sheets = 0;       // a sheet for each of its fronts
  int blank_backs = 0;  // its last sheets with no back page (one, after an odd count)
  bool operator==(const StackPlace&) const = default;
};

// Where each input goes, from its page counts (fronts, backs) in stack order. Backs
// beyond the fronts' count have no sheet and are left out.
struct PageCounts {
  int odd_pages = 0;
  int even_pages = 0;
};
std::vector<StackPlace> stack_places(const std::vector<PageCounts>& counts);

// Opens every pair's page files, each from its first page, and puts their pages
// behind each other into `odd` and `even`: a blank back after an odd count, except
// after the last input, whose blank back the print plan gives. False, with the file
// and the reason, when a page file cannot be read.
// The blank backs are kept apart from the pages: see PageFile::blank_pages().
bool open_stack(const std::vector<PagePair>& pairs, PageFile& odd, PageFile& even, std::string* failed_file,
                std::string* error);

}  // namespace pagetwin
