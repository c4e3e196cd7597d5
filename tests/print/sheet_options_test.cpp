// The job options that put one 66-line page on one sheet, for the usual papers.
#include <string>

#include <gtest/gtest.h>

#include "print/print_flow.h"

namespace pagetwin {
namespace {

std::string options_text(const std::optional<JobOptions>& options) {
  if (!options) return "refused";
  std::string out;
  for (const auto& [name, value] : *options) out += (out.empty() ? "" : " ") + name + "=" + value;
  return out;
}

TEST(SheetOptions, OnePagePerSheetOnEachPaper) {
  struct Case {
    const char* paper;
    double width, length;
    int pitch;
    bool formfeeds;
    const char* options;
  };
  const Case cases[] = {
      {"Letter", 612, 792, 12, false, "cpi=12 lpi=6 page-top=0 page-bottom=0 page-left=18 page-right=18"},
      {"A4", 595.28, 841.89, 10, false, "cpi=10 lpi=6 page-top=0 page-bottom=50 page-left=9 page-right=9"},
      {"Legal", 612, 1008, 17, false, "cpi=17 lpi=6 page-top=0 page-bottom=216 page-left=18 page-right=18"},
      {"A5", 419.53, 595.28, 10, false, "refused"},
      {"A5", 419.53, 595.28, 10, true, "cpi=10 lpi=7.98 page-top=0 page-bottom=0 page-left=0 page-right=0"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(options_text(sheet_options(Media{c.paper, c.paper, c.width, c.length}, c.pitch, c.formfeeds)),
              c.options)
        << c.paper;
}

}  // namespace
}  // namespace pagetwin
