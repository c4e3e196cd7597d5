// Paper sizes and the printable area on them, in PostScript points (72 an inch).
// Sizes come by the names that IPP and CUPS give them: the PWG self-describing name
// ("na_letter_8.5x11in", "iso_a4_210x297mm"), its IPP 1.x name ("na-letter",
// "iso-a4") or a PPD name ("Letter", "A4"), in any case; a small table holds the
// common words, and a self-describing name outside it is read for its size.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pagetwin {

struct Paper {
  std::string name;  // the PWG self-describing name
  double width = 0;  // points
  double height = 0;
  bool operator==(const Paper&) const = default;
};

// The paper that `name` names, in any of the spellings above, or none.
std::optional<Paper> find_paper(std::string_view name);

// The edges that a printer cannot print on, in points. A printer that reports none
// gets a quarter of an inch on every side.
struct Margins {
  static constexpr double unreported = 18;
  double left = unreported, right = unreported, top = unreported, bottom = unreported;
  bool operator==(const Margins&) const = default;
  // From IPP's media-*-margin-supported values, in hundredths of a millimetre.
  static Margins from_hundredths_mm(int left, int right, int top, int bottom);
};

}  // namespace pagetwin
