#include "sheets/sheet_renderer.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <ft2build.h>
#include FT_FREETYPE_H
#include <pango/pangocairo.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "sheets/raster_stream.h"
#include "sheets/sheet_text.h"

namespace pagetwin {

bool FdSheetSink::write(const unsigned char* data, size_t size) {
  while (size > 0) {
    const ssize_t put = ::write(fd_, data, size);
    if (put < 0) {
      if (errno == EINTR) continue;
      error_ = errno;
      return false;
    }
    data += put;
    size -= static_cast<size_t>(put);
  }
  return true;
}

const char* sheet_format_mime_type(SheetFormat format) {
  switch (format) {
    case SheetFormat::pdf: return "application/pdf";
    case SheetFormat::pwg_raster: return "image/pwg-raster";
    case SheetFormat::apple_raster: return "image/urf";
  }
  return "application/octet-stream";
}

namespace {

// The main face, opened through fontconfig, and the glyph index of each character
// it has (0 where it has none).
class MainFace {
 public:
  ~MainFace() {
    if (cairo_face_) cairo_font_face_destroy(cairo_face_);
    if (face_) FT_Done_Face(face_);
    if (library_) FT_Done_FreeType(library_);
  }

  bool open(const std::string& pattern, std::string* error) {
    FcPattern* asked = FcNameParse(reinterpret_cast<const FcChar8*>(pattern.c_str()));
    if (!asked) {
      *error = "the font \"" + pattern + "\" is not a font name";
      return false;
    }
    FcConfigSubstitute(nullptr, asked, FcMatchPattern);
    FcDefaultSubstitute(asked);
    FcResult result = FcResultNoMatch;
    FcPattern* found = FcFontMatch(nullptr, asked, &result);
    FcPatternDestroy(asked);
    FcChar8* file = nullptr;
    int index = 0;
    FcChar8* family_name = nullptr;
    if (!found || FcPatternGetString(found, FC_FILE, 0, &file) != FcResultMatch) {
      if (found) FcPatternDestroy(found);
      *error = "no installed font matches \"" + pattern + "\"";
      return false;
    }
    FcPatternGetInteger(found, FC_INDEX, 0, &index);
    if (FcPatternGetString(found, FC_FAMILY, 0, &family_name) == FcResultMatch)
      family_ = reinterpret_cast<const char*>(family_name);
    const std::string path = reinterpret_cast<const char*>(file);
    FcPatternDestroy(found);
    if (FT_Init_FreeType(&library_) != 0 || FT_New_Face(library_, path.c_str(), index, &face_) != 0) {
      *error = "the font file " + path + " cannot be read";
      return false;
    }
    const FT_UInt zero = FT_Get_Char_Index(face_, '0');
    if (zero == 0 || FT_Load_Glyph(face_, zero, FT_LOAD_NO_SCALE) != 0 || face_->units_per_EM == 0) {
      *error = "the font " + path + " has no digits";
      return false;
    }
    measures_.advance = static_cast<double>(face_->glyph->advance.x) / face_->units_per_EM;
    measures_.ascent = static_cast<double>(face_->ascender) / face_->units_per_EM;
    measures_.descent = static_cast<double>(-face_->descender) / face_->units_per_EM;
    cairo_face_ = cairo_ft_font_face_create_for_ft_face(face_, 0);
    std::fill(std::begin(low_), std::end(low_), unknown);
    return cairo_font_face_status(cairo_face_) == CAIRO_STATUS_SUCCESS;
  }

  unsigned long glyph(char32_t ch) {
    if (ch < std::size(low_)) {
      if (low_[ch] == unknown) low_[ch] = FT_Get_Char_Index(face_, ch);
      return low_[ch];
    }
    auto [it, added] = high_.try_emplace(ch, 0);
    if (added) it->second = FT_Get_Char_Index(face_, ch);
    return it->second;
  }

  cairo_font_face_t* cairo_face() const { return cairo_face_; }
  const FaceMeasures& measures() const { return measures_; }
  const std::string& family() const { return family_; }

 private:
  static constexpr uint32_t unknown = 0xFFFFFFFF;
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
  cairo_font_face_t* cairo_face_ = nullptr;
  FaceMeasures measures_;
  std::string family_;
  uint32_t low_[0x3000];
  std::unordered_map<char32_t, uint32_t> high_;
};

// The drawing of sheets on one cairo context, the same for every surface.
class SheetDrawer {
 public:
  SheetDrawer(MainFace& face, const SheetRequest& request)
      : face_(face), request_(request), gather_sheet_(request.format == SheetFormat::pdf) {}
  ~SheetDrawer() {
    if (layout_) g_object_unref(layout_);
    if (description_) pango_font_description_free(description_);
  }

  // `back`: a back of a two-sided raster document, drawn as the printer takes it.
  void draw(cairo_t* cr, const std::vector<std::string_view>& lines, bool back = false) {
    SheetSetup setup = request_.setup;
    using Back = SheetRequest::Back;
    const bool rotated = request_.turned != (back && request_.back == Back::rotated);
    if (rotated) {
      // The printable area stays where the printer has it: turned, its edges trade places.
      std::swap(setup.margins.left, setup.margins.right);
      std::swap(setup.margins.top, setup.margins.bottom);
      cairo_translate(cr, setup.paper.width, setup.paper.height);
      cairo_rotate(cr, M_PI);
    }
    if (back && request_.back == Back::flipped) {
      // Upside down as a mirror shows it: the printer reads such a back from its foot.
      std::swap(setup.margins.top, setup.margins.bottom);
      cairo_translate(cr, 0, setup.paper.height);
      cairo_scale(cr, 1, -1);
    }
    const SheetGeometry g = sheet_geometry(setup, lines.size(), face_.measures());
    // Marks stacked above the face's ascent or below its descent would still keep to the paper's printable area.
    cairo_rectangle(cr, g.left, g.top, g.width, g.height);
    cairo_clip(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    const double size = g.font_size;
    const double first_baseline = g.first_baseline;
    const unsigned long space = face_.glyph(' ');
    page_glyphs_.clear();
    clusters_.clear();
    cluster_text_.clear();
    for (size_t row = 0; row < lines.size(); ++row) {
      set_line(lines[row], line_);
      if (line_.cells.empty()) continue;
      const double scale = condensing(g, line_.columns);
      const double step = g.advance * scale;
      const double baseline = first_baseline + static_cast<double>(row) * g.line_pitch;
      // In a PDF the lines at the pitch gather into one run for the sheet, which cairo
      // writes faster; a raster composites each line's run through a mask of its
      // extent, so there, and for a condensed line, a line is a run of its own.
      std::vector<cairo_glyph_t>& run = scale == 1 && gather_sheet_ ? page_glyphs_ : glyphs_;
      glyphs_.clear();
      uint32_t next_column = 0;  // the column after the line's last glyph; 0 before its first
      for (const TextCell& cell : line_.cells) {
        const unsigned long glyph = cell.combined || cell.width != 1 ? 0 : face_.glyph(cell.first);
        if (glyph == 0) {
          clusters_.push_back(
              Cluster{cluster_text_.size(), cell.length, g.left + cell.column * step, baseline, step * cell.width});
          cluster_text_.append(line_.text, cell.text, cell.length);
          continue;
        }
        // The blanks between two glyphs of a line are set as spaces: the PDF's text
        // then needs no position for each word.
        for (uint32_t column = next_column; column < cell.column && next_column > 0; ++column)
          run.push_back(cairo_glyph_t{space, g.left + column * step, baseline});
        run.push_back(cairo_glyph_t{glyph, g.left + cell.column * step, baseline});
        next_column = cell.column + 1;
      }
      if (!glyphs_.empty()) show(cr, glyphs_, size * scale, size);
    }
    if (!page_glyphs_.empty()) show(cr, page_glyphs_, size, size);
    for (const Cluster& c : clusters_)
      draw_cluster(cr, std::string_view(cluster_text_).substr(c.text, c.length), c.x, c.baseline, c.room, size);
  }

 private:
  struct Cluster {
    size_t text, length;  // in cluster_text_
    double x, baseline, room;
  };

  void show(cairo_t* cr, const std::vector<cairo_glyph_t>& glyphs, double x_size, double y_size) {
    cairo_set_font_face(cr, face_.cairo_face());
    cairo_matrix_t m;
    cairo_matrix_init_scale(&m, x_size, y_size);
    cairo_set_font_matrix(cr, &m);
    cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(glyphs.size()));
  }

  // A cluster that the main face cannot set alone: shaped by Pango, with fallback to
  // any installed face, narrowed where it would overrun its columns, and centred in them.
  void draw_cluster(cairo_t* cr, std::string_view text, double x, double baseline, double room, double size) {
    if (!layout_) {
      layout_ = pango_cairo_create_layout(cr);
      cairo_font_options_t* options = cairo_font_options_create();
      cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
      cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
      pango_cairo_context_set_font_options(pango_layout_get_context(layout_), options);
      cairo_font_options_destroy(options);
      description_ = pango_font_description_from_string(request_.font.c_str());
      if (!face_.family().empty()) pango_font_description_set_family(description_, face_.family().c_str());
    }
    if (size != described_size_) {
      pango_font_description_set_absolute_size(description_, size * PANGO_SCALE);
      pango_layout_set_font_description(layout_, description_);
      described_size_ = size;
    }
    pango_cairo_update_layout(cr, layout_);
    pango_layout_set_text(layout_, text.data(), static_cast<int>(text.size()));
    PangoRectangle ink, logical;
    pango_layout_get_extents(layout_, &ink, &logical);
    const double width = static_cast<double>(logical.width) / PANGO_SCALE;
    const double narrow = width > room && width > 0 ? room / width : 1;
    const double ascent = static_cast<double>(pango_layout_get_baseline(layout_)) / PANGO_SCALE;
    cairo_save(cr);
    cairo_translate(cr, x + (room - width * narrow) / 2, baseline);
    cairo_scale(cr, narrow, 1);
    cairo_move_to(cr, 0, -ascent);
    pango_cairo_show_layout(cr, layout_);
    cairo_restore(cr);
  }

  MainFace& face_;
  const SheetRequest& request_;
  const bool gather_sheet_;
  SetLine line_;
  std::vector<cairo_glyph_t> glyphs_;
  std::vector<cairo_glyph_t> page_glyphs_;
  std::vector<Cluster> clusters_;
  std::string cluster_text_;
  PangoLayout* layout_ = nullptr;
  PangoFontDescription* description_ = nullptr;
  double described_size_ = -1;
};

// Hands each sheet to the sink through one of the formats.
class SheetWriter {
 public:
  virtual ~SheetWriter() = default;
  virtual cairo_t* begin_sheet() = 0;
  virtual bool end_sheet() = 0;
  virtual bool finish() = 0;
};

class PdfWriter : public SheetWriter {
 public:
  PdfWriter(const SheetSetup& setup, SheetSink& sink) : sink_(sink) {
    surface_ = cairo_pdf_surface_create_for_stream(&PdfWriter::put, this, setup.paper.width, setup.paper.height);
    cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_CREATOR, "Pagetwin");
    cr_ = cairo_create(surface_);
  }
  ~PdfWriter() override {
    if (cr_) cairo_destroy(cr_);
    if (surface_) cairo_surface_destroy(surface_);
  }
  cairo_t* begin_sheet() override { return cr_; }
  bool end_sheet() override {
    cairo_show_page(cr_);
    return !failed_ && cairo_status(cr_) == CAIRO_STATUS_SUCCESS;
  }
  bool finish() override {
    cairo_destroy(cr_);
    cr_ = nullptr;
    cairo_surface_finish(surface_);
    const bool ok = cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS && !failed_;
    cairo_surface_destroy(surface_);
    surface_ = nullptr;
    return ok;
  }

 private:
  static cairo_status_t put(void* closure, const unsigned char* data, unsigned int length) {
    auto* self = static_cast<PdfWriter*>(closure);
    if (self->failed_ || !self->sink_.write(data, length)) {
      self->failed_ = true;
      return CAIRO_STATUS_WRITE_ERROR;
    }
    return CAIRO_STATUS_SUCCESS;
  }
  SheetSink& sink_;
  cairo_surface_t* surface_ = nullptr;
  cairo_t* cr_ = nullptr;
  bool failed_ = false;
};

// PWG or Apple raster, 8-bit gray: the sheet is drawn as ink coverage on an alpha
// surface and each row written as its gray (255 is white).
class RasterWriter : public SheetWriter {
 public:
  RasterWriter(const SheetRequest& request, long sheets, SheetSink& sink)
      : sink_(sink), kind_(request.format == SheetFormat::apple_raster ? RasterKind::apple : RasterKind::pwg) {
    const SheetSetup& setup = request.setup;
    // The size that the paper's name gives, where it has one; else the paper's own, by a name made for it.
    const std::optional<Paper> named = find_paper(setup.paper.name);
    const bool by_name = named && named->name == setup.paper.name;
    const Paper& paper = by_name ? *named : setup.paper;
    const long width = std::lround(paper.width * 2540 / points_per_inch);
    const long height = std::lround(paper.height * 2540 / points_per_inch);
    std::optional<RasterHeader> header = gray_raster_header(by_name ? paper.name : custom_media_name(width, height),
                                                            width, height, static_cast<unsigned>(request.resolution));
    if (!header) return;
    header_ = std::move(*header);
    header_.total_pages = static_cast<unsigned>(sheets);
    header_.duplex = request.two_sided;
    // The backs' header says how their pixels stand on the sheet, as a printer whose
    // two-sided long-edge backs come normal, flipped, rotated or by hand takes them.
    back_header_ = header_;
    if (request.back == SheetRequest::Back::flipped) back_header_.feed_transform = -1;
    if (request.back == SheetRequest::Back::rotated)
      back_header_.cross_feed_transform = back_header_.feed_transform = -1;
    two_sided_ = request.two_sided;
    surface_ =
        cairo_image_surface_create(CAIRO_FORMAT_A8, static_cast<int>(header_.width), static_cast<int>(header_.height));
    cr_ = cairo_create(surface_);
    const double scale = request.resolution / points_per_inch;
    cairo_scale(cr_, scale, scale);
    cairo_get_matrix(cr_, &base_);
    // Outlines as they are, unhinted, so that the raster sheet is the PDF sheet rasterised.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_set_font_options(cr_, options);
    cairo_font_options_destroy(options);
  }
  ~RasterWriter() override {
    if (cr_) cairo_destroy(cr_);
    if (surface_) cairo_surface_destroy(surface_);
  }
  bool ready() const { return cr_ && cairo_status(cr_) == CAIRO_STATUS_SUCCESS; }

  cairo_t* begin_sheet() override {
    cairo_surface_flush(surface_);
    std::memset(cairo_image_surface_get_data(surface_), 0,
                static_cast<size_t>(cairo_image_surface_get_stride(surface_)) * header_.height);
    cairo_surface_mark_dirty(surface_);
    cairo_set_matrix(cr_, &base_);
    return cr_;
  }
  bool end_sheet() override {
    cairo_surface_flush(surface_);
    if (failed_) return false;
    const bool back = two_sided_ && sheet_++ % 2 == 1;
    const unsigned char* data = cairo_image_surface_get_data(surface_);
    const auto stride = static_cast<size_t>(cairo_image_surface_get_stride(surface_));
    out_.clear();
    if (!started_) append_raster_start(kind_, out_);
    append_page_header(kind_, back ? back_header_ : header_, !started_, out_);
    started_ = true;
    for (unsigned y = 0; y < header_.height;) {
      const unsigned char* ink = data + stride * y;
      unsigned repeats = 0;
      while (repeats < 255 && y + repeats + 1 < header_.height &&
             std::memcmp(ink, ink + stride * (repeats + 1), header_.bytes_per_line) == 0)
        ++repeats;
      append_ink_row(ink, header_.bytes_per_line, static_cast<unsigned char>(repeats), out_);
      y += repeats + 1;
      if (out_.size() >= 1 << 16) {
        if (!sink_.write(out_.data(), out_.size())) return failed_ = true, false;
        out_.clear();
      }
    }
    if (!out_.empty() && !sink_.write(out_.data(), out_.size())) return failed_ = true, false;
    return true;
  }
  bool finish() override {
    // A document of no pages is its sync word alone.
    if (!started_ && !failed_) {
      out_.clear();
      append_raster_start(kind_, out_);
      started_ = true;
      if (!sink_.write(out_.data(), out_.size())) failed_ = true;
    }
    return !failed_;
  }

 private:
  // The name of a size that has none, as PWG makes one: "custom_WxHin_WxHin", in
  // inches where both sides are whole quarters of one, else in millimetres.
  static std::string custom_media_name(long width, long height) {
    const bool in_inches = width % 635 == 0 && height % 635 == 0;
    const long per_unit = in_inches ? 2540 : 100;
    const auto measure = [&](long value) {
      std::string text = std::to_string(value / per_unit);
      long fraction = value % per_unit;
      if (fraction != 0) {
        // Quarters of an inch need two decimals, hundredths of a millimetre two.
        char digits[8];
        std::snprintf(digits, sizeof digits, ".%02ld", in_inches ? fraction * 100 / per_unit : fraction);
        text += digits;
        while (text.back() == '0') text.pop_back();
      }
      return text;
    };
    const std::string size = measure(width) + "x" + measure(height) + (in_inches ? "in" : "mm");
    return "custom_" + size + "_" + size;
  }
  SheetSink& sink_;
  const RasterKind kind_;
  RasterHeader header_;
  RasterHeader back_header_;
  bool two_sided_ = false;
  long sheet_ = 0;        // the sheets written, fronts and backs
  bool started_ = false;  // the stream's start is written
  std::vector<unsigned char> out_;
  cairo_surface_t* surface_ = nullptr;
  cairo_t* cr_ = nullptr;
  cairo_matrix_t base_{};
  bool failed_ = false;
};

// cairo allocates and frees some hundred kilobytes for every PDF page, and a mask
// the size of the sheet for every raster one. glibc would give each back to the
// kernel (the top of its heap, or a block of its own mapping) and fault it in again
// for the next sheet, which took a third of the time; blocks of up to 16 MiB come
// from the heap instead, and up to 32 MiB of free heap are kept (for the whole
// process: glibc has no other way).
void keep_freed_heap() {
#ifdef __GLIBC__
  static std::once_flag once;
  std::call_once(once, [] {
    mallopt(M_MMAP_THRESHOLD, 16 << 20);
    mallopt(M_TRIM_THRESHOLD, 32 << 20);
  });
#endif
}

SheetOutcome failed(SheetOutcome::Status status, long sheets, std::string message) {
  return SheetOutcome{status, sheets, std::move(message)};
}

}  // namespace

SheetOutcome draw_sheets(PageSource& pages, const SheetRequest& request, SheetSink& sink, SheetObserver& observer) {
  const SheetSetup& setup = request.setup;
  if (setup.paper.width <= 0 || setup.paper.height <= 0 || sheet_geometry(setup, 1).columns < 1 ||
      sheet_geometry(setup, 1).height <= 0)
    return failed(SheetOutcome::Status::bad_setup, 0, "the margins leave no room to print on the paper");
  if (request.format != SheetFormat::pdf && (request.resolution < 72 || request.resolution > 2400))
    return failed(SheetOutcome::Status::bad_setup, 0, "a raster resolution from 72 to 2400 dots an inch is needed");
  keep_freed_heap();
  MainFace face;
  std::string error;
  if (!face.open(request.font, &error)) return failed(SheetOutcome::Status::no_font, 0, error);

  const long total = count_pages(pages, request.breaks, setup.page_lines);
  if (total < 0 || !pages.rewind())
    return failed(SheetOutcome::Status::read_failed, 0,
                  std::string("the page file cannot be read: ") + strerror(errno));
  observer.sheets_counted(total);

  std::unique_ptr<SheetWriter> writer;
  if (request.format == SheetFormat::pdf) {
    writer = std::make_unique<PdfWriter>(setup, sink);
  } else {
    auto raster = std::make_unique<RasterWriter>(request, total, sink);
    if (!raster->ready()) return failed(SheetOutcome::Status::bad_setup, 0, "no raster header fits the paper");
    writer = std::move(raster);
  }
  SheetDrawer drawer(face, request);
  PageReader reader(pages, request.breaks, setup.page_lines);
  std::vector<std::string_view> lines;
  long done = 0;
  SheetOutcome outcome;
  while (reader.next(lines)) {
    if (done > 0 && observer.should_stop()) {
      outcome.status = SheetOutcome::Status::stopped;
      break;
    }
    cairo_t* cr = writer->begin_sheet();
    cairo_save(cr);
    drawer.draw(cr, lines, request.two_sided && request.format != SheetFormat::pdf && done % 2 == 1);
    cairo_restore(cr);
    if (!writer->end_sheet()) return failed(SheetOutcome::Status::write_failed, done, "the sheets could not be sent");
    observer.sheet_done(++done);
  }
  if (reader.error())
    return failed(SheetOutcome::Status::read_failed, done,
                  std::string("the page file cannot be read: ") + strerror(reader.error()));
  if (!writer->finish()) return failed(SheetOutcome::Status::write_failed, done, "the sheets could not be sent");
  outcome.sheets = done;
  return outcome;
}

SheetOutcome draw_page_file(const std::string& path, const SheetRequest& request, SheetSink& sink,
                            SheetObserver& observer) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return failed(SheetOutcome::Status::read_failed, 0, path + " cannot be opened: " + strerror(errno));
  FdPageSource source(fd);
  SheetOutcome outcome = draw_sheets(source, request, sink, observer);
  ::close(fd);
  return outcome;
}

}  // namespace pagetwin
