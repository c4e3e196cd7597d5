// The document each kind of destination gets, by what it says it takes.
#include "print/document_choice.h"

#include <gtest/gtest.h>

#include <array>

namespace pagetwin {
namespace {

// Builds a destination from just the three lists that the choice of document reads in these cases.
// Trailing arguments can be left out, which stands for a printer that says nothing about
// resolutions or URF keywords; all other fields keep the defaults of DocumentOffer.
DocumentOffer offer(std::vector<std::string> formats, std::vector<int> pwg = {}, std::vector<std::string> urf = {}) {
  DocumentOffer o;
  o.formats = std::move(formats);
  o.pwg_resolutions = std::move(pwg);
  o.urf = std::move(urf);
  return o;
}

// One row of the table, filled by position, so the order of the fields must match the rows. The
// text in what is printed with a failed check to name the row.
struct Case {
  const char* what;
  DocumentOffer offer;
  bool raw;
  SendChoice asked;
  DocumentChoice expected;
};

TEST(DocumentChoice, EachDestinationGetsTheBestItTakes) {
  using K = DocumentKind;
  const auto a = SendChoice::automatic;
  // PDF has to win here over both rasters, plain text and octet-stream. The same list on a raw
  // queue must give text, which shows that the raw flag outranks the formats listed.
  const std::vector<std::string> everything = {"application/octet-stream", "application/pdf", "image/pwg-raster",
                                               "image/urf", "text/plain"};
  // Raster goes out at the listed resolution nearest 300: of 203 and 600 the distances are 97 and
  // 300, so 203 wins; 200 and 400 are both 100 away, and the higher is taken. With none listed it
  // is 300. PDF and text carry 0, as they have no resolution. An RS keyword in urf is enough for
  // Apple raster even without image/urf, and an asked kind overrides both the formats and the raw
  // flag.
  const Case cases[] = {
      {"a CUPS queue with filters", offer(everything, {300}, {"W8", "RS300"}), false, a, {K::pdf, 0}},
      {"a raw queue, whatever it lists", offer(everything), true, a, {K::text, 0}},
      {"a PDF printer", offer({"application/pdf", "image/pwg-raster"}, {300}), false, a, {K::pdf, 0}},
      {"MIME types in capitals", offer({"Application/PDF"}), false, a, {K::pdf, 0}},
      {"PWG raster only", offer({"image/pwg-raster"}, {150, 300, 600}), false, a, {K::pwg_raster, 300}},
      {"PWG raster, nearest 300", offer({"image/pwg-raster"}, {203, 600}), false, a, {K::pwg_raster, 203}},
      {"PWG raster, a tie goes up", offer({"image/pwg-raster"}, {200, 400}), false, a, {K::pwg_raster, 400}},
      {"PWG raster, no resolution said", offer({"image/pwg-raster"}), false, a, {K::pwg_raster, 300}},
      {"PWG before Apple raster",
       offer({"image/urf", "image/pwg-raster"}, {600}, {"W8", "RS300"}),
       false,
       a,
       {K::pwg_raster, 600}},
      {"Apple raster only", offer({"image/urf"}, {}, {"CP1", "W8", "RS300-600"}), false, a, {K::apple_raster, 300}},
      {"Apple raster, one resolution", offer({"image/urf"}, {}, {"W8", "RS600"}), false, a, {K::apple_raster, 600}},
      {"urf-supported without the MIME type",
       offer({"text/plain"}, {}, {"W8", "RS360"}),
       false,
       a,
       {K::apple_raster, 360}},
      {"text only", offer({"text/plain"}), false, a, {K::text, 0}},
      {"nothing said", offer({}), false, a, {K::text, 0}},
      {"forced text on a PDF printer", offer({"application/pdf"}), false, SendChoice::text, {K::text, 0}},
      {"forced PDF on a raw queue", offer({}), true, SendChoice::pdf, {K::pdf, 0}},
      {"forced raster on a PDF printer", offer({"application/pdf"}), false, SendChoice::raster, {K::pwg_raster, 300}},
      {"forced raster, Apple only",
       offer({"image/urf"}, {}, {"RS600"}),
       false,
       SendChoice::raster,
       {K::apple_raster, 600}},
  };
  for (const Case& c : cases) {
    const DocumentChoice got = choose_document(c.offer, c.raw, c.asked);
    EXPECT_EQ(got.kind, c.expected.kind) << c.what;
    EXPECT_EQ(got.resolution, c.expected.resolution) << c.what;
  }
}

TEST(DocumentChoice, TheBacksOfTwoSidedRasterStandAsThePrinterSays) {
  struct BackCase {
    const char* sheet_back;
    std::vector<std::string> urf;
    DocumentKind kind;
    SheetBack expected;
  };
  // PWG raster goes by sheet_back and Apple raster by the DM keyword, wherever it stands in the
  // list: DM1 to DM4 give normal, flipped, rotated and manual_tumble. The rows that set both words
  // to different values catch a mix-up of the two sources.
  const BackCase cases[] = {
      {"", {}, DocumentKind::pwg_raster, SheetBack::normal},
      {"normal", {}, DocumentKind::pwg_raster, SheetBack::normal},
      {"flipped", {}, DocumentKind::pwg_raster, SheetBack::flipped},
      {"rotated", {}, DocumentKind::pwg_raster, SheetBack::rotated},
      {"manual-tumble", {}, DocumentKind::pwg_raster, SheetBack::manual_tumble},
      {"rotated", {"DM1"}, DocumentKind::apple_raster, SheetBack::normal},  // each format by its own word
      {"", {"W8", "DM2"}, DocumentKind::apple_raster, SheetBack::flipped},
      {"", {"DM3", "RS300"}, DocumentKind::apple_raster, SheetBack::rotated},
      {"", {"DM4"}, DocumentKind::apple_raster, SheetBack::manual_tumble},
      {"rotated", {"DM3"}, DocumentKind::pdf, SheetBack::normal},  // a PDF's backs are the printer's business
  };
  for (const BackCase& c : cases) {
    DocumentOffer o;
    o.sheet_back = c.sheet_back;
    o.urf = c.urf;
    // The kind is cast so that a failure can print it as a number.
    EXPECT_EQ(sheet_back(o, c.kind), c.expected) << c.sheet_back << " " << static_cast<int>(c.kind);
  }
}

// The sheet's margins come from the chosen paper's own entry of media-col-database
// where the printer lists that paper, else from the -supported values.
TEST(DocumentChoice, TheMarginsAreThoseOfThePaperChosen) {
  const Media letter{"na_letter_8.5x11in", "Letter", 612, 792};
  // Papers are in points, database entries in hundredths of a millimetre. 595.28 / 72 * 2540 is
  // about 21000.16, not 21000, so the sizes must be matched with rounding or some tolerance.
  const Media a4{"iso_a4_210x297mm", "A4", 595.28, 841.89};
  // As wide as Letter, so a match on width alone would wrongly give it Letter's margins.
  const Media legal{"na_legal_8.5x14in", "Legal", 612, 1008};
  // Width and height come first, then left, right, top and bottom.
  const MediaMargins letter_bordered{21590, 27940, 635, 635, 423, 1270};
  const MediaMargins letter_borderless{21590, 27940, 0, 0, 0, 0};
  // Wider than letter_bordered on three sides but narrower at the bottom, 1000 against 1270. The
  // expected 1270 shows that one entry is taken whole, not the smallest value of each side.
  const MediaMargins letter_wide{21590, 27940, 1000, 1000, 1000, 1000};
  const MediaMargins a4_bordered{21000, 29700, 400, 410, 420, 430};
  struct MarginCase {
    const char* what;
    std::vector<MediaMargins> database;
    Media paper;
    std::array<int, 4> expected;  // left, right, top, bottom
  };
  const MarginCase cases[] = {
      {"the paper's entry", {a4_bordered, letter_bordered}, letter, {635, 635, 423, 1270}},
      {"A4 by its size in points", {letter_bordered, a4_bordered}, a4, {400, 410, 420, 430}},
      {"bordered before borderless", {letter_borderless, letter_bordered}, letter, {635, 635, 423, 1270}},
      {"the narrowest of its entries", {letter_wide, letter_bordered}, letter, {635, 635, 423, 1270}},
      {"borderless only", {letter_borderless}, letter, {0, 0, 0, 0}},
      {"a paper not listed keeps the -supported", {letter_bordered, a4_bordered}, legal, {300, 310, 320, 330}},
      {"no database keeps the -supported", {}, letter, {300, 310, 320, 330}},
      {"no paper known keeps the -supported", {letter_bordered}, Media{}, {300, 310, 320, 330}},
  };
  for (const MarginCase& c : cases) {
    SCOPED_TRACE(c.what);
    DocumentOffer o;
    // The -supported values must be in place before margins_for, which changes the offer itself
    // and leaves them standing when no entry fits. Four different numbers reveal swapped sides.
    o.left_margin = 300;
    o.right_margin = 310;
    o.top_margin = 320;
    o.bottom_margin = 330;
    o.media = c.database;
    margins_for(o, c.paper);
    // The extra parentheses keep the macro from splitting its arguments at the commas inside the
    // braces.
    EXPECT_EQ((std::array<int, 4>{o.left_margin, o.right_margin, o.top_margin, o.bottom_margin}), c.expected);
  }
}

TEST(DocumentChoice, SendWords) {
  EXPECT_EQ(parse_send_choice("auto"), SendChoice::automatic);
  EXPECT_EQ(parse_send_choice("raster"), SendChoice::raster);
  EXPECT_EQ(parse_send_choice("text"), SendChoice::text);
  EXPECT_EQ(parse_send_choice("pdf"), SendChoice::pdf);
  // Words are matched by exact case, unlike MIME types, and an unknown one gives nullopt instead
  // of falling back to automatic.
  EXPECT_EQ(parse_send_choice("PDF"), std::nullopt);
  EXPECT_EQ(parse_send_choice(""), std::nullopt);
}

TEST(DocumentChoice, OnlyTheTextFiltersOptionsAreDropped) {
  for (const char* name : {"cpi", "lpi", "page-left", "page-top", "page-bottom", "page-right"})
    EXPECT_TRUE(text_only_option(name)) << name;
  // These must reach the printer whatever the document. "pages" guards against matching on the
  // prefix "page", which would drop it along with page-left and the others.
  for (const char* name : {"sides", "copies", "media", "orientation-requested", "print-scaling", "pages"})
    EXPECT_FALSE(text_only_option(name)) << name;
}

}  // namespace
}  // namespace pagetwin
