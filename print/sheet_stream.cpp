/*
 * Sends a job as drawn sheets, or draws a page file into another file. drawn_sender wraps a text
 * sender: the text goes whole into a scratch file, which is rewound and given to the painter,
 * whose output goes to the job's sink. draw_to_file gives the painter the page file directly. Both
 * keep the sink's error apart from the painter's and report it first, because the painter learns
 * only that a write failed.
 */
#include "print/sheet_stream.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace pagetwin {

namespace {

// A negative margin means unreported, while 0 is a real margin of nothing. There are 2540
// hundredths of a millimetre to the inch, so 635 gives 18 points.
double points_of(int hundredths_mm, double unreported) {
  return hundredths_mm >= 0 ? hundredths_mm * 72.0 / 2540.0 : unreported;
}

// A descriptor that closes when it goes.
class OwnedFd {
 public:
  explicit OwnedFd(int fd) : fd_(fd) {}
  ~OwnedFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  OwnedFd(const OwnedFd&) = delete;
  OwnedFd& operator=(const OwnedFd&) = delete;
  int get() const { return fd_; }
  // Closes it now; false with errno where the close failed.
  bool close() {
    // The descriptor is given up before the close, so the destructor can't close it a second time
    // even when this fails.
    const int fd = std::exchange(fd_, -1);
    return fd < 0 || ::close(fd) == 0;
  }

 private:
  int fd_;
};

// A scratch file with no name, in TMPDIR or /tmp: gone when it is closed.
int scratch_file() {
  const char* dir = std::getenv("TMPDIR");
  if (dir == nullptr || *dir == '\0') dir = "/tmp";
  int fd = ::open(dir, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  // Where O_TMPFILE fails, a named file is made and unlinked at once; the open descriptor keeps
  // its contents.
  std::string name = std::string(dir) + "/pagetwin-sheets-XXXXXX";
  fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd >= 0) ::unlink(name.c_str());
  return fd;
}

class FdSink : public ByteSink {
 public:
  explicit FdSink(int fd) : fd_(fd) {}
  bool write(std::string_view bytes, std::string* error) override {
    while (!bytes.empty()) {
      // write may take fewer bytes than offered: 60 of 100 leaves 40 for the next turn.
      const ssize_t put = ::write(fd_, bytes.data(), bytes.size());
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) {
        if (error != nullptr) *error = std::string("the scratch file cannot be written: ") + std::strerror(errno);
        return false;
      }
      bytes.remove_prefix(static_cast<size_t>(put));
    }
    return true;
  }

 private:
  int fd_;
};

}  // namespace

void take_margins(const DocumentOffer& offer, SheetSpec& look) {
  look.left = points_of(offer.left_margin, 18);
  look.right = points_of(offer.right_margin, 18);
  look.top = points_of(offer.top_margin, 18);
  look.bottom = points_of(offer.bottom_margin, 18);
}

TextSender drawn_sender(const SheetPainter& painter, SheetSpec look, TextSender text) {
  return [&painter, look = std::move(look), text = std::move(text)](
             ByteSink& sink, const std::function<bool(int64_t)>& before_page, std::string* error) {
    OwnedFd scratch(scratch_file());
    if (scratch.get() < 0) {
      if (error != nullptr) *error = std::string("no scratch file for the sheets: ") + std::strerror(errno);
      return false;
    }
    FdSink to_scratch(scratch.get());
    // The text is written without asking before_page, which counts sheets here and is asked during
    // the drawing.
    if (!text(
            to_scratch, [](int64_t) { return true; }, error))
      return false;
    if (::lseek(scratch.get(), 0, SEEK_SET) != 0) {
      if (error != nullptr) *error = std::string("the scratch file cannot be read: ") + std::strerror(errno);
      return false;
    }
    std::string sink_error;
    const auto write = [&](std::string_view bytes) { return sink.write(bytes, &sink_error); };
    std::string drawing_error;
    if (painter.paint(scratch.get(), look, write, before_page, &drawing_error)) return true;
    if (error != nullptr) *error = !sink_error.empty() ? sink_error : drawing_error;
    return false;
  };
}

bool draw_to_file(const SheetPainter& painter, const SheetSpec& look, const std::string& path,
                  const std::string& target, std::string* error) {
  const auto fail = [error](std::string why) {
    if (error != nullptr) *error = std::move(why);
    return false;
  };
  // Opened before the target, so a page file that can't be opened leaves the target untouched.
  OwnedFd in(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.get() < 0) return fail(path + ": " + std::strerror(errno));
  OwnedFd out(::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (out.get() < 0) return fail(target + ": " + std::strerror(errno));
  FdSink sink(out.get());
  std::string sink_error;
  std::string drawing_error;
  const bool drawn = painter.paint(
      in.get(), look, [&](std::string_view bytes) { return sink.write(bytes, &sink_error); },
      [](int64_t) { return true; }, &drawing_error);
  if (!drawn) {
    ::unlink(target.c_str());
    return fail(target + ": " + (!sink_error.empty() ? sink_error : drawing_error));
  }
  // Some write errors show only at close, so success waits for it.
  if (!out.close()) {
    // Saved before the unlink, which may change errno.
    const std::string why = std::strerror(errno);
    ::unlink(target.c_str());
    return fail(target + ": " + why);
  }
  return true;
}

}  // namespace pagetwin
