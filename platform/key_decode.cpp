#include "platform/key_decode.h"

#include <array>
#include <iterator>
#include <string_view>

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

// Keys with names of their own, and their other spellings.
// clang-format off
constexpr KeyRow named_rows[] = {
    // Keys the program itself reacts to.
    {27, key::esc}, {'\r', key::enter}, {'\n', key::enter}, {KEY_ENTER, key::enter},
    {'\t', key::tab}, {KEY_BTAB, key::shift_tab}, {' ', key::space},
    {KEY_BACKSPACE, key::backspace}, {127, key::backspace}, {8, key::backspace},

    {KEY_F(1), key::f1}, {KEY_F(2), key::f2}, {KEY_F(3), key::f3}, {KEY_F(4), key::f4},
    {KEY_F(5), key::f5}, {KEY_F(6), key::f6}, {KEY_F(7), key::f7}, {KEY_F(8), key::f8},
    {KEY_F(9), key::f9}, {KEY_F(10), key::f10}, {KEY_F(11), key::f11}, {KEY_F(12), key::f12},

    // The cursor block.
    {KEY_UP, key::up}, {KEY_DOWN, key::down}, {KEY_LEFT, key::left}, {KEY_RIGHT, key::right},
    {KEY_HOME, key::home}, {KEY_END, key::end}, {KEY_PPAGE, key::pgup}, {KEY_NPAGE, key::pgdn},
    {KEY_IC, key::ins}, {KEY_DC, key::del},

    // The keypad's corners and centre, and the names some terminals give Home and End.
    {KEY_A1, key::home}, {KEY_A3, key::pgup}, {KEY_B2, key::pad_centre}, {KEY_C1, key::end},
    {KEY_C3, key::pgdn}, {KEY_BEG, key::pad_centre}, {KEY_FIND, key::home}, {KEY_SELECT, key::end},
};
// clang-format on

// The PC keyboard's rows of character keys, unshifted and shifted, from the row's
// first key on: along a row the scan codes run on.
struct KeyboardRow {
  uint16_t first_key;
  std::string_view unshifted, shifted;
};
constexpr KeyboardRow keyboard_rows[] = {
    {key::digit_1, "1234567890-=", "!@#$%^&*()_+"},
    {key::q, "qwertyuiop[]", "QWERTYUIOP{}"},
    {key::a, "asdfghjkl;'`", "ASDFGHJKL:\"~"},
    {key::backslash, "\\zxcvbnm,./", "|ZXCVBNM<>?"},
};

// Each row begins with its first key and has a shifted character for every key.
constexpr bool rows_are_whole() {
  for (const KeyboardRow& row : keyboard_rows)
    if (row.shifted.size() != row.unshifted.size() ||
        static_cast<unsigned char>(row.unshifted[0]) != char_code(row.first_key))
      return false;
  return true;
}
static_assert(rows_are_whole());

constexpr uint16_t key_word(size_t scan, uint32_t ch) { return static_cast<uint16_t>(scan << 8 | ch); }

// The key word of printable character `ch` from the keyboard rows; no_pc_key when
// no key types it.
constexpr uint16_t typed_key(uint32_t ch) {
  for (const KeyboardRow& row : keyboard_rows)
    for (size_t place = 0; place < row.unshifted.size(); ++place)
      if (static_cast<unsigned char>(row.unshifted[place]) == ch ||
          static_cast<unsigned char>(row.shifted[place]) == ch)
        return key_word(scan_code(row.first_key) + place, ch);
  return no_pc_key;
}

constexpr bool has_named_row(uint32_t input) {
  for (const KeyRow& row : named_rows)
    if (row.input == input) return true;
  return false;
}

constexpr size_t unnamed_control_count() {
  size_t count = 0;
  for (uint32_t ch = 0; ch < 0x20; ++ch) count += has_named_row(ch) ? 0 : 1;
  return count;
}

constexpr uint32_t first_printable = 0x21, end_of_printables = 0x7F;  // the space has a name

// The whole table: the named keys, every printable character, and every control
// character that is not a named key, as the key that types the character 0x40 above
// it held with Ctrl (Ctrl-A is the A key, Ctrl-@ the 2 key, Ctrl-^ the 6 key).
constexpr auto key_rows = [] {
  std::array<KeyRow, std::size(named_rows) + (end_of_printables - first_printable) + unnamed_control_count()> rows{};
  size_t n = 0;
  for (const KeyRow& row : named_rows) rows[n++] = row;
  for (uint32_t ch = first_printable; ch < end_of_printables; ++ch) rows[n++] = {ch, typed_key(ch)};
  for (uint32_t ch = 0; ch < 0x20; ++ch)
    if (!has_named_row(ch)) rows[n++] = {ch, key_word(scan_code(typed_key(ch | 0x40)), ch)};
  return rows;
}();

constexpr uint16_t table_word(uint32_t input) {
  for (const KeyRow& row : key_rows)
    if (row.input == input) return row.word;
  return no_pc_key;
}

// Every character below 0x80 has exactly one row, with a scan code, and a printable
// character's row carries that character as its character code.
constexpr bool every_character_once() {
  for (uint32_t ch = 0; ch < 0x80; ++ch) {
    int rows = 0;
    for (const KeyRow& row : key_rows)
      if (row.input == ch) {
        ++rows;
        if (scan_code(row.word) == 0) return false;
        if (ch >= 0x20 && ch < 0x7F && char_code(row.word) != ch) return false;
      }
    if (rows != 1) return false;
  }
  return true;
}
static_assert(every_character_once());
static_assert(table_word(3) == key::ctrl_c, "Ctrl-C is the C key held with Ctrl");
static_assert(KEY_MIN > 0xFF, "curses key codes never meet a character row");

// The function keys as terminals commonly send them, the ESC left off.
struct KeySequence {
  std::string_view behind_esc;
  uint16_t word;
};
// clang-format off
constexpr KeySequence key_sequences[] = {
    // VT100 and xterm: SS3 and a letter.
    {"OP", key::f1}, {"OQ", key::f2}, {"OR", key::f3}, {"OS", key::f4},
    // VT220, xterm's other mode, rxvt: CSI, a number and a tilde.
    {"[11~", key::f1}, {"[12~", key::f2}, {"[13~", key::f3}, {"[14~", key::f4}, {"[15~", key::f5},
    {"[17~", key::f6}, {"[18~", key::f7}, {"[19~", key::f8}, {"[20~", key::f9}, {"[21~", key::f10},
    // The Linux console: CSI, [ and a letter.
    {"[[A", key::f1}, {"[[B", key::f2}, {"[[C", key::f3}, {"[[D", key::f4}, {"[[E", key::f5},
};
// clang-format on

constexpr bool sequences_fit() {
  for (const KeySequence& row : key_sequences)
    if (row.behind_esc.size() > longest_key_sequence) return false;
  return true;
}
static_assert(sequences_fit());

}  // namespace

SequenceRead read_key_sequence(std::span<const TerminalKey> behind) {
  bool partial = false;
  for (const KeySequence& row : key_sequences) {
    size_t n = 0;
    while (n < row.behind_esc.size() && n < behind.size() && !behind[n].function_key &&
           behind[n].code == static_cast<unsigned char>(row.behind_esc[n]))
      ++n;
    if (n == row.behind_esc.size()) return {SequenceRead::Kind::key, row.word, n};
    if (n == behind.size()) partial = true;
  }
  return {partial && !behind.empty() ? SequenceRead::Kind::partial : SequenceRead::Kind::none, 0, 0};
}

uint16_t decode_key(TerminalKey key) {
  if (!key.function_key && key.code >= 0x80) {
    const int byte = cp437_from_unicode(key.code);
    return byte < 0 ? no_pc_key : static_cast<uint16_t>(byte);
  }
  return table_word(key.code);
}

EscOrAlt decode_esc_or_alt(std::optional<TerminalKey> next) {
  if (next && !next->function_key && next->code >= 0x20 && next->code < 0x7F)
    return {key_word(scan_code(decode_key(*next)), 0), true};  // the scan code alone
  return {key::esc, false};
}

}  // namespace pagetwin
