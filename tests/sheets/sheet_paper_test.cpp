// The drawn sheets themselves, read back as a reader of the paper would: the PDF's
// text through poppler (pdftotext -bbox gives each word and where it stands), the
// raster through libcups' reader, against the same page of the PDF rasterised by
// pdftoppm. Every test skips at its start where a tool it needs is missing.
#include <cups/raster.h>
#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <glib.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sheets/sheet_renderer.h"
#include "sheets/sheet_text.h"

namespace pagetwin {
namespace {

namespace fs = std::filesystem;

bool have_tool(const char* name) {
  // The shell's own lookup, so the answer holds for the commands that `run` starts through the
  // same shell. The name goes into the command unquoted and must be a plain word.
  return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Gives back what the command wrote to its standard output, and an empty string if it couldn't be
// started. The exit status is dropped, so a caller that needs to know of success has the command
// print something at its end.
std::string run(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[65536];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  pclose(pipe);
  return out;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  // Binary and byte by byte, so that line ends, NULs and formfeeds arrive as they are in the file.
  // A file that can't be opened gives an empty string.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class StringSink : public SheetSink {
 public:
  // Takes whatever comes and reports success, so a test that uses this sink sees no write failure.
  // The bytes stay readable while drawing goes on, which Recorder relies on.
  bool write(const unsigned char* data, size_t size) override {
    bytes.append(reinterpret_cast<const char*>(data), size);
    return true;
  }
  std::string bytes;
};

class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (fs::temp_directory_path() / "pagetwin-sheets-XXXXXX").string();
    // mkdtemp writes the directory's real name over the X's, so it needs the string's own writable
    // buffer and the path is taken from its result.
    path = mkdtemp(pattern.data());
  }
  // Removes the directory with all that is in it, also when an ASSERT leaves the test early. One
  // object stands for one directory, and files in it must be read before it goes out of scope.
  ~ScratchDir() { fs::remove_all(path); }
  fs::path path;
};

SheetRequest request_for(const char* paper, SheetFormat format = SheetFormat::pdf,
                         SheetBreaks breaks = SheetBreaks::sheets) {
  SheetRequest request;
  // The paper must be a name that find_paper knows, as its result is used without a check.
  request.setup.paper = *find_paper(paper);
  request.format = format;
  request.breaks = breaks;
  return request;
}

std::string draw(const std::string& text, const SheetRequest& request, SheetOutcome* outcome = nullptr) {
  TextPageSource source(text);
  StringSink sink;
  SheetObserver observer;
  const SheetOutcome o = draw_sheets(source, request, sink, observer);
  // A failed drawing is reported here with its message but doesn't end the test: the caller still
  // gets the bytes written so far and meets the failure in its own checks.
  EXPECT_EQ(o.status, SheetOutcome::Status::done) << o.message;
  if (outcome) *outcome = o;
  return sink.bytes;
}

// The pages a test expects come from the renderer's own PageReader at 66 lines a sheet. So the
// tests here check how pages are drawn; where they are split is checked in the layout tests.
std::vector<std::vector<std::string>> pages_of(const std::string& text, SheetBreaks breaks) {
  TextPageSource source(text);
  PageReader reader(source, breaks, 66);
  std::vector<std::vector<std::string>> pages;
  std::vector<std::string_view> lines;
  while (reader.next(lines)) pages.emplace_back(lines.begin(), lines.end());
  return pages;
}

// A word on a sheet: its row, its first column, its text.
struct Word {
  int row, column;
  std::string text;
  bool operator==(const Word&) const = default;
  friend void PrintTo(const Word& w, std::ostream* os) { *os << w.row << ":" << w.column << " \"" << w.text << "\""; }
};

// The words that a page's lines put on paper, blanks between them.
std::vector<Word> expected_words(const std::vector<std::string>& lines) {
  std::vector<Word> words;
  SetLine set;
  for (size_t row = 0; row < lines.size(); ++row) {
    set_line(lines[row], set);
    for (const TextCell& cell : set.cells) {
      const std::string text = set.text.substr(cell.text, cell.length);
      // A cell joins the word before it when it stands in the same row right where that word's
      // characters end: in "a b" the b is at column 2, not at 0 + 1, and opens a new word. The end
      // counts characters, not columns, so a wide character or a combining mark breaks the word.
      // That is why shaped text is compared by row_text instead.
      if (!words.empty() && words.back().row == static_cast<int>(row) &&
          words.back().column + static_cast<int>(g_utf8_strlen(words.back().text.c_str(), -1)) ==
              static_cast<int>(cell.column))
        words.back().text += text;
      else
        words.push_back(Word{static_cast<int>(row), static_cast<int>(cell.column), text});
    }
  }
  return words;
}

std::string unescape(std::string s) {
  // The ampersand comes last: undone first, it would turn "&amp;lt;" into "&lt;" and then into
  // "<", where the text on the sheet was "&lt;".
  const std::pair<const char*, const char*> entities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
  for (const auto& [from, to] : entities)
    for (size_t at; (at = s.find(from)) != std::string::npos;) s.replace(at, strlen(from), to);
  return s;
}

// The words that pdftotext reads on one page of `pdf`, placed at the row and the
// column of the geometry (a condensed line's column by the line's own advance).
std::vector<Word> read_words(const fs::path& pdf, int page, const SheetGeometry& g,
                             const std::vector<std::string>& lines) {
  const std::string html = run("pdftotext -bbox -f " + std::to_string(page) + " -l " + std::to_string(page) + " '" +
                               pdf.string() + "' - 2>/dev/null");
  // Captures xMin, yMin, yMax and the text; xMax is matched but not kept. Static, so the pattern
  // is compiled once for all pages.
  static const std::regex word(
      R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="[0-9.]+" yMax="([0-9.]+)">([^<]*)</word>)re");
  std::vector<Word> words;
  SetLine set;
  for (auto it = std::sregex_iterator(html.begin(), html.end(), word); it != std::sregex_iterator(); ++it) {
    const double x = std::stod((*it)[1]), y_min = std::stod((*it)[2]), y_max = std::stod((*it)[3]);
    // The middle of the word's box decides its row, as it lies well inside the line whatever the
    // exact height of the face. With the top at 18 and a pitch of 11.4166, a middle at 35 gives 17
    // / 11.4166 = 1.49, row 1.
    const int row = static_cast<int>(std::floor(((y_min + y_max) / 2 - g.top) / g.line_pitch));
    double advance = g.advance;
    // A condensed line has a smaller advance, so its columns must be measured with it: at 0.8 of
    // 7.2 points, a word 57.6 points from the left edge is at column 10, not 8. A row outside the
    // page keeps the plain advance, which avoids reading past `lines` and leaves the stray word to
    // fail the comparison.
    if (row >= 0 && static_cast<size_t>(row) < lines.size()) {
      set_line(lines[row], set);
      advance *= condensing(g, set.columns);
    }
    words.push_back(Word{row, static_cast<int>(std::lround((x - g.left) / advance)), unescape((*it)[4])});
  }
  // expected_words goes row by row from the left and the vectors are compared in order, so the
  // result mustn't depend on the order in which pdftotext lists the words.
  std::sort(words.begin(), words.end(),
            [](const Word& a, const Word& b) { return a.row != b.row ? a.row < b.row : a.column < b.column; });
  return words;
}

// A row's text without its blanks, composed (NFC): what a check of shaped text can rely on.
std::map<int, std::string> row_text(const std::vector<Word>& words) {
  std::map<int, std::string> rows;
  // Words are joined in the order given, so they must already be sorted by column within a row.
  // How the row was cut into words no longer matters afterwards.
  for (const Word& w : words) rows[w.row] += w.text;
  for (auto& [row, text] : rows) {
    std::string kept;
    for (char ch : text)
      if (ch != ' ') kept += ch;
    // The extracted text may hold a letter and its mark as one character or as two, and NFC makes
    // both sides alike. The function returns null for invalid UTF-8, in which case the text is
    // compared as it is.
    gchar* nfc = g_utf8_normalize(kept.c_str(), -1, G_NORMALIZE_NFC);
    text = nfc ? nfc : kept;
    g_free(nfc);
  }
  return rows;
}

// Whether some installed face has every character of `text`.
bool installed_faces_cover(const std::string& text) {
  // Each character is looked up by itself, so different faces may cover different parts of the
  // text. ASCII is taken as present. The text must be valid UTF-8, because the step to the next
  // character trusts the lead byte.
  for (const gchar* p = text.c_str(); *p; p = g_utf8_next_char(p)) {
    const gunichar ch = g_utf8_get_char(p);
    if (ch < 0x80) continue;
    FcPattern* pattern = FcPatternCreate();
    FcCharSet* set = FcCharSetCreate();
    FcCharSetAddChar(set, ch);
    FcPatternAddCharSet(pattern, FC_CHARSET, set);
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    // An empty list means that no installed face has the character. The answer is kept in `found`,
    // so that everything built for this lookup is released before the function can return.
    FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
    const bool found = fonts && fonts->nfont > 0;
    if (fonts) FcFontSetDestroy(fonts);
    FcObjectSetDestroy(objects);
    FcCharSetDestroy(set);
    FcPatternDestroy(pattern);
    if (!found) return false;
  }
  return true;
}

std::string numbered_lines(int from, int count, int width = 0) {
  std::string text;
  for (int i = from; i < from + count; ++i) {
    std::string line = "line " + std::to_string(i);
    while (static_cast<int>(line.size()) < width) line += " " + std::to_string(i % 10);
    text += line + "\r\n";
  }
  return text;
}

std::string fixture(const char* name) { return read_file(fs::path(PAGETWIN_SHEET_FIXTURES) / name); }

TEST(SheetText, EveryPageReadsBackAtItsColumns) {
  if (!have_tool("pdftotext")) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  struct Case {
    const char* what;
    std::string text;
    const char* paper;
    SheetBreaks breaks;
    bool shaped;  // shaped text: each row's characters, blanks aside, composed
  };
  std::string wide_line(200, ' ');
  // Each word starts at a multiple of 10 and names its column plus 1000, so "col1050" found
  // anywhere but at column 50 tells at once how far it was moved.
  for (size_t i = 0; i < wide_line.size(); i += 10) wide_line.replace(i, 9, "col" + std::to_string(1000 + i));
  const Case cases[] = {
      {"a licence on Letter", fixture("licence.txt"), "letter", SheetBreaks::sheets, false},
      {"a licence on A4", fixture("licence.txt"), "a4", SheetBreaks::sheets, false},
      {"a changelog with Latin-1 bytes, and pages after them", fixture("changelog-latin1.txt") + numbered_lines(1, 150),
       "letter", SheetBreaks::sheets, false},
      {"tabs", fixture("tabs.txt"), "a4", SheetBreaks::sheets, false},
      {"a 200-column line among short ones", "short\r\n" + wide_line + "\r\nshort again\r\n", "letter",
       SheetBreaks::sheets, false},
      {"formfeed pages of 80 lines", numbered_lines(1, 80) + "\f" + numbered_lines(81, 80) + "\f", "a4",
       SheetBreaks::formfeeds, false},
      {"three sheets of 66 lines of 80 columns", numbered_lines(1, 150, 78), "letter", SheetBreaks::sheets, false},
      {"a file with emoji, and pages after them", fixture("emoji.txt") + numbered_lines(1, 150), "letter",
       SheetBreaks::sheets, true},
      {"CJK text", fixture("cjk.txt"), "a4", SheetBreaks::sheets, true},
      {"combining marks", fixture("combining.txt"), "letter", SheetBreaks::sheets, true},
  };
  ScratchDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.shaped && !installed_faces_cover(c.text)) {
      // A missing font counts as a failure, unlike a missing tool, which skips the test. The loop
      // goes on, so the cases that need no such font are still checked.
      ADD_FAILURE() << "no installed face has every character of the fixture; install fonts-wqy-microhei";
      continue;
    }
    const SheetRequest request = request_for(c.paper, SheetFormat::pdf, c.breaks);
    SheetOutcome outcome;
    const fs::path pdf = dir.path / "sheets.pdf";
    // The stream is a temporary and is closed at the end of this statement, so the file is
    // complete before pdfinfo and pdftotext open it. Each case writes over the file of the one
    // before.
    std::ofstream(pdf, std::ios::binary) << draw(c.text, request, &outcome);
    const auto pages = pages_of(c.text, c.breaks);
    ASSERT_EQ(outcome.sheets, static_cast<long>(pages.size()));
    EXPECT_NE(run("pdfinfo '" + pdf.string() + "'").find("Pages:           " + std::to_string(pages.size())),
              std::string::npos);
    for (size_t p = 0; p < pages.size(); ++p) {
      // Worked out for each page from its own line count, as the renderer does: an 80-line
      // formfeed page has closer lines than a sheet of 66, and its rows would be misread with the
      // other pitch.
      const SheetGeometry g = sheet_geometry(request.setup, pages[p].size());
      const auto got = read_words(pdf, static_cast<int>(p + 1), g, pages[p]);
      const auto want = expected_words(pages[p]);
      if (c.shaped)
        EXPECT_EQ(row_text(got), row_text(want)) << "page " << p + 1;
      else
        EXPECT_EQ(got, want) << "page " << p + 1;
    }
  }
}

// A raster sheet as libcups reads it back.
struct GrayPage {
  unsigned width = 0, height = 0;
  std::vector<unsigned char> pixels;
  // One byte a pixel, row after row, with the width as the row length. There is no range check: x
  // and y must be inside the page.
  unsigned char at(unsigned x, unsigned y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

std::vector<GrayPage> read_raster(const std::string& bytes, cups_page_header2_t* first_header = nullptr) {
  ScratchDir dir;
  const fs::path path = dir.path / "sheets.ras";
  std::ofstream(path, std::ios::binary) << bytes;
  const int fd = open(path.c_str(), O_RDONLY);
  cups_raster_t* raster = cupsRasterOpen(fd, CUPS_RASTER_READ);
  std::vector<GrayPage> pages;
  cups_page_header2_t header;
  while (raster && cupsRasterReadHeader2(raster, &header)) {
    // Only the first page's header is kept, while `pages` is still empty; later ones overwrite the
    // local `header`.
    if (first_header && pages.empty()) *first_header = header;
    GrayPage page{header.cupsWidth, header.cupsHeight,
                  std::vector<unsigned char>(size_t{header.cupsBytesPerLine} * header.cupsHeight)};
    for (unsigned y = 0; y < header.cupsHeight; ++y)
      if (cupsRasterReadPixels(raster, page.pixels.data() + size_t{y} * header.cupsBytesPerLine,
                               header.cupsBytesPerLine) != header.cupsBytesPerLine) {
        // The page is still added after a short read, its remaining rows left at zero, which is
        // black. The failure recorded here is what marks it.
        ADD_FAILURE() << "raster page " << pages.size() + 1 << " ends at row " << y;
        break;
      }
    pages.push_back(std::move(page));
  }
  // The raster reader uses the descriptor but doesn't own it, so it is closed first and the
  // descriptor after it. If it could not be opened at all, the result is empty and the callers'
  // check of the page count fails.
  if (raster) cupsRasterClose(raster);
  close(fd);
  return pages;
}

GrayPage read_pgm(const fs::path& path) {
  const std::string data = read_file(path);
  std::istringstream in(data);
  std::string magic;
  unsigned width = 0, height = 0, max = 0;
  in >> magic >> width >> height >> max;
  // Exactly one white-space byte stands between the maximum value and the pixels. Skipping more,
  // as >> would, could eat pixels whose value happens to be that of a blank or a line end.
  in.get();
  GrayPage page{width, height, {}};
  // Anything but 8-bit binary gray comes back with its size and no pixels, so the caller has to
  // compare the pixel count with the size before it uses `at`.
  if (magic != "P5" || max != 255) return page;
  const size_t at = static_cast<size_t>(in.tellg());
  page.pixels.assign(data.begin() + static_cast<long>(at), data.end());
  return page;
}

// The ink that stands outside the printable area of `setup`, in pixels.
long ink_outside(const GrayPage& page, const SheetSetup& setup, int dpi) {
  const double scale = dpi / 72.0;
  // Left and top are rounded down, right and bottom up, so a pixel that the printable edge cuts
  // through counts as inside. At 150 dpi a margin of 18 points is 37.5 pixels and the area starts
  // at pixel 37. Gray of 250 and above passes as white.
  const auto left = static_cast<unsigned>(std::floor(setup.margins.left * scale));
  const auto top = static_cast<unsigned>(std::floor(setup.margins.top * scale));
  const auto right = static_cast<unsigned>(std::ceil((setup.paper.width - setup.margins.right) * scale));
  const auto bottom = static_cast<unsigned>(std::ceil((setup.paper.height - setup.margins.bottom) * scale));
  long ink = 0;
  for (unsigned y = 0; y < page.height; ++y)
    for (unsigned x = 0; x < page.width; ++x)
      if ((x < left || x >= right || y < top || y >= bottom) && page.at(x, y) < 250) ++ink;
  return ink;
}

// The page's ink as the sum of its pixels' darkness.
double darkness(const GrayPage& page) {
  double dark = 0;
  for (unsigned char p : page.pixels) dark += 255 - p;
  return dark;
}

long ink(const GrayPage& page) {
  long dark = 0;
  for (unsigned char p : page.pixels) dark += p < 128;
  return dark;
}

// The pixels of `a` that no pixel of `b` within one pixel's distance matches to 96 levels of gray.
long unmatched(const GrayPage& a, const GrayPage& b) {
  const unsigned width = std::min(a.width, b.width), height = std::min(a.height, b.height);
  long count = 0;
  // The outermost pixels are left out, as they lack neighbours; it also keeps y - 1 and x - 1 from
  // wrapping below zero. Written as y + 1 < height, the test holds for an empty page too, where
  // height - 1 would wrap.
  for (unsigned y = 1; y + 1 < height; ++y)
    for (unsigned x = 1; x + 1 < width; ++x) {
      int best = 255;
      for (unsigned dy = y - 1; dy <= y + 1; ++dy)
        for (unsigned dx = x - 1; dx <= x + 1; ++dx) best = std::min(best, std::abs(a.at(x, y) - b.at(dx, dy)));
      // `best` is the smallest difference among the nine pixels around the place. A black pixel
      // with a 90 nearby is matched, one whose darkest neighbour is 100 is not. The measure runs
      // one way only: what `b` has and `a` lacks shows when the arguments are swapped.
      count += best > 96;
    }
  return count;
}

TEST(SheetRaster, MatchesThePdfRasterisedAndKeepsInsideThePrintableArea) {
  if (!have_tool("pdftoppm")) GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
  struct Case {
    const char* what;
    std::string text;
    const char* paper;
    SheetBreaks breaks;
    SheetFormat format;
    int dpi;
  };
  const std::string full = numbered_lines(1, 66, 200);  // 66 lines of 200 columns: condensed
  const Case cases[] = {
      {"a licence, PWG at 150 dpi", fixture("licence.txt"), "letter", SheetBreaks::sheets, SheetFormat::pwg_raster,
       150},
      {"a full condensed sheet, PWG at 100 dpi", full, "a4", SheetBreaks::sheets, SheetFormat::pwg_raster, 100},
      {"an 80-line formfeed page, Apple raster at 100 dpi", numbered_lines(1, 80, 79) + "\f", "letter",
       SheetBreaks::formfeeds, SheetFormat::apple_raster, 100},
      {"CJK text, PWG at 150 dpi", fixture("cjk.txt"), "a4", SheetBreaks::sheets, SheetFormat::pwg_raster, 150},
  };
  ScratchDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SheetRequest request = request_for(c.paper, c.format, c.breaks);
    request.resolution = c.dpi;
    cups_page_header2_t header{};
    const auto raster = read_raster(draw(c.text, request), &header);
    ASSERT_EQ(raster.size(), 1u);
    EXPECT_EQ(header.HWResolution[0], static_cast<unsigned>(c.dpi));
    EXPECT_EQ(header.cupsBitsPerPixel, 8u);
    EXPECT_EQ(header.cupsColorSpace, CUPS_CSPACE_SW);

    // The same request, changed only in its format, draws the PDF, so paper, breaks and margins
    // are the same on both sides of the comparison.
    request.format = SheetFormat::pdf;
    const fs::path pdf = dir.path / "sheet.pdf";
    std::ofstream(pdf, std::ios::binary) << draw(c.text, request);
    // `run` doesn't report an exit status, so "ok" is printed only if pdftoppm succeeded. With
    // -singlefile the output is named sheet.pgm, without a page number.
    ASSERT_EQ(run("pdftoppm -gray -r " + std::to_string(c.dpi) + " -singlefile '" + pdf.string() + "' '" +
                  (dir.path / "sheet").string() + "' && echo ok"),
              "ok\n");
    const GrayPage poppler = read_pgm(dir.path / "sheet.pgm");
    const GrayPage& ours = raster[0];
    // libcups rounds a size in millimetres down to whole pixels, poppler up.
    ASSERT_LE(std::abs(static_cast<int>(ours.width) - static_cast<int>(poppler.width)), 1);
    ASSERT_LE(std::abs(static_cast<int>(ours.height) - static_cast<int>(poppler.height)), 1);
    ASSERT_EQ(poppler.pixels.size(), size_t{poppler.width} * poppler.height);
    // Two blank pages would agree with each other, so the sheet must first have a fair amount of
    // ink. The limits after it are relative to that ink and mean nothing without it.
    EXPECT_GT(ink(ours), 1000);
    EXPECT_NEAR(darkness(ours), darkness(poppler), 0.05 * darkness(poppler));
    // The rasterisers place glyphs a fraction of a pixel apart: within a pixel of it,
    // every pixel of each must find its gray in the other.
    EXPECT_LT(static_cast<double>(unmatched(ours, poppler)), 0.01 * static_cast<double>(ink(ours)));
    EXPECT_LT(static_cast<double>(unmatched(poppler, ours)), 0.01 * static_cast<double>(ink(poppler)));
    EXPECT_EQ(ink_outside(ours, request.setup, c.dpi), 0);
  }
}

TEST(SheetRaster, TurnedSheetsAreTheSheetsRotatedInsideThePrintableArea) {
  const Margins margins{36, 18, 27, 9};  // uneven, so that a turn shows
  const Margins traded{18, 36, 9, 27};   // the same edges, turned
  SheetRequest request = request_for("letter", SheetFormat::pwg_raster);
  request.resolution = 100;
  const std::string text = fixture("licence.txt");
  // The upright sheet is drawn with the traded margins, so that turning it by half a turn puts its
  // text exactly where the second drawing must have it. The sums of opposite margins are the same
  // in both, so line pitch and columns are too.
  request.setup.margins = traded;
  const auto upright = read_raster(draw(text, request));
  request.setup.margins = margins;
  request.turned = true;
  const auto turned = read_raster(draw(text, request));
  ASSERT_EQ(upright.size(), 1u);
  ASSERT_EQ(turned.size(), 1u);
  const GrayPage &a = upright[0], &b = turned[0];
  long far = 0;
  // Half a turn takes pixel (x, y) to (width - 1 - x, height - 1 - y). Only differences above 128
  // count, and up to a fiftieth of the ink may differ, because glyph edges are rendered anew at
  // other fractions of a pixel.
  for (unsigned y = 0; y < a.height; ++y)
    for (unsigned x = 0; x < a.width; ++x) far += std::abs(a.at(x, y) - b.at(a.width - 1 - x, a.height - 1 - y)) > 128;
  EXPECT_GT(ink(a), 1000);
  EXPECT_LT(far, ink(a) / 50);
  // The printer's printable area is where it is, whichever way the sheet is drawn.
  EXPECT_EQ(ink_outside(b, request.setup, 100), 0);
}

// A two-sided raster document: the fronts as drawn one-sided, every back as the
// printer takes backs (pwg-raster-document-sheet-back), and the header says duplex.
TEST(SheetRaster, TheBacksOfATwoSidedDocumentStandAsThePrinterTakesThem) {
  SheetRequest request = request_for("letter", SheetFormat::pwg_raster);
  request.resolution = 100;
  request.setup.margins = Margins{18, 18, 18, 18};  // even, so that the printable area maps onto itself
  // Two pages, the second unlike the first.
  const std::string text = fixture("licence.txt") + "\f" + fixture("changelog-latin1.txt");
  // Formfeed breaks keep each fixture on a sheet of its own, whatever its length up to 132 lines;
  // by sheets a longer one would spill over and shift which page is a back.
  request.breaks = SheetBreaks::formfeeds;
  const auto one_sided = read_raster(draw(text, request));
  ASSERT_EQ(one_sided.size(), 2u);
  using Back = SheetRequest::Back;
  struct Case {
    Back back;
    bool x_turned, y_turned;  // how the back's pixels stand against the one-sided back
  };
  // "rotated" mirrors the back in both directions, "flipped" from top to bottom only, and the
  // other two leave it as drawn.
  for (const Case c : {Case{Back::normal, false, false}, Case{Back::manual_tumble, false, false},
                       Case{Back::rotated, true, true}, Case{Back::flipped, false, true}}) {
    SCOPED_TRACE(static_cast<int>(c.back));
    request.two_sided = true;
    request.back = c.back;
    cups_page_header2_t header{};
    const auto two_sided = read_raster(draw(text, request), &header);
    ASSERT_EQ(two_sided.size(), 2u);
    EXPECT_EQ(header.Duplex, 1u);
    for (size_t sheet = 0; sheet < 2; ++sheet) {
      const GrayPage &a = one_sided[sheet], &b = two_sided[sheet];
      // Index 1 is the second page, the back of the first. Index 0 is compared without any turn,
      // so a front that was turned along with the back fails as well.
      const bool back = sheet == 1;
      long far = 0;
      for (unsigned y = 0; y < a.height; ++y)
        for (unsigned x = 0; x < a.width; ++x) {
          const unsigned bx = back && c.x_turned ? a.width - 1 - x : x;
          const unsigned by = back && c.y_turned ? a.height - 1 - y : y;
          far += std::abs(a.at(x, y) - b.at(bx, by)) > 128;
        }
      EXPECT_GT(ink(a), 1000);
      EXPECT_LT(far, ink(a) / 50) << "sheet " << sheet + 1;
      EXPECT_EQ(ink_outside(b, request.setup, 100), 0);
    }
  }
}

// The observer sees the count first and each sheet as it leaves; the sink has the
// first sheet before the last is drawn.
class Recorder : public SheetObserver {
 public:
  // `sink` is held by reference and must outlive the recorder. A negative `stop_after` means that
  // drawing is never asked to stop.
  explicit Recorder(const StringSink& sink, long stop_after = -1) : sink_(sink), stop_after_(stop_after) {}
  void sheets_counted(long sheets) override { counted = sheets; }
  void sheet_done(long done) override {
    done_calls.push_back(done);
    // The sink's size at this moment shows whether the sheet's bytes have already left or are
    // still held back.
    sink_sizes.push_back(sink_.bytes.size());
  }
  // Becomes true once that many sheets have been reported and stays so, since done_calls only
  // grows.
  bool should_stop() override { return stop_after_ >= 0 && static_cast<long>(done_calls.size()) >= stop_after_; }
  long counted = -1;
  std::vector<long> done_calls;
  std::vector<size_t> sink_sizes;

 private:
  const StringSink& sink_;
  long stop_after_;
};

TEST(SheetDrawing, ReportsEachSheetAndStreamsIt) {
  for (const SheetFormat format : {SheetFormat::pdf, SheetFormat::pwg_raster, SheetFormat::apple_raster}) {
    SCOPED_TRACE(sheet_format_mime_type(format));
    SheetRequest request = request_for("letter", format);
    request.resolution = 75;
    // 264 lines make four full sheets, the last of them ending at the end of the text.
    const std::string text = numbered_lines(1, 66 * 4, 70);
    TextPageSource source(text);
    StringSink sink;
    Recorder recorder(sink);
    const SheetOutcome outcome = draw_sheets(source, request, sink, recorder);
    EXPECT_EQ(outcome.status, SheetOutcome::Status::done);
    EXPECT_EQ(outcome.sheets, 4);
    EXPECT_EQ(recorder.counted, 4);
    EXPECT_EQ(recorder.done_calls, (std::vector<long>{1, 2, 3, 4}));
    ASSERT_EQ(recorder.sink_sizes.size(), 4u);
    // Each sheet's bytes leave as it is done, not at the document's end.
    EXPECT_GT(recorder.sink_sizes[0], 0u);
    for (size_t i = 1; i < recorder.sink_sizes.size(); ++i)
      EXPECT_GT(recorder.sink_sizes[i], recorder.sink_sizes[i - 1]) << "sheet " << i + 1;
  }
}

// An Apple raster file says in its header how many pages follow: the count made before drawing.
TEST(SheetDrawing, AppleRasterCountsItsPagesUpFront) {
  SheetRequest request = request_for("a4", SheetFormat::apple_raster);
  request.resolution = 75;
  // 132 lines fill two sheets. The formfeed right behind the second only ends it and adds no blank
  // page, so the last line stands on page three.
  const std::string bytes = draw(numbered_lines(1, 66 * 2) + "\f" + "last\r\n", request);
  ASSERT_GE(bytes.size(), 12u);
  EXPECT_EQ(bytes.substr(0, 8), std::string("UNIRAST\0", 8));
  const auto* count = reinterpret_cast<const unsigned char*>(bytes.data() + 8);
  // The count is the four bytes from offset 8, highest first: 0, 0, 0, 3. They are read as
  // unsigned char so that a byte of 128 or more wouldn't turn negative in the shift.
  EXPECT_EQ(count[0] << 24 | count[1] << 16 | count[2] << 8 | count[3], 3);
  EXPECT_EQ(read_raster(bytes).size(), 3u);
}

TEST(SheetDrawing, StopsBetweenSheetsWithAWholeDocument) {
  if (!have_tool("pdfinfo")) GTEST_SKIP() << "pdfinfo (poppler-utils) is not installed";
  const std::string text = numbered_lines(1, 66 * 5);
  TextPageSource source(text);
  StringSink sink;
  // The request to stop is there once the second of five sheets has been reported, so exactly two
  // must have been drawn.
  Recorder recorder(sink, 2);
  const SheetOutcome outcome = draw_sheets(source, request_for("a4"), sink, recorder);
  EXPECT_EQ(outcome.status, SheetOutcome::Status::stopped);
  EXPECT_EQ(outcome.sheets, 2);
  ScratchDir dir;
  std::ofstream(dir.path / "stopped.pdf", std::ios::binary) << sink.bytes;
  // pdfinfo has to read the file and find both pages: a stop must still finish the document and
  // not just leave off writing.
  EXPECT_NE(run("pdfinfo '" + (dir.path / "stopped.pdf").string() + "'").find("Pages:           2"), std::string::npos);
}

TEST(SheetDrawing, FailuresComeBackWithTheirReason) {
  class FullSink : public SheetSink {
   public:
    // The write that brings the total to 4096 bytes or more fails, and so does each one after it,
    // because `taken` counts refused bytes too. Two writes of 3000 bytes give true, then false.
    bool write(const unsigned char*, size_t size) override { return (taken += size) < 4096; }
    size_t taken = 0;
  };
  const std::string text = numbered_lines(1, 66 * 3);
  for (const SheetFormat format : {SheetFormat::pdf, SheetFormat::pwg_raster}) {
    TextPageSource source(text);
    FullSink sink;
    SheetObserver observer;
    SheetRequest request = request_for("letter", format);
    request.resolution = 75;
    const SheetOutcome outcome = draw_sheets(source, request, sink, observer);
    EXPECT_EQ(outcome.status, SheetOutcome::Status::write_failed) << sheet_format_mime_type(format);
    EXPECT_FALSE(outcome.message.empty());
  }
  SheetRequest no_room = request_for("letter");
  // 400 points on the left and 400 on the right are more than Letter's 612, so no width is left.
  // The setup must be refused before the first byte is written, which the empty sink shows.
  no_room.setup.margins = Margins{400, 400, 18, 18};
  TextPageSource source(text);
  StringSink sink;
  SheetObserver observer;
  EXPECT_EQ(draw_sheets(source, no_room, sink, observer).status, SheetOutcome::Status::bad_setup);
  EXPECT_TRUE(sink.bytes.empty());
  // The path doesn't exist, so the failure must come back as a status of its own, apart from a bad
  // setup or a failed write.
  EXPECT_EQ(draw_page_file("/nonexistent/NAME.1ST", request_for("letter"), sink, observer).status,
            SheetOutcome::Status::read_failed);
}

TEST(SheetDrawing, AnEmptyPageFileIsAnEmptyDocument) {
  SheetOutcome outcome;
  const std::string pdf = draw("", request_for("letter"), &outcome);
  EXPECT_EQ(outcome.sheets, 0);
  // rfind with position 0 only looks at the very start, so this means "begins with". Even without
  // a sheet the output must be a PDF and not an empty file.
  EXPECT_EQ(pdf.rfind("%PDF", 0), 0u);
}

}  // namespace
}  // namespace pagetwin
