/*
 * Checks two mappings with tables of cases: a PC text attribute byte plus a colour depth gives the
 * look to draw, and the number of colours a terminal reports gives that depth. The expected
 * colours are curses constants, whose numbering differs from the PC's: blue is 1 in an attribute
 * but 4 in curses. A mapping that passed the PC's number straight through would therefore fail
 * here.
 */
#include "platform/attribute_look.h"

#include <gtest/gtest.h>

#define NCURSES_NOMACROS
#include <curses.h>

namespace pagetwin {
namespace {

TEST(AttributeLookTest, AttributesShowAsThePcShowedThem) {
  constexpr ColourDepth none = ColourDepth::none, eight = ColourDepth::eight, sixteen = ColourDepth::sixteen;
  struct Case {
    uint8_t attr;
    ColourDepth depth;
    // Initialised in the order foreground, background, bold, reverse; without colour both colours
    // are expected to be -1.
    Look look;
  };
  // At eight colours 0x9C splits into background 9 and foreground 12: 9 without the blink bit is
  // 1, blue, and 12 is red, 4, plus the bright bit, which becomes bold.
  const Case cases[] = {
      // Without colour: bright is bold, a light grey background is reverse video,
      // every other background is the terminal's own.
      {0x07, none, {-1, -1, false, false}},
      {0x0F, none, {-1, -1, true, false}},
      {0x70, none, {-1, -1, false, true}},
      {0x7F, none, {-1, -1, true, true}},
      {0x17, none, {-1, -1, false, false}},
      {0x1F, none, {-1, -1, true, false}},
      {0xF0, none, {-1, -1, false, true}},  // blinking: the blink bit is not a background colour
      // Eight colours, in the PC's order; bright foregrounds are bold.
      {0x07, eight, {COLOR_WHITE, COLOR_BLACK, false, false}},
      {0x01, eight, {COLOR_BLUE, COLOR_BLACK, false, false}},
      {0x02, eight, {COLOR_GREEN, COLOR_BLACK, false, false}},
      {0x03, eight, {COLOR_CYAN, COLOR_BLACK, false, false}},
      {0x04, eight, {COLOR_RED, COLOR_BLACK, false, false}},
      {0x05, eight, {COLOR_MAGENTA, COLOR_BLACK, false, false}},
      {0x06, eight, {COLOR_YELLOW, COLOR_BLACK, false, false}},
      {0x71, eight, {COLOR_BLUE, COLOR_WHITE, false, false}},
      {0x1E, eight, {COLOR_YELLOW, COLOR_BLUE, true, false}},
      {0x4F, eight, {COLOR_WHITE, COLOR_RED, true, false}},
      {0x9C, eight, {COLOR_RED, COLOR_BLUE, true, false}},
      // Sixteen colours: bright foregrounds are the bright colours, not bold.
      {0x1E, sixteen, {COLOR_YELLOW + 8, COLOR_BLUE, false, false}},
      {0x0F, sixteen, {COLOR_WHITE + 8, COLOR_BLACK, false, false}},
      {0x08, sixteen, {COLOR_BLACK + 8, COLOR_BLACK, false, false}},
      {0x70, sixteen, {COLOR_BLACK, COLOR_WHITE, false, false}},
      {0x6B, sixteen, {COLOR_CYAN + 8, COLOR_YELLOW, false, false}},
  };
  for (const Case& c : cases) {
    const Look look = look_of(c.attr, c.depth);
    // The attribute is widened to int because a uint8_t would be streamed as a character.
    EXPECT_EQ(look, c.look) << "attribute " << int{c.attr} << " at depth " << static_cast<int>(c.depth) << ": fg "
                            << look.fg << " bg " << look.bg << " bold " << look.bold << " reverse " << look.reverse;
  }
}

TEST(AttributeLookTest, DepthFollowsTheColoursTheTerminalReports) {
  const struct {
    // The values sit on both sides of each threshold: 7 and 8, then 15 and 16. Counts in between
    // take the lower depth, and 256 gains nothing over 16.
    int colours;
    ColourDepth depth;
  } cases[] = {{0, ColourDepth::none},     {2, ColourDepth::none},   {7, ColourDepth::none},
               {8, ColourDepth::eight},    {15, ColourDepth::eight}, {16, ColourDepth::sixteen},
               {256, ColourDepth::sixteen}};
  for (const auto& c : cases) EXPECT_EQ(colour_depth(c.colours), c.depth) << c.colours << " colours";
}

}  // namespace
}  // namespace pagetwin
