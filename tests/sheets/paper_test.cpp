// Paper names against libcups' own media table: every word in ours, in each of its
// spellings, and self-describing names outside it come to the size and PWG name
// libcups gives them; where we part from it on purpose, the rows say why.
#include "sheets/paper.h"

#include <cups/cups.h>

#include <cctype>
#include <string>

#include <gtest/gtest.h>

namespace pagetwin {
namespace {

// libcups' answer for a name: a self-describing name, an IPP 1.x name, a PPD name,
// then the PPD name with its first letter or all of it in capitals ("letter", "a4").
pwg_media_t* cups_media(const std::string& name) {
  pwg_media_t* media = name.find('_') != std::string::npos ? pwgMediaForPWG(name.c_str()) : nullptr;
  if (!media) media = pwgMediaForLegacy(name.c_str());
  if (!media) media = pwgMediaForPPD(name.c_str());
  for (const bool all : {false, true}) {
    if (media) break;
    std::string spelled = name;
    for (size_t i = 0; i < spelled.size() && (all || i == 0); ++i)
      spelled[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(spelled[i])));
    media = pwgMediaForPPD(spelled.c_str());
  }
  return media;
}

TEST(PaperNames, AgreeWithLibcups) {
  const char* const names[] = {
      // Each word of the table, in its spellings.
      "na_letter_8.5x11in", "na-letter", "Letter", "letter", "na_legal_8.5x14in", "na-legal", "Legal", "legal",
      "na_executive_7.25x10.5in", "executive", "Executive", "na_ledger_11x17in", "tabloid", "Tabloid",
      "na_invoice_5.5x8.5in", "invoice", "Statement", "statement", "na_number-10_4.125x9.5in", "na-number-10-envelope",
      "Env10", "env10", "na_monarch_3.875x7.5in", "monarch-envelope", "EnvMonarch", "iso_a3_297x420mm", "iso-a3", "A3",
      "a3", "iso_a4_210x297mm", "iso-a4", "A4", "a4", "iso_a5_148x210mm", "iso-a5", "A5", "a5", "iso_a6_105x148mm",
      "iso-a6", "A6", "a6", "iso_b5_176x250mm", "iso-b5", "ISOB5", "jis_b4_257x364mm", "jis-b4", "B4", "b4",
      "jis_b5_182x257mm", "jis-b5", "B5", "b5", "iso_c5_162x229mm", "iso-c5", "EnvC5", "iso_dl_110x220mm",
      "iso-designated", "EnvDL", "om_folio_210x330mm", "folio", "Folio",
      // Self-describing names outside it.
      "na_govt-letter_8x10in", "custom_min_3x5in", "custom_max_8.5x14in", "custom_foo_5.123456x7in",
      "om_small-photo_100x150mm", "custom_x_100.5x200.25mm", "custom__5x7in"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    const pwg_media_t* theirs = cups_media(name);
    const auto ours = find_paper(name);
    if (!theirs || !ours) {
      ADD_FAILURE() << (theirs ? "we" : "libcups") << " find no paper";
      continue;
    }
    EXPECT_EQ(ours->name, theirs->pwg);
    EXPECT_DOUBLE_EQ(ours->width, theirs->width * 72.0 / 2540);
    EXPECT_DOUBLE_EQ(ours->height, theirs->length * 72.0 / 2540);
  }
}

// Where libcups' answer is a fault, or it has none for a word people use.
TEST(PaperNames, PartFromLibcupsWhereItErrs) {
  struct Case {
    const char* name;
    const char* pwg;  // ours; nullptr for no paper
    const char* why;
  };
  const Case cases[] = {
      {"LETTER", "na_letter_8.5x11in", "a word in any case (libcups: none)"},
      {"ledger", "na_ledger_11x17in", "the PWG name's own word for tabloid (libcups: none)"},
      {"custom_foo_5x7cm", nullptr, "no such unit (libcups: 5 by 7 mm)"},
      {"custom_foo_5x7", nullptr, "no unit (libcups: 5 by 7 mm)"},
      {"custom_foo_5x7inch", nullptr, "no such unit (libcups: 5 by 7 mm)"},
      {"custom_foo_5x7.in", nullptr, "a point with no decimals"},
      {"custom_foo_0x7in", nullptr, "no width"},
      {"custom_foo_5xin", nullptr, "no height"},
      {"custom_foo_-5x7in", nullptr, "a negative width"},
      {"a_b_c_5x7in", nullptr, "too many parts"},
      {"iso_a4", nullptr, "no size"},
      {"papyrus", nullptr, "no such word"},
      {"", nullptr, "no name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + ": " + c.why);
    const auto ours = find_paper(c.name);
    if (!c.pwg) {
      EXPECT_FALSE(ours);
      continue;
    }
    ASSERT_TRUE(ours);
    EXPECT_EQ(ours->name, c.pwg);
    EXPECT_EQ(*ours, *find_paper(c.pwg));
  }
}

}  // namespace
}  // namespace pagetwin
