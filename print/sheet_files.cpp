/*
 * Draws the two page files as PDFs through the painter in the options, and shows the reason on
 * screen when that fails. write_sheet_pdfs() does the work and returns an empty string for
 * success; write_sheet_pdfs_shown() wraps it and opens its window only for a non-empty answer.
 */
#include "print/sheet_files.h"

#include "print/print_screens.h"
#include "print/print_text.h"
#include "print/sheet_geometry.h"
#include "print/sheet_stream.h"
#include "screen/keyboard.h"

namespace pagetwin {

std::string write_sheet_pdfs(const PrintOptions& options, const std::string& odd_file, const std::string& even_file,
                             int pitch, bool formfeeds) {
  if (options.painter == nullptr) return "this pagetwin was built without its sheet renderer";
  SheetSpec look;
  look.kind = DocumentKind::pdf;
  look.paper = assumed_media();
  if (!options.paper.empty()) {
    const std::optional<Media> asked = options.painter->paper(options.paper);
    if (!asked) return "--paper=" + options.paper + ": not a paper size CUPS knows";
    look.paper = *asked;
  }
  look.pitch = pitch;
  look.formfeeds = formfeeds;
  look.font = options.font;
  std::string error;
  // The first failure ends the loop: the even pages are not tried once the odd ones fail, and an
  // odd PDF already drawn is not removed here when the even one fails.
  for (const std::string* file : {&odd_file, &even_file})
    if (!draw_to_file(*options.painter, look, *file, *file + ".pdf", &error)) return error;
  return {};
}

void write_sheet_pdfs_shown(ScreenContext& s, const PrintOptions& options, const std::string& odd_file,
                            const std::string& even_file, int pitch, bool formfeeds) {
  const std::string error = write_sheet_pdfs(options, odd_file, even_file, pitch, formfeeds);
  if (error.empty()) return;
  using namespace print_screens;
  // use_message_pair() works on the shared colours, so they are saved first and put back once the
  // window is closed.
  const ColourScheme colours_before = s.colours;
  use_message_pair(s.colours);
  WindowHandle w = open_screen(s.kit, pdf_failed_window, s.colours);
  s.windows.message = w;
  const std::pair<std::string, std::string> rows =
      two_rows(error, static_cast<size_t>(pdf_failed_window.width - message_col - 1));
  s.kit.wn_puts(w, message_name_row, message_col, rows.first);
  s.kit.wn_puts(w, message_reason_row, message_col, rows.second);
  wait_key(s);
  s.kit.wn_close(w);
  s.windows.message = nullptr;
  s.colours = colours_before;
}

}  // namespace pagetwin
