// Drawn sheets on driverless printers: an IPP Everywhere printer (ippeveprinter)
// announced on a private bus, taking only PWG raster, only Apple raster, PDF, or
// printing both sides itself. The whole print flow runs against it through the real
// CUPS adapter and the real renderer, and what the printer kept is read back: the
// pages of each pass, each page's text (PDF) or its pixels against the same page
// drawn as PDF and rasterised by poppler (raster).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "print/call_words.h"
#include "print/cups_print_service.h"
#include "print/document_choice.h"
#include "print/print_flow.h"
#include "print/print_test_support.h"
#include "print/private_cups.h"
#include "print/sheet_module.h"
#include "screen/screen_context.h"
#include "scripted_machine.h"
#include "test_support.h"

namespace pagetwin {
namespace {

namespace fs = std::filesystem;
using testing_support::page;
using testing_support::read_file;
using testing_support::run_command;
using testing_support::ScopedEnv;
using testing_support::ScratchDir;
using testing_support::write_file;

// One page of raster, 8-bit gray, as its header says.
struct RasterPage {
  unsigned width = 0, height = 0, resolution = 0;
  std::vector<uint8_t> pixels;  // width * height, top row first
};

uint32_t big_endian(const std::string& bytes, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) << 24 |
         static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 2])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3]));
}

// The lines of a page as both raster formats pack them: a repeat count for the
// line, then runs of one pixel repeated (0-127: n + 1 times) or of pixels as they
// are (129-255: 257 - n of them); 128 fills the line's rest with white.
bool unpack_lines(const std::string& data, size_t& at, RasterPage& p) {
  p.pixels.assign(static_cast<size_t>(p.width) * p.height, 0xff);
  for (unsigned y = 0; y < p.height;) {
    if (at >= data.size()) return false;
    const unsigned repeat = static_cast<uint8_t>(data[at++]) + 1u;
    std::vector<uint8_t> line(p.width, 0xff);
    for (unsigned x = 0; x < p.width;) {
      if (at >= data.size()) return false;
      const unsigned n = static_cast<uint8_t>(data[at++]);
      if (n == 128) break;
      if (n < 128) {
        if (at >= data.size()) return false;
        const uint8_t v = static_cast<uint8_t>(data[at++]);
        for (unsigned i = 0; i <= n && x < p.width; ++i) line[x++] = v;
      } else {
        for (unsigned i = 0; i < 257 - n && x < p.width; ++i) {
          if (at >= data.size()) return false;
          line[x++] = static_cast<uint8_t>(data[at++]);
        }
      }
    }
    for (unsigned r = 0; r < repeat && y < p.height; ++r, ++y)
      std::copy(line.begin(), line.end(), p.pixels.begin() + static_cast<long>(y) * p.width);
  }
  return true;
}

// The pages of a PWG raster ("RaS2") or Apple raster ("UNIRAST") document, 8-bit
// gray only; empty with `why` otherwise.
std::vector<RasterPage> read_raster(const std::string& data, std::string* why) {
  std::vector<RasterPage> pages;
  size_t at = 0;
  const bool urf = data.rfind(std::string("UNIRAST\0", 8), 0) == 0;
  if (!urf && data.rfind("RaS2", 0) != 0) {
    *why = "neither PWG nor Apple raster";
    return {};
  }
  at = urf ? 12 : 4;
  while (at < data.size()) {
    RasterPage p;
    unsigned bits = 0;
    if (urf) {
      if (at + 32 > data.size()) break;
      bits = static_cast<uint8_t>(data[at]);
      p.width = big_endian(data, at + 12);
      p.height = big_endian(data, at + 16);
      p.resolution = big_endian(data, at + 20);
      at += 32;
    } else {
      if (at + 1796 > data.size()) break;
      p.resolution = big_endian(data, at + 276);
      p.width = big_endian(data, at + 372);
      p.height = big_endian(data, at + 376);
      bits = big_endian(data, at + 388);
      at += 1796;
    }
    if (bits != 8 || p.width == 0 || p.height == 0) {
      *why = "a page of " + std::to_string(bits) + " bits a pixel, " + std::to_string(p.width) + "x" +
             std::to_string(p.height);
      return {};
    }
    if (!unpack_lines(data, at, p)) {
      *why = "a page is cut short";
      return {};
    }
    pages.push_back(std::move(p));
  }
  return pages;
}

// A PGM file (as pdftoppm -gray writes it) as a raster page.
RasterPage read_pgm(const std::string& path) {
  RasterPage p;
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  unsigned most = 0;
  in >> magic >> p.width >> p.height >> most;
  in.get();
  p.pixels.resize(static_cast<size_t>(p.width) * p.height);
  in.read(reinterpret_cast<char*>(p.pixels.data()), static_cast<std::streamsize>(p.pixels.size()));
  if (magic != "P5" || !in) return {};
  return p;
}

// The pixels that carry ink.
double inked(const RasterPage& p) {
  size_t ink = 0;
  for (const uint8_t v : p.pixels) ink += v < 128;
  return static_cast<double>(ink);
}

// Of the pixels of `a`, those that no pixel of `b` next to the same place (one pixel
// either way, for the two rasterisers' rounding) comes within 96 gray levels of, as
// a share of a's ink; 1 where the pages differ in size.
double unmatched(const RasterPage& a, const RasterPage& b) {
  if (a.width != b.width || a.height != b.height || a.pixels.empty()) return 1;
  const auto at = [](const RasterPage& p, unsigned x, unsigned y) { return int(p.pixels[size_t(y) * p.width + x]); };
  double count = 0;
  for (unsigned y = 1; y + 1 < a.height; ++y)
    for (unsigned x = 1; x + 1 < a.width; ++x) {
      int best = 255;
      for (unsigned dy = y - 1; dy <= y + 1 && best > 96; ++dy)
        for (unsigned dx = x - 1; dx <= x + 1; ++dx) best = std::min(best, std::abs(at(a, x, y) - at(b, dx, dy)));
      count += best > 96;
    }
  return count / std::max(1.0, inked(a));
}

struct Answer {
  std::string text;
  uint16_t key;
};

class DriverlessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(PAGETWIN_SHEET_MODULE)) GTEST_SKIP() << "the sheet renderer was not built";
    for (const char* tool : {"pdftotext", "pdftoppm", "pdfinfo"})
      if (run_command({"sh", "-c", std::string("command -v ") + tool}, {}, nullptr) != 0)
        GTEST_SKIP() << tool << " is missing (poppler-utils)";
    // Four pages: 1 and 3 behind a gutter on the fronts, 2 and 4 on the backs.
    write_file(dir.file("R.1ST"), page(1, 12) + page(3, 12));
    write_file(dir.file("R.2ND"), page(2) + page(4));
  }

  PrintRequest request(const std::string& uri) const {
    PrintRequest r;
    r.odd_file = dir.file("R.1ST");
    r.even_file = dir.file("R.2ND");
    r.title = "report.txt";
    r.page_breaks = PageBreaks::lines;
    r.pitch = 10;
    r.destination = uri;
    r.settings_file = dir.file("config/pagetwin/printers");
    // Fronts in order, backs reversed.
    r.paper_path = PaperPath{Tray::up, Output::down, Turn::upright};
    r.painter = &painter;
    return r;
  }

  PrintEnd run(const PrintRequest& r, const std::vector<Answer>& answers) {
    ScreenContext s(machine);
    s.kit.wn_init();
    size_t next = 0;
    testing_support::EverySheetRight all_right;
    machine.on_wait = [&](ScriptedMachine& m) {
      // The printer takes seconds of real time over a job: the machine's clock goes
      // no faster than about a thousand ticks a second while the flow follows it.
      usleep(1000);
      all_right(m);
      if (next < answers.size() && shows(m, answers[next].text)) m.press(answers[next++].key, m.now());
    };
    CupsPrintService service;
    PrintEnd end = PrintEnd::failed;
    try {
      end = print_page_files(s, service, r);
    } catch (const ScriptExhausted& e) {
      std::string screen = "at tick " + std::to_string(e.tick) + ", after " + std::to_string(next) + " answers\n";
      for (const std::string& row : screen_text(machine.video())) screen += row + "\n";
      ADD_FAILURE() << "the flow waited for a key the test did not press:\n" << screen;
    }
    EXPECT_EQ(next, answers.size()) << "not every answer was asked for";
    return end;
  }
  static bool shows(ScriptedMachine& m, const std::string& text) {
    for (const std::string& row : screen_text(m.video()))
      if (row.find(text) != std::string::npos) return true;
    return false;
  }

  // The documents the printer kept, oldest job first; waits for `count` of them.
  std::vector<std::string> kept(const std::string& printer_dir, size_t count) const {
    std::vector<std::string> files;
    for (int i = 0; i < 100; ++i) {
      files.clear();
      std::error_code ec;
      for (const auto& e : fs::directory_iterator(printer_dir + "/kept", ec))
        // Beside each document, what its command printed ("NAME.prn").
        if (e.is_regular_file() && e.path().extension() != ".prn") files.push_back(e.path().string());
      if (files.size() >= count) break;
      usleep(100'000);
    }
    // ippeveprinter names them by job id: "1-name.ext", "2-...".
    std::sort(files.begin(), files.end(), [](const std::string& a, const std::string& b) {
      return std::atoi(fs::path(a).filename().c_str()) < std::atoi(fs::path(b).filename().c_str());
    });
    return files;
  }

  // The lines of each page of a PDF, as pdftotext -layout reads them.
  static std::vector<std::string> pdf_pages(const std::string& path) {
    std::string text;
    run_command({"pdftotext", "-layout", path, "-"}, {}, &text);
    std::vector<std::string> pages;
    std::stringstream in(text);
    for (std::string one; std::getline(in, one, '\f');) pages.push_back(one);
    if (!pages.empty() && pages.back().find_first_not_of(" \n") == std::string::npos) pages.pop_back();
    return pages;
  }

  // Page `number` of the page file drawn as `look` says, rasterised by poppler at `dpi`.
  RasterPage reference_page(const std::string& file, int number, int dpi, const SheetSpec& look) {
    const std::string pdf = dir.file("reference.pdf");
    std::string error;
    EXPECT_TRUE(draw_to_file(painter, look, file, pdf, &error)) << error;
    const std::string out = dir.file("reference");
    std::string said;
    EXPECT_EQ(run_command({"pdftoppm", "-gray", "-r", std::to_string(dpi), "-f", std::to_string(number), "-l",
                           std::to_string(number), "-singlefile", pdf, out},
                          {}, &said),
              0)
        << said;
    return read_pgm(out + ".pgm");
  }

  // The sheet that ippeveprinter describes, as PDF: Letter, with the margins its
  // media-col-database gives Letter (a quarter of an inch each).
  static SheetSpec letter_spec() {
    SheetSpec look;
    look.kind = DocumentKind::pdf;
    look.paper = Media{"na_letter_8.5x11in", "Letter", 612, 792};
    DocumentOffer offer;
    offer.left_margin = offer.right_margin = offer.top_margin = offer.bottom_margin = 635;
    take_margins(offer, look);
    return look;
  }

  ScratchDir dir;
  ScopedEnv home{"HOME", dir.file("home")};
  ScopedEnv config{"XDG_CONFIG_HOME", dir.file("home/.config")};
  ScopedEnv no_server{"CUPS_SERVER", nullptr};
  ModulePainter painter{{PAGETWIN_SHEET_MODULE}};
  ScriptedMachine machine;
};

// The printer "prints" each document with a command that ends at once (otherwise it
// takes 5 to 15 seconds a job), and keeps what it got.
constexpr const char* printing = "-c /bin/true";

constexpr const char* ready_text = "Ready to print";
constexpr const char* turn_text = "Any key prints the backs, Esc stops.";

// The pages of a pass as the printer got them: fronts 1, 3; backs reversed 4, 2.
struct Kind {
  const char* what;
  const char* formats;
  const char* extension;  // of the documents it keeps
  unsigned dpi;           // of raster: the one it takes nearest 300
};
// ippeveprinter takes PWG raster at 300 and 600 dots an inch, Apple raster at 600.
const Kind kinds[] = {
    {"PwgRasterOnly", "image/pwg-raster", ".pwg", 300},
    {"AppleRasterOnly", "image/urf", ".urf", 600},
    {"Pdf", "application/pdf", ".pdf", 0},
};

void PrintTo(const Kind& kind, std::ostream* out) { *out << kind.what; }

class EachKindOfPrinter : public DriverlessTest, public ::testing::WithParamInterface<Kind> {};

TEST_P(EachKindOfPrinter, GetsTheSheetsItTakes) {
  const Kind& c = GetParam();
  const std::string printer_dir = dir.file("printer");
  testing_support::AnnouncedPrinter printer(printer_dir, c.formats, printing);
  if (!printer.ready()) GTEST_SKIP() << "no printer can be announced here: " << printer.why();
  {
    // A process without the bus does not see the printer.
    ScopedEnv no_bus{"DBUS_SYSTEM_BUS_ADDRESS", nullptr};
    std::string seen;
    run_command({"ippfind", "-T", "1", "_ipp._tcp"}, {}, &seen);
    const std::string port = printer.uri().substr(printer.uri().rfind(':'));
    EXPECT_EQ(seen.find(port.substr(0, port.find('/'))), std::string::npos) << seen;
  }
  ScopedEnv bus{"DBUS_SYSTEM_BUS_ADDRESS", printer.bus()};
  EXPECT_EQ(run(request(printer.uri()), {{ready_text, key::enter}, {turn_text, key::space}}), PrintEnd::done)
      << "the printer's log:\n"
      << read_file(printer_dir + "/printer.log");
  const std::vector<std::string> files = kept(printer_dir, 2);
  ASSERT_EQ(files.size(), 2u) << testing::PrintToString(files);
  for (const std::string& f : files) EXPECT_EQ(fs::path(f).extension(), c.extension) << f;
  const int expected_pages[2][2] = {{1, 3}, {4, 2}};
  if (std::string(c.extension) == ".pdf") {
    for (int pass = 0; pass < 2; ++pass) {
      const std::vector<std::string> pages = pdf_pages(files[static_cast<size_t>(pass)]);
      ASSERT_EQ(pages.size(), 2u) << files[static_cast<size_t>(pass)];
      for (int i = 0; i < 2; ++i) {
        const std::string n = std::to_string(expected_pages[pass][i]);
        const std::string& text = pages[static_cast<size_t>(i)];
        EXPECT_NE(text.find("page " + n + " line 1\n"), std::string::npos) << text;
        EXPECT_NE(text.find("page " + n + " line 66"), std::string::npos) << text;
      }
    }
    return;
  }
  for (int pass = 0; pass < 2; ++pass) {
    std::string why;
    const std::vector<RasterPage> pages = read_raster(read_file(files[static_cast<size_t>(pass)]), &why);
    ASSERT_EQ(pages.size(), 2u) << why;
    for (int i = 0; i < 2; ++i) {
      const RasterPage& got = pages[static_cast<size_t>(i)];
      EXPECT_EQ(got.resolution, c.dpi);
      EXPECT_EQ(got.width, 85 * c.dpi / 10);  // Letter
      EXPECT_EQ(got.height, 11 * c.dpi);
      const int number = expected_pages[pass][i];
      // Page n is page (n + 1) / 2 of its page file.
      const RasterPage want = reference_page(pass == 0 ? dir.file("R.1ST") : dir.file("R.2ND"), (number + 1) / 2,
                                             static_cast<int>(c.dpi), letter_spec());
      EXPECT_GT(inked(got), 0.005 * got.width * got.height) << "page " << number << " is blank";
      EXPECT_LT(unmatched(got, want), 0.01) << "page " << number << " differs from its PDF";
      EXPECT_LT(unmatched(want, got), 0.01) << "page " << number << " lacks what its PDF has";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Driverless, EachKindOfPrinter, ::testing::ValuesIn(kinds),
                         [](const ::testing::TestParamInfo<Kind>& kind) { return std::string(kind.param.what); });

// The printer's own list of papers gives the margins of the paper the sheets are
// drawn on, before the margins it lists for every paper.
TEST_F(DriverlessTest, TheMarginsAreThoseOfThePaperChosen) {
  const std::string printer_dir = dir.file("printer-margins");
  testing_support::AnnouncedPrinter printer(printer_dir, "application/pdf", printing);
  if (!printer.ready()) GTEST_SKIP() << "no printer can be announced here: " << printer.why();
  ScopedEnv bus{"DBUS_SYSTEM_BUS_ADDRESS", printer.bus()};
  CupsPrintService service;
  Destination found;
  CallError error;
  ASSERT_EQ(service.find_destination(printer.uri(), found, &error), Lookup::found) << call_words(error);
  DocumentOffer offer;
  ASSERT_TRUE(service.document_offer(printer.uri(), offer, &error)) << call_words(error);
  ASSERT_FALSE(offer.media.empty()) << "ippeveprinter lists its papers in media-col-database";
  // Its edges' smallest margins, each of another paper, make no paper's area.
  EXPECT_EQ(offer.top_margin, 102);
  EXPECT_EQ(offer.bottom_margin, 1168);
  struct Case {
    Media paper;
    std::array<int, 4> expected;  // left, right, top, bottom
  };
  const Case cases[] = {
      {Media{"na_letter_8.5x11in", "Letter", 612, 792}, {635, 635, 635, 635}},
      {Media{"iso_a4_210x297mm", "A4", 595.28, 841.89}, {340, 340, 635, 635}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.paper.shown);
    DocumentOffer chosen = offer;
    margins_for(chosen, c.paper);
    EXPECT_EQ((std::array<int, 4>{chosen.left_margin, chosen.right_margin, chosen.top_margin, chosen.bottom_margin}),
              c.expected);
  }
}

// A printer that prints both sides gets one job, the pages in order.
TEST_F(DriverlessTest, ADuplexPrinterGetsOneTwoSidedJob) {
  const std::string printer_dir = dir.file("printer-duplex");
  testing_support::AnnouncedPrinter printer(printer_dir, "application/pdf", std::string("-2 ") + printing);
  if (!printer.ready()) GTEST_SKIP() << "no printer can be announced here: " << printer.why();
  ScopedEnv bus{"DBUS_SYSTEM_BUS_ADDRESS", printer.bus()};
  PrintRequest r = request(printer.uri());
  r.paper_path.reset();
  r.duplex = true;
  EXPECT_EQ(run(r, {{ready_text, key::enter}}), PrintEnd::done);
  const std::vector<std::string> files = kept(printer_dir, 1);
  ASSERT_EQ(files.size(), 1u);
  const std::vector<std::string> pages = pdf_pages(files[0]);
  ASSERT_EQ(pages.size(), 4u);
  for (int i = 0; i < 4; ++i)
    EXPECT_NE(pages[static_cast<size_t>(i)].find("page " + std::to_string(i + 1) + " line 1\n"), std::string::npos)
        << pages[static_cast<size_t>(i)];
  // The job asked for both sides, as the printer keeps it.
  write_file(dir.file("sides.test"),
             "{\n OPERATION Get-Jobs\n GROUP operation-attributes-tag\n"
             " ATTR charset attributes-charset utf-8\n ATTR naturalLanguage attributes-natural-language en\n"
             " ATTR uri printer-uri $uri\n ATTR keyword which-jobs completed\n"
             " ATTR keyword requested-attributes sides\n}\n");
  std::string said;
  run_command({"ipptool", "-tv", printer.uri(), dir.file("sides.test")}, {}, &said);
  EXPECT_NE(said.find("sides (keyword) = two-sided-long-edge"), std::string::npos) << said;
}

}  // namespace
}  // namespace pagetwin
