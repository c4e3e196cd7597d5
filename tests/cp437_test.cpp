#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <string>

namespace pagetwin {
namespace {

TEST(Cp437Test, PrintableAsciiIsItself) {
  // The range stops at 0x7E because byte 0x7F shows as U+2302, not as itself.
  for (int b = 0x20; b <= 0x7E; ++b) {
    EXPECT_EQ(cp437_to_unicode(static_cast<uint8_t>(b)), static_cast<char32_t>(b)) << "byte " << b;
    EXPECT_EQ(cp437_from_unicode(static_cast<char32_t>(b)), b) << "byte " << b;
    EXPECT_EQ(cp437_fallback(static_cast<uint8_t>(b)), (Cp437Fallback{0, static_cast<char>(b)})) << "byte " << b;
  }
}

TEST(Cp437Test, RepresentativeBytesShowTheirPcCharacters) {
  struct Case {
    uint8_t byte;
    char32_t unicode;
  };
  // clang-format off
  const Case cases[] = {
      {0x00, U' '},      {0x01, U'\u263A'}, {0x0F, U'\u263C'}, {0x18, U'\u2191'}, {0x1F, U'\u25BC'},
      {0x7F, U'\u2302'}, {0x80, U'\u00C7'}, {0x81, U'\u00FC'}, {0x9B, U'\u00A2'}, {0x9E, U'\u20A7'},
      {0x9F, U'\u0192'}, {0xA8, U'\u00BF'}, {0xA9, U'\u2310'}, {0xAF, U'\u00BB'},
      // Shades, then single and double lines, then blocks.
      {0xB0, U'\u2591'}, {0xB1, U'\u2592'}, {0xB2, U'\u2593'}, {0xB3, U'\u2502'}, {0xB4, U'\u2524'},
      {0xB5, U'\u2561'}, {0xB6, U'\u2562'}, {0xBF, U'\u2510'}, {0xC0, U'\u2514'}, {0xC4, U'\u2500'},
      {0xC5, U'\u253C'}, {0xCE, U'\u256C'}, {0xD1, U'\u2564'}, {0xD8, U'\u256A'}, {0xD9, U'\u2518'},
      {0xDA, U'\u250C'}, {0xDB, U'\u2588'}, {0xDC, U'\u2584'}, {0xDD, U'\u258C'}, {0xDE, U'\u2590'},
      {0xDF, U'\u2580'},
      // The window kit's double-line border.
      {201, U'\u2554'}, {187, U'\u2557'}, {200, U'\u255A'}, {188, U'\u255D'}, {205, U'\u2550'},
      {186, U'\u2551'},
      // Greek and mathematics.
      {0xE0, U'\u03B1'}, {0xE1, U'\u00DF'}, {0xE3, U'\u03C0'}, {0xE6, U'\u00B5'}, {0xEA, U'\u03A9'},
      {0xEE, U'\u03B5'}, {0xF0, U'\u2261'}, {0xF1, U'\u00B1'}, {0xF8, U'\u00B0'}, {0xF9, U'\u2219'},
      {0xFA, U'\u00B7'}, {0xFB, U'\u221A'}, {0xFC, U'\u207F'}, {0xFD, U'\u00B2'}, {0xFE, U'\u25A0'},
      {0xFF, U'\u00A0'},
  };
  // clang-format on
  for (const Case& c : cases) {
    // The cast to int makes a failure print the byte's number; a uint8_t would be streamed as a
    // character.
    EXPECT_EQ(cp437_to_unicode(c.byte), c.unicode) << "byte " << int(c.byte);
    // Back again, except for byte 0, whose blank is byte 0x20.
    EXPECT_EQ(cp437_from_unicode(c.unicode), c.byte == 0 ? 0x20 : c.byte) << "byte " << int(c.byte);
  }
}

// All 256 bytes against the code page written out as it shows on the PC screen, a
// table kept apart from the one the program uses.
TEST(Cp437Test, EveryByteMatchesThePcCharacterSet) {
  // Indexed by the byte itself, so the leading blank stands for byte 0 and must stay.
  const std::u32string control = U" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼";
  const std::u32string upper =
      U"ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε"
      U"∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■ ";
  // A table that lost or gained a character would shift the entries after it, and a short one
  // would be read past its end below. The assertions therefore stop the test before the loop.
  ASSERT_EQ(control.size(), 32u);
  ASSERT_EQ(upper.size(), 128u);
  for (size_t b = 0; b < 256; ++b) {
    // The two tables leave out 0x20 to 0x7F: ASCII stands for itself and 127 is given by hand.
    // From 128 on the index starts again at 0, so byte 0xE1 (225) takes upper[97], the sharp s.
    char32_t expected = b < 32     ? control[b]
                        : b < 127  ? static_cast<char32_t>(b)
                        : b == 127 ? U'\u2302'
                                   : upper[b - 128];
    EXPECT_EQ(cp437_to_unicode(static_cast<uint8_t>(b)), expected) << "byte " << b;
  }
}

TEST(Cp437Test, EveryByteRoundTripsAndCharactersOutsideAreUnknown) {
  // Starts at 1 because byte 0 and byte 0x20 both show a blank, and the way back gives 0x20.
  for (int b = 1; b < 256; ++b) EXPECT_EQ(cp437_from_unicode(cp437_to_unicode(static_cast<uint8_t>(b))), b);
  // Near misses must not be matched: Greek mu U+03BC is not the micro sign U+00B5 of byte 0xE6,
  // and heavy U+2503 is not the U+2502 of byte 0xB3. U+0001 and U+007F are refused too, since
  // those bytes show pictures rather than control codes.
  for (char32_t ch : {U'\u00E3', U'\u20AC', U'\u03BC', U'\u2503', U'\u0001', U'\u007F', U'\U0001F600'})
    EXPECT_EQ(cp437_from_unicode(ch), -1) << "U+" << std::hex << uint32_t(ch);
}

TEST(Cp437Test, WithoutUnicodeLinesUseTheLineDrawingSetAndTheRestAsciiLookAlikes) {
  struct Case {
    uint8_t byte;
    // The line-drawing letter comes first, then the ASCII look-alike. Bytes 205 and 0xC4 share the
    // letter q but keep = and - apart in ASCII, while both vertical lines come out as x and |.
    Cp437Fallback fallback;
  };
  // clang-format off
  const Case cases[] = {
      // Double lines become the single lines of the set.
      {201, {'l', '+'}}, {187, {'k', '+'}}, {200, {'m', '+'}}, {188, {'j', '+'}}, {205, {'q', '='}},
      {186, {'x', '|'}}, {0xDA, {'l', '+'}}, {0xBF, {'k', '+'}}, {0xC0, {'m', '+'}}, {0xD9, {'j', '+'}},
      {0xC4, {'q', '-'}}, {0xB3, {'x', '|'}}, {0xC3, {'t', '+'}}, {0xCC, {'t', '+'}}, {0xB4, {'u', '+'}},
      {0xB9, {'u', '+'}}, {0xC1, {'v', '+'}}, {0xCA, {'v', '+'}}, {0xC2, {'w', '+'}}, {0xCB, {'w', '+'}},
      {0xC5, {'n', '+'}}, {0xCE, {'n', '+'}}, {0xD8, {'n', '+'}},
      {0xB0, {'h', '#'}}, {0xB1, {'a', '#'}}, {0xDB, {'0', '#'}},
      // Half blocks and everything else: ASCII only.
      {0xDC, {0, '#'}}, {0xDF, {0, '#'}}, {0x00, {0, ' '}}, {0x01, {0, 'o'}}, {0x10, {0, '>'}},
      {0x18, {0, '^'}}, {0x7F, {0, '^'}}, {0x80, {0, 'C'}}, {0x82, {0, 'e'}}, {0x9A, {0, 'U'}},
      {0xA4, {0, 'n'}}, {0xA8, {0, '?'}}, {0xE0, {0, 'a'}}, {0xE1, {0, 'B'}}, {0xF1, {0, '+'}},
      {0xF8, {0, 'o'}}, {0xFE, {0, '#'}}, {0xFF, {0, ' '}},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(cp437_fallback(c.byte), c.fallback) << "byte " << int(c.byte);
}

TEST(Cp437Test, EveryFallbackIsPrintableAscii) {
  for (int b = 0; b < 256; ++b) {
    const Cp437Fallback f = cp437_fallback(static_cast<uint8_t>(b));
    // The bounds also reject a zero byte and, where char is signed, a negative value left by a
    // byte above 0x7F.
    EXPECT_TRUE(f.ascii >= 0x20 && f.ascii < 0x7F) << "byte " << b;
    // Only the shades, lines and the full block have a line-drawing stand-in.
    EXPECT_EQ(f.line_drawing != 0, b >= 0xB0 && b <= 0xDB) << "byte " << b;
  }
}

}  // namespace
}  // namespace pagetwin
