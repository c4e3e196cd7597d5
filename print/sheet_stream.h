// Drawn sheets on their way to a printer or a file. The program's sheet renderer
// stands behind a small interface, so that printing knows no drawing library and a
// build without one prints text as before. A job's text (the pages of its plan, in
// its order, with its blank pages) is put in a scratch file and drawn from there,
// sheet by sheet, into the job: the first sheet leaves before the last is drawn.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "print/document_choice.h"
#include "print/page_index.h"
#include "print/print_service.h"

namespace pagetwin {

// How a job's sheets are drawn.
struct SheetSpec {
  DocumentKind kind = DocumentKind::pdf;  // never text
  int resolution = default_raster_resolution;
  Media paper;
  // The edges the printer cannot print on, in points; a quarter of an inch where it says nothing.
  double left = 18, right = 18, top = 18, bottom = 18;
  int pitch = 10;
  bool formfeeds = false;  // pages end at formfeeds; else every 66 lines
  bool turned = false;     // every sheet turned by 180 degrees (backs for a printer that turns them)
  // A two-sided job of raster: every second sheet a back, drawn as `back` says.
  bool two_sided = false;
  SheetBack back = SheetBack::normal;
  std::string font;  // a fontconfig pattern; empty: the renderer's own face
};

// The margins of `offer` (hundredths of a millimetre) in points; a quarter of an
// inch for an edge it says nothing of.
void take_margins(const DocumentOffer& offer, SheetSpec& look);

class SheetPainter {
 public:
  virtual ~SheetPainter() = default;
  // Whether it can draw; false with the reason in `why`.
  virtual bool ready(std::string* /*why*/) const { return true; }
  // Draws the pages of the text open on `fd` (from its start) as `look` says, handing
  // the document's bytes to `write` as they come. `before_sheet` is asked with the
  // sheets drawn before each sheet; false ends the drawing there. False with the
  // reason in `error` where the drawing failed or was stopped.
  virtual bool paint(int fd, const SheetSpec& look, const std::function<bool(std::string_view)>& write,
                     const std::function<bool(int64_t)>& before_sheet, std::string* error) const = 0;
  // The paper that `name` names (a PWG, legacy or PPD name), or none.
  virtual std::optional<Media> paper(const std::string& name) const = 0;
};

// What a job sends, as the print flow makes it: its text, page by page, into a sink.
using TextSender = std::function<bool(ByteSink&, const std::function<bool(int64_t)>&, std::string*)>;

// The same job drawn: the text that `text` sends is drawn as `look` says and the
// drawing goes to the sink, `before_page` asked before each sheet.
TextSender drawn_sender(const SheetPainter& painter, SheetSpec look, TextSender text);

// Draws the page file at `path` into `target` (made anew, beside it); false with
// the reason in `error`. The page file is only read.
bool draw_to_file(const SheetPainter& painter, const SheetSpec& look, const std::string& path,
                  const std::string& target, std::string* error);

}  // namespace pagetwin
