// The attribute pairs of the program's windows, in one place. An attribute is the
// PC's byte: background colour in bits 4 to 6, text colour in bits 0 to 3.
#pragma once

#include <cstdint>

namespace pagetwin {

// Colour-scheme values of the run: the background colour and the pair that the next
// window opens with.
struct ColourScheme {
  uint16_t background_colour = 1;  // blue; 0 on a monochrome display
  uint16_t window_attr = 0;
  uint16_t border_attr = 0;
};

namespace palette {
inline constexpr uint16_t plain = 0x07;        // light grey on black: the screen Ctrl-C leaves
inline constexpr uint16_t bright_bit = 0x08;   // set for one write to make its text bright
inline constexpr uint16_t help_menu = 0x70;    // black on light grey
inline constexpr uint16_t help_topic = 0x17;   // light grey on blue, border and text alike
inline constexpr uint16_t red_on_grey = 0x74;  // message borders, the closing box's text

// The status line and the main window: white text, light cyan border, on the background.
inline constexpr uint16_t main_text(uint16_t background) { return static_cast<uint16_t>(background * 16 + 0x0F); }
inline constexpr uint16_t main_border(uint16_t background) { return static_cast<uint16_t>(background * 16 + 0x0B); }
// A message window's text: the background colour on light grey.
inline constexpr uint16_t message_text(uint16_t background) { return static_cast<uint16_t>(background | 0x70); }
// The help menu's bar: light grey on the background colour.
inline constexpr uint16_t menu_bar(uint16_t background) { return static_cast<uint16_t>(background * 16 + 7); }
}  // namespace palette

// The pair of the message windows: red border, text on light grey.
inline void use_message_pair(ColourScheme& colours) {
  colours.border_attr = palette::red_on_grey;
  colours.window_attr = palette::message_text(colours.background_colour);
}

}  // namespace pagetwin
