// Which document a destination gets: the page files' own text, or the sheets drawn
// by the program as PDF, PWG raster or Apple raster. A raw queue passes bytes on to
// a printer that prints text itself, so it gets the text; every other destination
// gets the best of what it takes, and text only where it takes nothing drawn.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "print/print_service.h"

namespace pagetwin {

// What the user asked to send (--send).
enum class SendChoice { automatic, pdf, raster, text };

// "auto", "pdf", "raster" or "text"; nothing for any other word.
std::optional<SendChoice> parse_send_choice(std::string_view word);

enum class DocumentKind { text, pdf, pwg_raster, apple_raster };

struct DocumentChoice {
  DocumentKind kind = DocumentKind::text;
  int resolution = 0;  // dots an inch, for raster
  bool operator==(const DocumentChoice&) const = default;
};

// The resolution raster is drawn at where a printer names none it takes.
inline constexpr int default_raster_resolution = 300;

// The document for a destination that offers `offer`; `raw` for a raw queue.
// Automatic: text for a raw queue; else PDF where application/pdf is taken, else PWG
// raster at a resolution the printer takes (the one nearest 300 dots an inch), else
// Apple raster (by urf-supported) at one of its resolutions, else text. A forced
// raster is PWG raster unless only Apple raster is taken; a forced PDF or text is
// sent as asked.
DocumentChoice choose_document(const DocumentOffer& offer, bool raw, SendChoice asked);

// How a printer that prints both sides takes the backs of raster, by PWG's
// pwg-raster-document-sheet-back or Apple raster's DM1-DM4 of urf-supported.
enum class SheetBack { normal, flipped, rotated, manual_tumble };
SheetBack sheet_back(const DocumentOffer& offer, DocumentKind kind);

// The margins of `offer` made those of the paper `paper` where its media-col-database
// lists that size (within a millimetre): of its entries of that size the one with the
// narrowest margins, borderless ones only where there is no other. Elsewhere the
// media-*-margin-supported values stay (and where those are none, the sheets take
// a quarter of an inch).
void margins_for(DocumentOffer& offer, const Media& paper);

// The MIME type that a drawn document is sent as; empty for text.
std::string document_mime_type(DocumentKind kind);

// The job options that only the text filter reads (cpi, lpi, page-*), which a
// drawn document goes without.
bool text_only_option(std::string_view name);

}  // namespace pagetwin
