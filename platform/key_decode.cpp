#include "platform/key_decode.h"

#define NCURSES_NOMACROS
#include <curses.h>

#include "platform/cp437.h"
#include "platform/machine.h"

namespace pagetwin {

namespace {

// One row of the decoding table: what curses delivers (a character below 0x80 or a
// KEY_ code, which starts above 0xFF) and the PC key word it stands for.
struct KeyRow {
  uint32_t input;
  uint16_t word;
};

constexpr uint16_t scan_only(uint8_t scan) { return static_cast<uint16_t>(scan << 8); }

constexpr KeyRow key_rows[] = {
    // Keys the program itself reacts to, and their other spellings.
    {27, key::esc}, {'\r', key::enter}, {'\n', key::enter}, {KEY_ENTER, key::enter},
    {'\t', key::tab}, {KEY_BTAB, scan_only(0x0F)}, {' ', key::space},
    {KEY_BACKSPACE, key::backspace}, {127, key::backspace}, {8, key::backspace},

    // Function keys F1..F10 run on from scan code 0x3B; F11 and F12 are the enhanced keyboard's.
    {KEY_F(1), scan_only(0x3B)}, {KEY_F(2), scan_only(0x3C)}, {KEY_F(3), scan_only(0x3D)},
    {KEY_F(4), scan_only(0x3E)}, {KEY_F(5), scan_only(0x3F)}, {KEY_F(6), scan_only(0x40)},
    {KEY_F(7), scan_only(0x41)}, {KEY_F(8), scan_only(0x42)}, {KEY_F(9), scan_only(0x43)},
    {KEY_F(10), scan_only(0x44)}, {KEY_F(11), scan_only(0x85)}, {KEY_F(12), scan_only(0x86)},

    // The cursor block.
    {KEY_UP, key::up}, {KEY_DOWN, key::down}, {KEY_LEFT, key::left}, {KEY_RIGHT, key::right},
    {KEY_HOME, key::home}, {KEY_END, key::end}, {KEY_PPAGE, key::pgup}, {KEY_NPAGE, key::pgdn},
    {KEY_IC, key::ins}, {KEY_DC, key::del},

    // The keypad's corners and centre, and the names some terminals give Home and End.
    {KEY_A1, key::home}, {KEY_A3, key::pgup}, {KEY_B2, scan_only(0x4C)}, {KEY_C1, key::end},
    {KEY_C3, key::pgdn}, {KEY_BEG, scan_only(0x4C)}, {KEY_FIND, key::home}, {KEY_SELECT, key::end},

    // Control characters: the scan code of the key held with Ctrl, the control code.
    // 8, 9, 10, 13 and 27 are Backspace, Tab, Enter and Esc above.
    {1, 0x1E01}, {2, 0x3002}, {3, key::ctrl_c}, {4, 0x2004}, {5, 0x1205}, {6, 0x2106},
    {7, 0x2207}, {11, 0x250B}, {12, 0x260C}, {14, 0x310E}, {15, 0x180F}, {16, 0x1910},
    {17, 0x1011}, {18, 0x1312}, {19, 0x1F13}, {20, 0x1414}, {21, 0x1615}, {22, 0x2F16},
    {23, 0x1117}, {24, 0x2D18}, {25, 0x1519}, {26, 0x2C1A}, {0, 0x0300}, {28, 0x2B1C},
    {29, 0x1B1D}, {30, 0x071E}, {31, 0x0C1F},

    // Printable characters along the rows of the PC keyboard, unshifted then shifted:
    // each row's scan codes run on from its first key.
    {'1', 0x0231}, {'2', 0x0332}, {'3', 0x0433}, {'4', 0x0534}, {'5', 0x0635}, {'6', 0x0736},
    {'7', 0x0837}, {'8', 0x0938}, {'9', 0x0A39}, {'0', 0x0B30}, {'-', 0x0C2D}, {'=', 0x0D3D},
    {'!', 0x0221}, {'@', 0x0340}, {'#', 0x0423}, {'$', 0x0524}, {'%', 0x0625}, {'^', 0x075E},
    {'&', 0x0826}, {'*', 0x092A}, {'(', 0x0A28}, {')', 0x0B29}, {'_', 0x0C5F}, {'+', 0x0D2B},
    {'q', 0x1071}, {'w', 0x1177}, {'e', 0x1265}, {'r', 0x1372}, {'t', 0x1474}, {'y', 0x1579},
    {'u', 0x1675}, {'i', 0x1769}, {'o', 0x186F}, {'p', 0x1970}, {'[', 0x1A5B}, {']', 0x1B5D},
    {'Q', 0x1051}, {'W', 0x1157}, {'E', 0x1245}, {'R', 0x1352}, {'T', 0x1454}, {'Y', 0x1559},
    {'U', 0x1655}, {'I', 0x1749}, {'O', 0x184F}, {'P', 0x1950}, {'{', 0x1A7B}, {'}', 0x1B7D},
    {'a', 0x1E61}, {'s', 0x1F73}, {'d', 0x2064}, {'f', 0x2166}, {'g', 0x2267}, {'h', 0x2368},
    {'j', 0x246A}, {'k', 0x256B}, {'l', 0x266C}, {';', 0x273B}, {'\'', 0x2827}, {'`', 0x2960},
    {'A', 0x1E41}, {'S', 0x1F53}, {'D', 0x2044}, {'F', 0x2146}, {'G', 0x2247}, {'H', 0x2348},
    {'J', 0x244A}, {'K', 0x254B}, {'L', 0x264C}, {':', 0x273A}, {'"', 0x2822}, {'~', 0x297E},
    {'\\', 0x2B5C}, {'z', 0x2C7A}, {'x', 0x2D78}, {'c', 0x2E63}, {'v', 0x2F76}, {'b', 0x3062},
    {'n', 0x316E}, {'m', 0x326D}, {',', 0x332C}, {'.', 0x342E}, {'/', 0x352F},
    {'|', 0x2B7C}, {'Z', 0x2C5A}, {'X', 0x2D58}, {'C', 0x2E43}, {'V', 0x2F56}, {'B', 0x3042},
    {'N', 0x314E}, {'M', 0x324D}, {'<', 0x333C}, {'>', 0x343E}, {'?', 0x353F},
};

// Every character below 0x80 has exactly one row, and a character's row carries that
// character as its character code.
constexpr bool every_character_once() {
  for (uint32_t ch = 0; ch < 0x80; ++ch) {
    int rows = 0;
    for (const KeyRow& row : key_rows)
      if (row.input == ch) {
        ++rows;
        if (ch >= 0x20 && ch < 0x7F && char_code(row.word) != ch) return false;
      }
    if (rows != 1) return false;
  }
  return true;
}
static_assert(every_character_once());
static_assert(KEY_MIN > 0xFF, "curses key codes never meet a character row");

}  // namespace

uint16_t decode_key(TerminalKey key) {
  if (!key.function_key && key.code >= 0x80) {
    const int byte = cp437_from_unicode(key.code);
    return byte < 0 ? no_pc_key : static_cast<uint16_t>(byte);
  }
  for (const KeyRow& row : key_rows)
    if (row.input == key.code) return row.word;
  return no_pc_key;
}

EscOrAlt decode_esc_or_alt(std::optional<TerminalKey> next) {
  if (next && !next->function_key && next->code >= 0x20 && next->code < 0x7F)
    return {static_cast<uint16_t>(decode_key(*next) & 0xFF00), true};
  return {key::esc, false};
}

}  // namespace pagetwin
