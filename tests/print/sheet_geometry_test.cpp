// The job options that put one 66-line page on one sheet, for the usual papers.
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "print/private_cups.h"
#include "print/sheet_geometry.h"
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
    int longest = 66;
  };
  const Case cases[] = {
      {"Letter", 612, 792, 12, false, "cpi=12 lpi=6 page-top=0 page-bottom=0 page-left=18 page-right=18"},
      {"A4", 595.28, 841.89, 10, false, "cpi=10 lpi=6 page-top=0 page-bottom=50 page-left=9 page-right=9"},
      {"Legal", 612, 1008, 17, false, "cpi=17 lpi=6 page-top=0 page-bottom=216 page-left=18 page-right=18"},
      {"A5", 419.53, 595.28, 10, false, "refused"},
      {"A5", 419.53, 595.28, 10, true, "cpi=10 lpi=7.99 page-top=0 page-bottom=0 page-left=0 page-right=0"},
      // A formfeed page longer than 66 lines: the whole sheet, the lines closer where
      // 6 an inch do not hold it, up to 8.
      {"A4", 595.28, 841.89, 10, true, "cpi=10 lpi=6 page-top=0 page-bottom=0 page-left=9 page-right=9", 70},
      {"A4", 595.28, 841.89, 10, true, "cpi=10 lpi=6.85 page-top=0 page-bottom=0 page-left=9 page-right=9", 80},
      {"Letter", 612, 792, 12, true, "cpi=12 lpi=7.28 page-top=0 page-bottom=0 page-left=18 page-right=18", 80},
      {"Letter", 612, 792, 12, true, "cpi=12 lpi=8 page-top=0 page-bottom=0 page-left=18 page-right=18", 88},
      {"Letter", 612, 792, 12, true, "refused", 89},
      {"Letter", 612, 792, 12, false, "cpi=12 lpi=6 page-top=0 page-bottom=0 page-left=18 page-right=18", 80},
      {"A5", 419.53, 595.28, 10, true, "refused", 80},
  };
  for (const Case& c : cases)
    EXPECT_EQ(options_text(sheet_options(Media{c.paper, c.paper, c.width, c.length}, c.pitch, c.formfeeds, c.longest)),
              c.options)
        << c.paper << " " << c.longest;
}

const std::string text_filter = "/usr/sbin/cupsfilter";
const std::string pdf_ppd = "/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd";

bool filter_missing() {
  return access(text_filter.c_str(), X_OK) != 0 || access(pdf_ppd.c_str(), R_OK) != 0 ||
         access("/usr/bin/pdfinfo", X_OK) != 0;
}

// The sheets `file` comes out on through the text filter and the generic PDF printer,
// on `size` paper with `options`; -1 when the filter fails.
int sheets_through_filter(const testing_support::ScratchDir& dir, const std::string& file, const std::string& size,
                          const JobOptions& options) {
  // The filter's PDF to a file of its own, its notes to nowhere.
  std::vector<std::string> command{"sh",
                                   "-c",
                                   "out=$1; shift; exec \"$@\" > \"$out\" 2> /dev/null",
                                   "sh",
                                   dir.file("pages.pdf"),
                                   text_filter,
                                   "-p",
                                   pdf_ppd,
                                   "-m",
                                   "application/pdf",
                                   "-o",
                                   "PageSize=" + size};
  for (const auto& [name, value] : options) {
    command.push_back("-o");
    command.push_back(name + "=" + value);
  }
  command.push_back(file);
  if (testing_support::run_with_server("", command, nullptr) != 0) return -1;
  std::string info;
  testing_support::run_with_server("", {"pdfinfo", dir.file("pages.pdf")}, &info);
  const size_t at = info.find("Pages:");
  return at == std::string::npos ? -1 : std::stoi(info.substr(at + 6));
}

// Through the CUPS text filter, as a queue with filters prints them: 35 pages of 66
// lines come out on 35 sheets, where the filter's own margins would put them on more
// (Letter's 60 lines a sheet) or fewer (A4's 70).
TEST(SheetOptions, TheTextFilterPutsOnePageOnEachSheet) {
  if (filter_missing())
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
    const std::optional<JobOptions> options = sheet_options(c.media, 12, false);
    ASSERT_TRUE(options);
    EXPECT_EQ(sheets_through_filter(dir, dir.file("PAGES.1ST"), c.size, *options), 35) << c.size;
  }
}

// Formfeed pages of 40, 80, 40... lines on Letter, at the lpi that fits the longest:
// one sheet each, where at 6 lines an inch the 80-line page takes two. And 66-line
// formfeed pages on A5, which 7.98 lines an inch (65.98 lines a sheet) put on two
// sheets each.
TEST(SheetOptions, TheTextFilterPutsALongFormfeedPageOnOneSheet) {
  if (filter_missing())
    GTEST_SKIP() << "needs cupsfilter, the generic PDF printer of cups-filters and pdfinfo of poppler-utils";
  testing_support::ScratchDir dir;
  // As the splitter writes them: the formfeed ends the last line.
  const auto pages = [](const std::vector<int>& lengths, const char* last_end) {
    std::string text;
    for (size_t p = 0; p < lengths.size(); ++p)
      for (int line = 1; line <= lengths[p]; ++line)
        text +=
            "page " + std::to_string(p + 1) + " line " + std::to_string(line) + (line < lengths[p] ? "\r\n" : last_end);
    return text;
  };
  testing_support::write_file(dir.file("LONG.1ST"), pages({40, 80, 40, 40, 40, 40, 40}, "\f"));
  const std::optional<JobOptions> letter = sheet_options(Media{"Letter", "Letter", 612, 792}, 12, true, 80);
  ASSERT_TRUE(letter);
  EXPECT_EQ(sheets_through_filter(dir, dir.file("LONG.1ST"), "Letter", *letter), 7);
  JobOptions at_six = *letter;
  for (auto& [name, value] : at_six)
    if (name == "lpi") value = "6";
  EXPECT_EQ(sheets_through_filter(dir, dir.file("LONG.1ST"), "Letter", at_six), 8) << "the check can fail";

  testing_support::write_file(dir.file("A5.1ST"), pages({66, 66, 66, 66}, "\r\f"));
  const std::optional<JobOptions> a5 = sheet_options(Media{"A5", "A5", 419.53, 595.28}, 12, true);
  ASSERT_TRUE(a5);
  EXPECT_EQ(sheets_through_filter(dir, dir.file("A5.1ST"), "A5", *a5), 4);
  JobOptions old_a5 = *a5;
  for (auto& [name, value] : old_a5)
    if (name == "lpi") value = "7.98";
  EXPECT_EQ(sheets_through_filter(dir, dir.file("A5.1ST"), "A5", old_a5), 8);
}

}  // namespace
}  // namespace pagetwin
