/*
 * Settles whether a print goes out as text or as drawn sheets, then rewrites a pass's job to
 * match. The decision lives in the flow: f.sheets stays empty for text, and f.media holds the
 * paper. draw_job reads both, so choose_document has to run before it.
 */
#include "print/sheet_jobs.h"

#include <algorithm>
#include <utility>

#include "print/call_words.h"

namespace pagetwin {

bool choose_document(Flow& f) {
  const PrintRequest& r = f.request;
  // Cleared first, so that each early return below leaves the flow at text.
  f.sheets.reset();
  if (!r.paper.empty() && r.painter != nullptr && r.painter->ready(nullptr))
    if (const std::optional<Media> asked = r.painter->paper(r.paper)) f.media = *asked;
  // Without the renderer every printer gets the text, as before it.
  if (r.painter == nullptr || !r.painter->ready(nullptr)) return true;
  DocumentOffer offer;
  CallError error;
  if (!f.service.document_offer(f.printer, offer, &error)) {
    if (took_escape(f)) return false;
    show_message(f, print_screens::server_lost_window, f.printer, call_words(error), Pass::fronts);
    return false;
  }
  // A queue that names no default paper may still say what is loaded.
  if (!f.media.known() && !offer.media_ready.empty())
    if (const std::optional<Media> ready = r.painter->paper(offer.media_ready)) f.media = *ready;
  const DocumentChoice choice = pagetwin::choose_document(offer, f.raw, r.send);
  if (choice.kind == DocumentKind::text) return true;
  SheetSpec look;
  look.kind = choice.kind;
  look.resolution = choice.resolution;
  // f.media has its last value by here, and margins_for gets the offer before take_margins reads
  // the margins from it.
  margins_for(offer, f.media);
  take_margins(offer, look);
  look.pitch = r.pitch;
  look.formfeeds = r.job_breaks() == PageBreaks::formfeeds;
  look.font = r.font;
  look.back = sheet_back(offer, choice.kind);
  f.sheets = std::move(look);
  return true;
}

void draw_job(const Flow& f, PassJob& job, bool turned, bool two_sided) {
  if (!f.sheets || f.request.painter == nullptr) return;
  SheetSpec look = *f.sheets;
  look.paper = f.media;
  look.turned = turned;
  look.two_sided = two_sided;
  JobOptions& options = job.options;
  // The paper is named anew below and the turning is done in the drawing, so the old options would
  // contradict or repeat them.
  std::erase_if(options, [](const auto& option) {
    return text_only_option(option.first) || option.first == "orientation-requested" || option.first == "media";
  });
  options.emplace_back("document-format", document_mime_type(look.kind));
  options.emplace_back("print-scaling", "none");
  if (!look.paper.name.empty()) options.emplace_back("media", look.paper.name);
  // The painter is held by reference and must outlive the job.
  job.send = drawn_sender(*f.request.painter, std::move(look), std::move(job.send));
}

}  // namespace pagetwin
