/*
 * Turns a SheetSpec into the renderer's own request and runs the drawing. Small adapters carry the
 * caller's two callbacks into it: the document's bytes go out through WriteSink, and
 * AskingObserver asks between sheets whether to go on. A paper's name is looked up here too, and
 * handed back as Media.
 */
#include "print/sheet_painter.h"

#include "sheets/paper.h"
#include "sheets/sheet_renderer.h"

namespace pagetwin {

namespace {

// Keeps a reference to the caller's function, so it may not outlive the paint call that made it.
class WriteSink : public SheetSink {
 public:
  explicit WriteSink(const std::function<bool(std::string_view)>& write) : write_(write) {}
  bool write(const unsigned char* data, size_t size) override {
    return write_(std::string_view(reinterpret_cast<const char*>(data), size));
  }

 private:
  const std::function<bool(std::string_view)>& write_;
};

class AskingObserver : public SheetObserver {
 public:
  explicit AskingObserver(const std::function<bool(int64_t)>& before_sheet) : before_sheet_(before_sheet) {}
  void sheet_done(long done) override { done_ = done; }
  // The senses are opposite: before_sheet_ returns true to go on. After sheet_done(3) it is asked
  // with 3, and false from it makes this true.
  bool should_stop() override { return !before_sheet_(done_); }

 private:
  const std::function<bool(int64_t)>& before_sheet_;
  long done_ = 0;
};

// paint casts SheetBack to SheetRequest::Back by number, so a reordering that moves one of these
// values out of step stops the build.
static_assert(static_cast<int>(SheetBack::manual_tumble) == static_cast<int>(SheetRequest::Back::manual_tumble) &&
              static_cast<int>(SheetBack::rotated) == static_cast<int>(SheetRequest::Back::rotated) &&
              static_cast<int>(SheetBack::flipped) == static_cast<int>(SheetRequest::Back::flipped));

SheetFormat format_of(DocumentKind kind) {
  switch (kind) {
    case DocumentKind::pwg_raster: return SheetFormat::pwg_raster;
    case DocumentKind::apple_raster: return SheetFormat::apple_raster;
    default: return SheetFormat::pdf;
  }
}

}  // namespace

bool RendererPainter::paint(int fd, const SheetSpec& look, const std::function<bool(std::string_view)>& write,
                            const std::function<bool(int64_t)>& before_sheet, std::string* error) const {
  SheetRequest request;
  request.setup.paper = Paper{look.paper.name, look.paper.width, look.paper.length};
  request.setup.margins = Margins{look.left, look.right, look.top, look.bottom};
  request.setup.pitch = look.pitch;
  request.breaks = look.formfeeds ? SheetBreaks::formfeeds : SheetBreaks::sheets;
  request.format = format_of(look.kind);
  request.resolution = look.resolution;
  request.turned = look.turned;
  request.two_sided = look.two_sided;
  request.back = static_cast<SheetRequest::Back>(look.back);
  // An empty font leaves the request's own default in place.
  if (!look.font.empty()) request.font = look.font;
  WriteSink sink(write);
  AskingObserver observer(before_sheet);
  FdPageSource source(fd);
  // The first sheet is asked for too, so that Esc before it draws nothing.
  if (!before_sheet(0)) {
    if (error != nullptr) *error = "the sheets were given up";
    return false;
  }
  const SheetOutcome outcome = draw_sheets(source, request, sink, observer);
  if (outcome.status == SheetOutcome::Status::done) return true;
  if (error != nullptr)
    *error = outcome.status == SheetOutcome::Status::stopped ? "the sheets were given up" : outcome.message;
  return false;
}

std::optional<Media> RendererPainter::paper(const std::string& name) const {
  const std::optional<Paper> found = find_paper(name);
  if (!found) return std::nullopt;
  Media media;
  // name is the one that find_paper gives, which may differ from the one asked for; shown keeps
  // the latter.
  media.name = found->name;
  media.shown = name;
  media.width = found->width;
  media.length = found->height;
  return media;
}

}  // namespace pagetwin
