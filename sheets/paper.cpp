#include "sheets/paper.h"

#include <array>
#include <cstdint>

namespace pagetwin {

namespace {

constexpr double points_per_hundredth_mm = 72.0 / 2540.0;

// A size that people name by a word: its PWG self-describing name (which carries
// the size), the IPP 1.x (legacy) keyword and the PPD name.
struct NamedSize {
  std::string_view pwg, legacy, ppd;
};

// clang-format off
constexpr std::array named_sizes{
    NamedSize{"na_letter_8.5x11in",       "na-letter",             "Letter"},
    NamedSize{"na_legal_8.5x14in",        "na-legal",              "Legal"},
    NamedSize{"na_executive_7.25x10.5in", "executive",             "Executive"},
    NamedSize{"na_ledger_11x17in",        "tabloid",               "Tabloid"},
    NamedSize{"na_invoice_5.5x8.5in",     "invoice",               "Statement"},
    NamedSize{"na_number-10_4.125x9.5in", "na-number-10-envelope", "Env10"},
    NamedSize{"na_monarch_3.875x7.5in",   "monarch-envelope",      "EnvMonarch"},
    NamedSize{"iso_a3_297x420mm",         "iso-a3",                "A3"},
    NamedSize{"iso_a4_210x297mm",         "iso-a4",                "A4"},
    NamedSize{"iso_a5_148x210mm",         "iso-a5",                "A5"},
    NamedSize{"iso_a6_105x148mm",         "iso-a6",                "A6"},
    NamedSize{"iso_b5_176x250mm",         "iso-b5",                "ISOB5"},
    NamedSize{"jis_b4_257x364mm",         "jis-b4",                "B4"},
    NamedSize{"jis_b5_182x257mm",         "jis-b5",                "B5"},
    NamedSize{"iso_c5_162x229mm",         "iso-c5",                "EnvC5"},
    NamedSize{"iso_dl_110x220mm",         "iso-designated",        "EnvDL"},
    NamedSize{"om_folio_210x330mm",       "folio",                 "Folio"},
};
// clang-format on

// Words for a size beyond the three spellings: "ledger" is what the PWG name calls tabloid.
struct Alias {
  std::string_view word, pwg;
};
constexpr std::array aliases{Alias{"ledger", "na_ledger_11x17in"}};

constexpr bool same_letters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// One measure of a self-describing name ("8.5", "210") in hundredths of a millimetre,
// `per_unit` of them to the unit; digits past the sixth decimal are dropped. -1 when
// `text` is no plain decimal number.
constexpr int64_t measure(std::string_view text, int64_t per_unit) {
  if (text.empty()) return -1;
  int64_t whole = 0, fraction = 0, divisor = 1;
  size_t i = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    whole = whole * 10 + (text[i] - '0');
    if (whole > 1'000'000) return -1;
  }
  if (i == 0) return -1;
  if (i < text.size()) {
    if (text[i] != '.' || i + 1 == text.size()) return -1;
    for (++i; i < text.size(); ++i) {
      if (text[i] < '0' || text[i] > '9') return -1;
      if (divisor < 1'000'000) fraction = fraction * 10 + (text[i] - '0'), divisor *= 10;
    }
  }
  return whole * per_unit + fraction * per_unit / divisor;
}

struct Size {
  int width = 0, height = 0;
};

// The size that a self-describing name carries: class_name_WIDTHxHEIGHTin or ...mm,
// as in "na_letter_8.5x11in", "iso_a4_210x297mm" or "custom_min_3x5in".
constexpr std::optional<Size> self_described(std::string_view name) {
  const size_t first = name.find('_');
  if (first == 0 || first == std::string_view::npos) return std::nullopt;
  const size_t second = name.find('_', first + 1);
  if (second == std::string_view::npos || name.find('_', second + 1) != std::string_view::npos) return std::nullopt;
  std::string_view size = name.substr(second + 1);
  int64_t per_unit = 0;
  if (size.ends_with("in"))
    per_unit = 2540;
  else if (size.ends_with("mm"))
    per_unit = 100;
  else
    return std::nullopt;
  size.remove_suffix(2);
  const size_t x = size.find('x');
  if (x == std::string_view::npos) return std::nullopt;
  const int64_t width = measure(size.substr(0, x), per_unit);
  const int64_t height = measure(size.substr(x + 1), per_unit);
  if (width <= 0 || height <= 0) return std::nullopt;
  return Size{static_cast<int>(width), static_cast<int>(height)};
}

constexpr bool table_is_sound() {
  for (const NamedSize& row : named_sizes)
    if (!self_described(row.pwg)) return false;
  for (const Alias& alias : aliases) {
    bool found = false;
    for (const NamedSize& row : named_sizes) found = found || row.pwg == alias.pwg;
    if (!found) return false;
  }
  return true;
}
// Every row's name carries its size, and every alias names a row.
static_assert(table_is_sound(), "a row's name carries no size, or an alias names no row");

Paper paper_of(std::string_view pwg, Size size) {
  return Paper{std::string(pwg), size.width * points_per_hundredth_mm, size.height * points_per_hundredth_mm};
}

}  // namespace

std::optional<Paper> find_paper(std::string_view name) {
  if (name.empty()) return std::nullopt;
  for (const NamedSize& row : named_sizes)
    if (name == row.pwg || same_letters(name, row.legacy) || same_letters(name, row.ppd))
      return paper_of(row.pwg, *self_described(row.pwg));
  for (const Alias& alias : aliases)
    if (same_letters(name, alias.word)) return find_paper(alias.pwg);
  if (const auto size = self_described(name)) return paper_of(name, *size);
  return std::nullopt;
}

Margins Margins::from_hundredths_mm(int left, int right, int top, int bottom) {
  return Margins{left * points_per_hundredth_mm, right * points_per_hundredth_mm, top * points_per_hundredth_mm,
                 bottom * points_per_hundredth_mm};
}

}  // namespace pagetwin
