// The sheet renderer: a page file drawn as the sheets a printer would print from it,
// one sheet a page, as a PDF document or as PWG or Apple raster (8-bit gray). It
// knows no screen and no print server: it reads pages from a PageSource and hands
// the document's bytes to a SheetSink as each sheet is done, so the first sheet can
// leave for the printer before the last is drawn and memory holds one page and one
// sheet, whatever the file's length.
//
// Glyphs: the main face (fontconfig's match for the font asked for, DejaVu Sans Mono
// by default) sets the characters it has one to a column, from a cache of its glyph
// indices, a whole line in one call; a character it lacks, a combining sequence and
// a wide character go through Pango, which shapes them and takes the glyph from any
// installed face that has it, centred in its columns. In the PDF every glyph keeps
// its character (cairo writes each font's Unicode map), so its text can be read back.
#pragma once

#include <memory>
#include <string>

#include "sheets/sheet_geometry.h"
#include "sheets/sheet_pages.h"

namespace pagetwin {

enum class SheetFormat { pdf, pwg_raster, apple_raster };

struct SheetRequest {
  SheetSetup setup;
  SheetBreaks breaks = SheetBreaks::sheets;
  SheetFormat format = SheetFormat::pdf;
  int resolution = 300;  // dots an inch, for raster
  // Every sheet drawn turned by 180 degrees: the backs for a printer that turns its sheets.
  bool turned = false;
  // A two-sided raster document (sides=two-sided-long-edge): every second sheet is
  // a back, drawn as the printer's pwg-raster-document-sheet-back (or Apple
  // raster's DM) says it takes backs, and its page header says it is a back.
  bool two_sided = false;
  enum class Back { normal, flipped, rotated, manual_tumble };
  Back back = Back::normal;
  std::string font = "DejaVu Sans Mono";  // a fontconfig pattern
};

// Where the document's bytes go, in order.
class SheetSink {
 public:
  virtual ~SheetSink() = default;
  // False when the bytes could not be taken: the drawing ends there.
  virtual bool write(const unsigned char* data, size_t size) = 0;
};

// A sink that writes to an open file descriptor (not closed here).
class FdSheetSink : public SheetSink {
 public:
  explicit FdSheetSink(int fd) : fd_(fd) {}
  bool write(const unsigned char* data, size_t size) override;
  int error() const { return error_; }

 private:
  int fd_;
  int error_ = 0;
};

// What the drawing tells the part that runs it. The defaults do nothing and never stop it.
class SheetObserver {
 public:
  virtual ~SheetObserver() = default;
  // The sheets that the document will hold, before the first is drawn.
  virtual void sheets_counted(long /*sheets*/) {}
  // `done` sheets are drawn and handed to the sink.
  virtual void sheet_done(long /*done*/) {}
  // Asked before every sheet but the first: true ends the document there, with the
  // sheets drawn so far (a whole document nonetheless).
  virtual bool should_stop() { return false; }
};

struct SheetOutcome {
  enum class Status { done, stopped, read_failed, write_failed, no_font, bad_setup };
  Status status = Status::done;
  long sheets = 0;      // sheets handed to the sink
  std::string message;  // what went wrong, in words for the user; empty when done
};

// Draws the pages of `pages` (read twice: once to count them) into `sink`. The first
// call sets glibc to serve blocks of up to 16 MiB from its heap and to keep up to
// 32 MiB of it free rather than return it to the kernel at once.
SheetOutcome draw_sheets(PageSource& pages, const SheetRequest& request, SheetSink& sink, SheetObserver& observer);

// The same for the page file at `path`.
SheetOutcome draw_page_file(const std::string& path, const SheetRequest& request, SheetSink& sink,
                            SheetObserver& observer);

// The MIME type of each format, as IPP's document-format names it.
const char* sheet_format_mime_type(SheetFormat format);

}  // namespace pagetwin
