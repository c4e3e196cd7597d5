/*
 * Settles what is sent to a destination from what its DocumentOffer lists, without calling the
 * print service itself. choose_document matches the offered formats and picks a resolution for
 * raster; the kind it returns is what sheet_back and document_mime_type take as input. No state is
 * kept between calls, and margins_for alone changes the offer, narrowing its margins to one paper
 * size.
 */
#include "print/document_choice.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace pagetwin {

namespace {

bool takes(const DocumentOffer& offer, std::string_view type) {
  return std::any_of(offer.formats.begin(), offer.formats.end(), [&](const std::string& f) {
    // The sizes are compared first because strncasecmp would otherwise accept a longer format that
    // merely begins with `type`.
    return f.size() == type.size() && strncasecmp(f.data(), type.data(), type.size()) == 0;
  });
}

// The resolution of `list` nearest 300 dots an inch (the higher of two as near); 300
// for an empty list.
int nearest_resolution(const std::vector<int>& list) {
  int best = 0;
  for (const int r : list) {
    if (r <= 0) continue;
    const int from = std::abs(r - default_raster_resolution);
    const int best_from = std::abs(best - default_raster_resolution);
    // A `best` of 0 means nothing is chosen yet. For 200 and 400, both 100 away, 400 wins in
    // either order.
    if (best == 0 || from < best_from || (from == best_from && r > best)) best = r;
  }
  return best > 0 ? best : default_raster_resolution;
}

// The resolutions of urf-supported: "RS300" or "RS300-600".
std::vector<int> urf_resolutions(const std::vector<std::string>& urf) {
  std::vector<int> out;
  for (const std::string& word : urf) {
    if (word.rfind("RS", 0) != 0) continue;
    const char* at = word.c_str() + 2;
    // For "RS300-600", strtol stops at the dash after 300, `at` moves past it, and the next round
    // reads 600 and ends the word.
    for (;;) {
      char* end = nullptr;
      const long r = std::strtol(at, &end, 10);
      if (end == at) break;
      // The upper bound is checked while the value is still a long, so an overflowing number is
      // dropped before the cast to int.
      if (r > 0 && r <= 9600) out.push_back(static_cast<int>(r));
      if (*end != '-') break;
      at = end + 1;
    }
  }
  return out;
}

}  // namespace

std::optional<SendChoice> parse_send_choice(std::string_view word) {
  if (word == "auto") return SendChoice::automatic;
  if (word == "pdf") return SendChoice::pdf;
  if (word == "raster") return SendChoice::raster;
  if (word == "text") return SendChoice::text;
  return std::nullopt;
}

DocumentChoice choose_document(const DocumentOffer& offer, bool raw, SendChoice asked) {
  const bool pwg = takes(offer, "image/pwg-raster");
  // Any urf-supported words count as taking Apple raster, even when image/urf is not among the
  // formats.
  const bool urf = takes(offer, "image/urf") || !offer.urf.empty();
  const auto pwg_choice = [&] {
    return DocumentChoice{DocumentKind::pwg_raster, nearest_resolution(offer.pwg_resolutions)};
  };
  const auto urf_choice = [&] {
    return DocumentChoice{DocumentKind::apple_raster, nearest_resolution(urf_resolutions(offer.urf))};
  };
  switch (asked) {
    case SendChoice::text: return {};
    case SendChoice::pdf: return {DocumentKind::pdf, 0};
    // With neither raster format offered this still gives PWG raster, at 300 if no resolutions are
    // listed.
    case SendChoice::raster: return urf && !pwg ? urf_choice() : pwg_choice();
    case SendChoice::automatic: break;
  }
  if (raw) return {};
  if (takes(offer, "application/pdf")) return {DocumentKind::pdf, 0};
  if (pwg) return pwg_choice();
  if (urf) return urf_choice();
  return {};
}

SheetBack sheet_back(const DocumentOffer& offer, DocumentKind kind) {
  if (kind == DocumentKind::pwg_raster) {
    if (offer.sheet_back == "flipped") return SheetBack::flipped;
    if (offer.sheet_back == "rotated") return SheetBack::rotated;
    if (offer.sheet_back == "manual-tumble") return SheetBack::manual_tumble;
  }
  if (kind == DocumentKind::apple_raster) {
    // The first DM2, DM3 or DM4 in the list decides; DM1 or no such word falls through to normal.
    for (const std::string& word : offer.urf) {
      if (word == "DM2") return SheetBack::flipped;
      if (word == "DM3") return SheetBack::rotated;
      if (word == "DM4") return SheetBack::manual_tumble;
    }
  }
  return SheetBack::normal;
}

void margins_for(DocumentOffer& offer, const Media& paper) {
  if (!paper.known()) return;
  // Points to hundredths of a millimetre.
  const auto hundredths = [](double points) { return static_cast<int>(std::lround(points * 2540 / 72)); };
  const int width = hundredths(paper.width), length = hundredths(paper.length);
  constexpr int within = 100;
  const MediaMargins* best = nullptr;
  const auto borderless = [](const MediaMargins& m) {
    return m.left == 0 && m.right == 0 && m.top == 0 && m.bottom == 0;
  };
  const auto total = [](const MediaMargins& m) { return m.left + m.right + m.top + m.bottom; };
  for (const MediaMargins& m : offer.media) {
    if (std::abs(m.width - width) > within || std::abs(m.length - length) > within) continue;
    // Borderless is ranked before the totals are compared, since its total of 0 would otherwise
    // beat every entry with margins. Equal totals keep the earlier entry.
    if (best == nullptr || (borderless(*best) && !borderless(m)) ||
        (borderless(*best) == borderless(m) && total(m) < total(*best)))
      best = &m;
  }
  if (best == nullptr) return;
  offer.left_margin = best->left;
  offer.right_margin = best->right;
  offer.top_margin = best->top;
  offer.bottom_margin = best->bottom;
}

std::string document_mime_type(DocumentKind kind) {
  switch (kind) {
    case DocumentKind::text: return {};
    case DocumentKind::pdf: return "application/pdf";
    case DocumentKind::pwg_raster: return "image/pwg-raster";
    case DocumentKind::apple_raster: return "image/urf";
  }
  return {};
}

bool text_only_option(std::string_view name) { return name == "cpi" || name == "lpi" || name.rfind("page-", 0) == 0; }

}  // namespace pagetwin
