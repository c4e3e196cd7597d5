#include "sheets/paper.h"

#include <cups/cups.h>

#include <cctype>

namespace pagetwin {

namespace {
constexpr double points_per_hundredth_mm = 72.0 / 2540.0;
}

std::optional<Paper> find_paper(std::string_view name) {
  if (name.empty()) return std::nullopt;
  const std::string key(name);
  // A self-describing name first: libcups also parses such names outside its table.
  pwg_media_t* media = key.find('_') != std::string::npos ? pwgMediaForPWG(key.c_str()) : nullptr;
  if (!media) media = pwgMediaForLegacy(key.c_str());
  if (!media) media = pwgMediaForPPD(key.c_str());
  // The PPD names as typed in lower case: "letter" for "Letter", "a4" for "A4".
  for (const bool all : {false, true}) {
    if (media) break;
    std::string spelled = key;
    for (size_t i = 0; i < spelled.size() && (all || i == 0); ++i)
      spelled[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(spelled[i])));
    media = pwgMediaForPPD(spelled.c_str());
  }
  if (!media || media->width <= 0 || media->length <= 0) return std::nullopt;
  return Paper{media->pwg ? media->pwg : key, media->width * points_per_hundredth_mm,
               media->length * points_per_hundredth_mm};
}

Margins Margins::from_hundredths_mm(int left, int right, int top, int bottom) {
  return Margins{left * points_per_hundredth_mm, right * points_per_hundredth_mm, top * points_per_hundredth_mm,
                 bottom * points_per_hundredth_mm};
}

}  // namespace pagetwin
