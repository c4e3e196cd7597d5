#include "platform/cp437.h"

#include <string_view>

namespace pagetwin {

namespace {

// The 256 characters, 16 bytes a row from 0x00. Every one lies in the Basic
// Multilingual Plane, so one UTF-16 unit stands for each.
// clang-format off
constexpr char16_t unicode_rows[] =
    u" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼"   // 0x00 (0 shows as a blank)
    u"►◄↕‼¶§▬↨↑↓→←∟↔▲▼"   // 0x10
    u" !\"#$%&'()*+,-./"  // 0x20
    u"0123456789:;<=>?"   // 0x30
    u"@ABCDEFGHIJKLMNO"   // 0x40
    u"PQRSTUVWXYZ[\\]^_"  // 0x50
    u"`abcdefghijklmno"   // 0x60
    u"pqrstuvwxyz{|}~⌂"   // 0x70
    u"ÇüéâäàåçêëèïîìÄÅ"   // 0x80
    u"ÉæÆôöòûùÿÖÜ¢£¥₧ƒ"   // 0x90
    u"áíóúñÑªº¿⌐¬½¼¡«»"   // 0xA0
    u"░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"   // 0xB0
    u"└┴┬├─┼╞╟╚╔╩╦╠═╬╧"   // 0xC0
    u"╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"   // 0xD0
    u"αßΓπΣσµτΦΘΩδ∞φε∩"   // 0xE0
    u"≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0";  // 0xF0 (0xFF is the no-break space)
// clang-format on
constexpr std::u16string_view unicode_table(unicode_rows, sizeof unicode_rows / sizeof unicode_rows[0] - 1);
static_assert(unicode_table.size() == 256, "one character per byte");

// The window kit's border characters must come out as double lines.
static_assert(unicode_table[201] == u'╔' && unicode_table[187] == u'╗' && unicode_table[200] == u'╚' &&
              unicode_table[188] == u'╝' && unicode_table[205] == u'═' && unicode_table[186] == u'║');

// Every character but the blank stands for one byte only, so the reverse lookup is exact.
constexpr bool unicode_table_is_unique() {
  for (size_t a = 1; a < unicode_table.size(); ++a)
    for (size_t b = a + 1; b < unicode_table.size(); ++b)
      if (unicode_table[a] == unicode_table[b]) return false;
  return true;
}
static_assert(unicode_table_is_unique());

// VT100 line-drawing letters for 0xB0..0xDF, a blank where the set has no glyph:
// l ┌  k ┐  m └  j ┘  q ─  x │  t ├  u ┤  v ┴  w ┬  n ┼  h board  a checkerboard  0 block.
constexpr std::string_view line_drawing_rows =
    "haaxuuukkuxkjjjk"   // 0xB0 ░▒▓│┤╡╢╖╕╣║╗╝╜╛┐
    "mvwtqnttmlvwtqnv"   // 0xC0 └┴┬├─┼╞╟╚╔╩╦╠═╬╧
    "vwwmmllnnjl0    ";  // 0xD0 ╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀
constexpr int line_drawing_first = 0xB0;
static_assert(line_drawing_rows.size() == 0xE0 - line_drawing_first);

// clang-format off
// ASCII look-alikes for the bytes outside 0x20..0x7E.
constexpr std::string_view low_lookalikes =
    " oo*****#o#oo##*"   // 0x00 ☺☻♥♦♣♠•◘○◙♂♀♪♫☼
    "><|!PS-|^v><L-^v";  // 0x10 ►◄↕‼¶§▬↨↑↓→←∟↔▲▼
constexpr char delete_lookalike = '^';  // 0x7F ⌂
// clang-format on
constexpr std::string_view high_lookalikes =
    "CueaaaaceeeiiiAA"   // 0x80 ÇüéâäàåçêëèïîìÄÅ
    "EaAooouuyOUcLYPf"   // 0x90 ÉæÆôöòûùÿÖÜ¢£¥₧ƒ
    "aiounNao?--%%!<>"   // 0xA0 áíóúñÑªº¿⌐¬½¼¡«»
    "###|++++++|+++++"   // 0xB0 ░▒▓│┤╡╢╖╕╣║╗╝╜╛┐
    "++++-++++++++=++"   // 0xC0 └┴┬├─┼╞╟╚╔╩╦╠═╬╧
    "+++++++++++#####"   // 0xD0 ╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀
    "aBGpSsutFOOd8fen"   // 0xE0 αßΓπΣσµτΦΘΩδ∞φε∩
    "=+><()/~o..vn2# ";  // 0xF0 ≡±≥≤⌠⌡÷≈°∙·√ⁿ²■ and the no-break space
static_assert(low_lookalikes.size() == 0x20 && high_lookalikes.size() == 0x80);

}  // namespace

char32_t cp437_to_unicode(uint8_t byte) { return unicode_table[byte]; }

int cp437_from_unicode(char32_t ch) {
  // From 1: the blank is byte 0x20, not byte 0.
  for (size_t b = 1; b < unicode_table.size(); ++b)
    if (unicode_table[b] == ch) return static_cast<int>(b);
  return -1;
}

Cp437Fallback cp437_fallback(uint8_t byte) {
  char line = 0;
  if (byte >= line_drawing_first && byte < line_drawing_first + line_drawing_rows.size()) {
    line = line_drawing_rows[byte - line_drawing_first];
    if (line == ' ') line = 0;
  }
  char ascii;
  if (byte < 0x20)
    ascii = low_lookalikes[byte];
  else if (byte < 0x7F)
    ascii = static_cast<char>(byte);
  else if (byte == 0x7F)
    ascii = delete_lookalike;
  else
    ascii = high_lookalikes[byte - 0x80];
  return {line, ascii};
}

}  // namespace pagetwin
