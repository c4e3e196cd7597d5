// The commands the print windows give for later: each word as a shell reads it
// back, and the reprint command's options as the request had them.
#include "print/reprint_command.h"

#include <string>

#include <gtest/gtest.h>

namespace pagetwin {
namespace {

// Inside single quotes a shell expands nothing, but a single quote cannot appear there: it's
// becomes 'it'\''s', which closes the quotes, adds an escaped one and opens them again. An empty
// word needs '' or the argument would vanish.
TEST(ReprintCommand, AWordIsQuotedWhereAShellWouldSplitOrExpandIt) {
  struct Case {
    const char* word;
    const char* quoted;
  };
  const Case cases[] = {
      {"office", "office"},
      {"dir/R-2.txt", "dir/R-2.txt"},
      {"a=b,c:d@e%f+g", "a=b,c:d@e%f+g"},
      {"my report.txt", "'my report.txt'"},
      {"it's", "'it'\\''s'"},
      {"$HOME", "'$HOME'"},
      {"*", "'*'"},
      {"", "''"},
  };
  for (const Case& c : cases) EXPECT_EQ(shell_word(c.word), c.quoted) << c.word;
}

TEST(ReprintCommand, TheCommandCarriesTheRequestsOptionsAndThePass) {
  struct Case {
    const char* name;
    // A lambda without captures converts to this plain function pointer. Each case changes a fresh
    // PrintRequest, so nothing carries over from one to the next.
    void (*set)(PrintRequest&);
    Pass pass;
    const char* command;
  };
  // The whole text is compared, so the order of the options counts too. A backs pass always shows
  // --side=backs here, while a fronts pass shows its side only when the request itself asked for
  // fronts.
  const Case cases[] = {
      {"plain", [](PrintRequest&) {}, Pass::fronts, "pagetwin --reprint=office report.txt"},
      {"the backs", [](PrintRequest&) {}, Pass::backs, "pagetwin --reprint=office --side=backs report.txt"},
      {"fronts asked alone", [](PrintRequest& r) { r.sides = Sides::fronts; }, Pass::fronts,
       "pagetwin --reprint=office --side=fronts report.txt"},
      {"every option",
       [](PrintRequest& r) {
         r.output_dir = "out dir";
         r.paper_path = PaperPath{Tray::up, Output::down, Turn::turned};
         r.copies = 3;
         r.sheets = SheetRange{2, 5};
       },
       Pass::backs,
       "pagetwin --reprint=office --output-dir='out dir' --paper-path=tray-up,output-down,turned --copies=3 "
       "--sheets=2-5 --side=backs report.txt"},
      {"what was sent",
       [](PrintRequest& r) {
         r.send = SendChoice::raster;
         r.paper = "a4";
         r.font = "Liberation Mono";
       },
       Pass::fronts, "pagetwin --reprint=office --send=raster --paper=a4 --font='Liberation Mono' report.txt"},
      {"one copy is not said", [](PrintRequest& r) { r.copies = 1; }, Pass::fronts,
       "pagetwin --reprint=office report.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PrintRequest r;
    // The title is what ends each expected command as its file argument.
    r.title = "report.txt";
    c.set(r);
    EXPECT_EQ(reprint_command(r, "office", c.pass), c.command);
  }
}

TEST(ReprintCommand, AStoppedQueueGetsTheCommandsThatStartIt) {
  struct Case {
    bool rejecting, disabled;
    const char* hint;
  };
  // The space in the queue name shows that it is quoted in each command. When both flags are set,
  // cupsenable is named before cupsaccept.
  const Case cases[] = {
      {true, true, "cupsenable 'my queue'; cupsaccept 'my queue' start it again."},
      {true, false, "cupsaccept 'my queue' lets it take jobs again."},
      {false, true, "cupsenable 'my queue' starts it again."},
  };
  for (const Case& c : cases) {
    PrinterState state;
    state.stopped = true;
    state.rejecting = c.rejecting;
    state.disabled = c.disabled;
    EXPECT_EQ(restart_hint("my queue", state), c.hint);
  }
}

}  // namespace
}  // namespace pagetwin
