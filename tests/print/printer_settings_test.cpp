// The settings file: where it is, reading and writing it, and what a damaged or
// unreadable one gives.
#include "print/printer_settings.h"

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "test_support.h"

namespace pagetwin {
namespace {

using testing_support::read_file;
using testing_support::ScratchDir;
using testing_support::write_file;

constexpr PaperPath face_up{Tray::down, Output::up, Turn::upright};
constexpr PaperPath turned{Tray::up, Output::down, Turn::turned};
constexpr std::string_view header =
    "# Pagetwin: the paper path of each printer, one line each:\n"
    "#   PRINTER TRAY,OUTPUT,TURN\n"
    "# TRAY: tray-down or tray-up, the side of the tray's top sheet that is printed;\n"
    "# OUTPUT: output-down or output-up, how sheets land; TURN: upright or turned.\n";

TEST(PrinterSettings, ThePathFollowsXdgConfigHomeOrHome) {
  struct Case {
    const char* xdg;
    const char* home;
    const char* path;
  };
  const Case cases[] = {
      {"/x/conf", "/home/u", "/x/conf/pagetwin/printers"},
      {nullptr, "/home/u", "/home/u/.config/pagetwin/printers"},
      {"", "/home/u", "/home/u/.config/pagetwin/printers"},
      {"relative/conf", "/home/u", "/home/u/.config/pagetwin/printers"},
      {nullptr, nullptr, ""},
      {nullptr, "", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(settings_file_path(c.xdg, c.home), c.path)
        << (c.xdg ? c.xdg : "(unset)") << " " << (c.home ? c.home : "(unset)");
}

TEST(PrinterSettings, WrittenInANewDirectoryAndReadBack) {
  ScratchDir dir;
  const std::string path = dir.file("conf/pagetwin/printers");
  PrinterSettings settings = read_printer_settings(path);  // missing: empty, not damaged
  EXPECT_FALSE(settings.damaged());
  settings.set("office", face_up);
  settings.set("lab", turned);
  settings.set("office", turned);
  std::string error;
  ASSERT_TRUE(write_printer_settings(path, settings, &error)) << error;
  EXPECT_EQ(read_file(path), std::string(header) +
                                 "office tray-up,output-down,turned\n"
                                 "lab tray-up,output-down,turned\n");
  const PrinterSettings again = read_printer_settings(path);
  EXPECT_FALSE(again.damaged());
  EXPECT_EQ(again.find("office"), turned);
  EXPECT_EQ(again.find("nowhere"), std::nullopt);
  // Nothing but the file is left in its directory: the temporary file was renamed.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.file("conf/pagetwin")), {}), 1);
}

// A printer that prints both sides itself is kept as "NAME duplex", also for a URI.
TEST(PrinterSettings, ADuplexPrinterIsKept) {
  ScratchDir dir;
  const std::string path = dir.file("printers");
  write_file(path, "office duplex\nlab same,reverse,blank\n");
  PrinterSettings settings = read_printer_settings(path);
  ASSERT_FALSE(settings.damaged()) << settings.problem;
  EXPECT_TRUE(settings.duplex("office"));
  EXPECT_EQ(settings.find("office"), std::nullopt);
  EXPECT_FALSE(settings.duplex("lab"));
  settings.set("office", face_up);  // its duplex unit jams: turned by hand from now on
  settings.set_duplex("ipp://10.0.0.7/ipp/print");
  ASSERT_TRUE(write_printer_settings(path, settings, nullptr));
  const PrinterSettings again = read_printer_settings(path);
  EXPECT_FALSE(again.duplex("office"));
  EXPECT_EQ(again.find("office"), face_up);
  EXPECT_TRUE(again.duplex("ipp://10.0.0.7/ipp/print"));
  EXPECT_NE(read_file(path).find("\nipp://10.0.0.7/ipp/print duplex\n"), std::string::npos);
}

TEST(PrinterSettings, HandWrittenLinesCommentsAndOtherPrintersAreKept) {
  ScratchDir dir;
  const std::string path = dir.file("printers");
  // The older lines are read as the printers they stood for; a line set anew is
  // written in the new form.
  write_file(path,
             "# mine\r\n\n  office\tsame,reverse,blank  \nlab same,same,noblank,upright\nhall tray-up,output-up\n");
  PrinterSettings settings = read_printer_settings(path);
  ASSERT_FALSE(settings.damaged()) << settings.problem;
  EXPECT_EQ(settings.find("office"), face_up);
  EXPECT_EQ(settings.find("lab"), (PaperPath{Tray::down, Output::down, Turn::upright}));
  EXPECT_EQ(settings.find("hall"), (PaperPath{Tray::up, Output::up, Turn::upright}));
  settings.set("lab", turned);
  ASSERT_TRUE(write_printer_settings(path, settings, nullptr));
  EXPECT_EQ(read_file(path), std::string(header) +
                                 "# mine\n\n  office\tsame,reverse,blank  \nlab tray-up,output-down,turned\n"
                                 "hall tray-up,output-up\n");
}

TEST(PrinterSettings, ADamagedLineIsReportedAndKeptAsACommentWhenSaved) {
  ScratchDir dir;
  const std::string path = dir.file("printers");
  struct Case {
    std::string bytes;
    int line;
    int office_line;  // the damaged line that names office, or 0
  };
  const Case cases[] = {
      {"office same,revers,blank\n", 1, 1},
      {"# ok\noffice\n", 2, 2},
      {"office same,reverse,blank extra\n", 1, 1},
      {"office tray-down,output-sideways\n", 1, 1},
      {std::string("office same,reverse,blank\nlab\0same,same,noblank\n", 45), 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    write_file(path, c.bytes);
    PrinterSettings settings = read_printer_settings(path);
    EXPECT_TRUE(settings.damaged());
    EXPECT_EQ(settings.first_damaged, c.line);
    EXPECT_EQ(settings.problem, "line " + std::to_string(c.line) + " is not PRINTER TRAY,OUTPUT[,TURN]");
    EXPECT_EQ(settings.damaged_line_of("office"), c.office_line);
    settings.set("office", turned);
    ASSERT_TRUE(write_printer_settings(path, settings, nullptr));
    const PrinterSettings mended = read_printer_settings(path);
    EXPECT_EQ(mended.find("office"), turned);
    // Office's own damaged line becomes a comment; another printer's stays as it was.
    EXPECT_EQ(read_file(path).find("# damaged, kept as it was: ") != std::string::npos, c.office_line != 0);
    EXPECT_EQ(mended.damaged(), c.office_line == 0) << mended.problem;
  }
}

TEST(PrinterSettings, ADamagedLineMattersOnlyToThePrinterItNames) {
  ScratchDir dir;
  const std::string path = dir.file("printers");
  write_file(path, "lab same,sideways\noffice tray-up,output-up\n");
  const PrinterSettings settings = read_printer_settings(path);
  EXPECT_EQ(settings.find("office"), (PaperPath{Tray::up, Output::up, Turn::upright}));
  EXPECT_EQ(settings.damaged_line_of("office"), 0);
  EXPECT_EQ(settings.damaged_line_of("lab"), 1);
  EXPECT_EQ(settings.find("lab"), std::nullopt);
}

TEST(PrinterSettings, AnUnreadableFileOrAnUnwritableDirectoryGivesItsReason) {
  ScratchDir dir;
  std::filesystem::create_directories(dir.file("printers"));
  const PrinterSettings settings = read_printer_settings(dir.file("printers"));
  EXPECT_FALSE(settings.readable);
  EXPECT_EQ(settings.problem, "it is not a plain file");

  // A FIFO in the file's place is refused at once: nothing at its other end would
  // otherwise hold the program in open() for good.
  ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
  const PrinterSettings fifo = read_printer_settings(dir.file("fifo"));
  EXPECT_FALSE(fifo.readable);
  EXPECT_EQ(fifo.problem, "it is not a plain file");

  write_file(dir.file("huge"), std::string(100000, '#'));
  EXPECT_EQ(read_printer_settings(dir.file("huge")).problem, "it is far too long for a settings file");

  // A file that cannot take the place of what stands there: the temporary file goes.
  PrinterSettings settings_for_dir;
  settings_for_dir.set("office", turned);
  std::string error;
  write_file(dir.file("printers/keep"), "x");
  EXPECT_FALSE(write_printer_settings(dir.file("printers"), settings_for_dir, &error));
  EXPECT_EQ(error, "Is a directory");
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    EXPECT_EQ(entry.path().filename().string().find("printers."), std::string::npos) << entry.path();
  // A place whose directory cannot be made.
  write_file(dir.file("plain"), "");
  EXPECT_FALSE(write_printer_settings(dir.file("plain/pagetwin/printers"), settings_for_dir, &error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace pagetwin
