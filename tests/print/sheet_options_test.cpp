// The job options that put one 66-line page on one sheet, for the usual papers.
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "print/print_flow.h"
#include "print/private_cups.h"
#include "test_support.h"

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

// Through the CUPS text filter, as a queue with filters prints them: 35 pages of 66
// lines come out on 35 sheets, where the filter's own margins would put them on more
// (Letter's 60 lines a sheet) or fewer (A4's 70).
TEST(SheetOptions, TheTextFilterPutsOnePageOnEachSheet) {
  const std::string filter = "/usr/sbin/cupsfilter", ppd = "/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd";
  if (access(filter.c_str(), X_OK) != 0 || access(ppd.c_str(), R_OK) != 0 || access("/usr/bin/pdfinfo", X_OK) != 0)
    GTEST_SKIP() << "needs cupsfilter, the generic PDF printer of cups-filters and pdfinfo of poppler-utils";
  testing_support::ScratchDir dir;
  std::string text;
  for (int page = 1; page <= 35; ++page)
    for (int line = 1; line <= 66; ++line)
      text += "page " + std::to_string(page) + " line " + std::to_string(line) + " " + std::string(60, 'x') + "\r\n";
  testing_support::write_file(dir.file("PAGES.1ST"), text);
  struct Case {
    const char* size;
    Media media;
  };
  const Case cases[] = {{"A4", {"A4", "A4", 595.28, 841.89}}, {"Letter", {"Letter", "Letter", 612, 792}}};
  for (const Case& c : cases) {
    // The filter's PDF to a file of its own, its notes to nowhere.
    std::vector<std::string> command{"sh", "-c", "out=$1; shift; exec \"$@\" > \"$out\" 2> /dev/null", "sh",
                                     dir.file("pages.pdf"), filter, "-p", ppd, "-m", "application/pdf", "-o",
                                     std::string("PageSize=") + c.size};
    const std::optional<JobOptions> options = sheet_options(c.media, 12, false);
    ASSERT_TRUE(options);
    for (const auto& [name, value] : *options) {
      command.push_back("-o");
      command.push_back(name + "=" + value);
    }
    command.push_back(dir.file("PAGES.1ST"));
    ASSERT_EQ(testing_support::run_with_server("", command, nullptr), 0) << c.size;
    std::string info;
    testing_support::run_with_server("", {"pdfinfo", dir.file("pages.pdf")}, &info);
    EXPECT_NE(info.find("Pages:           35\n"), std::string::npos) << c.size << ":\n" << info;
  }
}

}  // namespace
}  // namespace pagetwin
