#include "platform/key_decode.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#define NCURSES_NOMACROS
#include <curses.h>

#include "platform/machine.h"

namespace pagetwin {
namespace {

TerminalKey ch(uint32_t c) { return {false, c}; }
TerminalKey fn(int code) { return {true, static_cast<uint32_t>(code)}; }

TEST(KeyDecodeTest, KeysGiveTheirPcKeyWords) {
  struct Case {
    TerminalKey key;
    uint16_t word;
  };
  const Case cases[] = {
      {ch(27), key::esc},
      {ch('\r'), key::enter},
      {ch('\n'), key::enter},
      {fn(KEY_ENTER), key::enter},
      {fn(KEY_F(1)), key::f1},
      {fn(KEY_F(2)), key::f2},
      {fn(KEY_F(5)), 0x3F00},
      {fn(KEY_F(10)), key::f10},
      {fn(KEY_F(12)), 0x8600},
      {fn(KEY_UP), key::up},
      {fn(KEY_DOWN), key::down},
      {fn(KEY_LEFT), key::left},
      {fn(KEY_RIGHT), key::right},
      {fn(KEY_PPAGE), key::pgup},
      {fn(KEY_NPAGE), key::pgdn},
      {fn(KEY_HOME), key::home},
      {fn(KEY_END), key::end},
      {fn(KEY_IC), key::ins},
      {fn(KEY_DC), key::del},
      {fn(KEY_BACKSPACE), key::backspace},
      {ch(127), key::backspace},
      {ch(8), key::backspace},
      {ch('\t'), key::tab},
      {fn(KEY_BTAB), 0x0F00},
      {ch(' '), key::space},
      {ch(3), key::ctrl_c},
      {ch(1), 0x1E01},
      {ch(26), 0x2C1A},
      // The control characters beyond the letters: Ctrl with the 2, \, ], 6 and - keys.
      {ch(0), 0x0300},
      {ch(28), 0x2B1C},
      {ch(29), 0x1B1D},
      {ch(30), 0x071E},
      {ch(31), 0x0C1F},
      {fn(KEY_F(3)), 0x3D00},
      {fn(KEY_F(9)), 0x4300},
      {fn(KEY_F(11)), 0x8500},
      {fn(KEY_BEG), 0x4C00},
      {fn(KEY_FIND), key::home},
      {fn(KEY_SELECT), key::end},
      // The keypad's corners and centre.
      {fn(KEY_A1), key::home},
      {fn(KEY_A3), key::pgup},
      {fn(KEY_B2), 0x4C00},
      {fn(KEY_C1), key::end},
      {fn(KEY_C3), key::pgdn},
      // Letters, digits and punctuation with the scan codes of their PC keys.
      {ch('a'), 0x1E61},
      {ch('A'), 0x1E41},
      {ch('q'), 0x1071},
      {ch('m'), 0x326D},
      {ch('Z'), 0x2C5A},
      {ch('1'), 0x0231},
      {ch('9'), 0x0A39},
      {ch('0'), 0x0B30},
      {ch('!'), 0x0221},
      {ch(')'), 0x0B29},
      {ch('='), 0x0D3D},
      {ch('\\'), 0x2B5C},
      {ch('\''), 0x2827},
      {ch('/'), 0x352F},
      {ch('?'), 0x353F},
      {ch('~'), 0x297E},
      // Beyond ASCII: scan code 0 and the code page 437 byte.
      {ch(U'\u00E9'), 0x0082},
      {ch(U'\u00A2'), 0x009B},
      {ch(U'\u2554'), 0x00C9},
  };
  for (const Case& c : cases)
    EXPECT_EQ(decode_key(c.key), c.word) << (c.key.function_key ? "key " : "char ") << c.key.code;
}

TEST(KeyDecodeTest, LettersAndFunctionKeysCarryTheScanCodesOfTheirPcKeys) {
  // The PC keyboard's letter rows, each numbered on from its first key.
  const struct {
    const char* keys;
    uint8_t first_scan;
  } rows[] = {{"qwertyuiop", 0x10}, {"asdfghjkl", 0x1E}, {"zxcvbnm", 0x2C}};
  for (const auto& row : rows) {
    for (int i = 0; row.keys[i] != '\0'; ++i) {
      const char lower = row.keys[i];
      const char upper = static_cast<char>(lower - 'a' + 'A');
      const uint16_t scan = static_cast<uint16_t>((row.first_scan + i) << 8);
      EXPECT_EQ(decode_key(ch(static_cast<uint32_t>(lower))), scan | static_cast<uint8_t>(lower)) << lower;
      EXPECT_EQ(decode_key(ch(static_cast<uint32_t>(upper))), scan | static_cast<uint8_t>(upper)) << upper;
      // Ctrl-H, I, J and M arrive as Backspace, Tab and Enter, which a terminal cannot tell apart.
      if (std::string_view("hijm").find(lower) == std::string_view::npos) {
        EXPECT_EQ(decode_key(ch(static_cast<uint32_t>(lower - 'a' + 1))), scan | (lower - 'a' + 1)) << "Ctrl-" << upper;
      }
    }
  }
  for (int n = 1; n <= 10; ++n) EXPECT_EQ(decode_key(fn(KEY_F(n))), static_cast<uint16_t>((0x3A + n) << 8)) << "F" << n;
}

TEST(KeyDecodeTest, EveryPrintableCharacterKeepsItsCharacterCode) {
  for (uint32_t c = 0x20; c < 0x7F; ++c) {
    const uint16_t word = decode_key(ch(c));
    EXPECT_EQ(char_code(word), c);
    EXPECT_NE(scan_code(word), 0) << "char " << c;
  }
}

TEST(KeyDecodeTest, KeysThePcLacksAreDropped) {
  for (TerminalKey k :
       {fn(KEY_MOUSE), fn(KEY_F(20)), fn(KEY_SRESET), fn(KEY_MAX), ch(U'\u20AC'), ch(0x85), ch(U'\U0001F600')})
    EXPECT_EQ(decode_key(k), no_pc_key) << (k.function_key ? "key " : "char ") << k.code;
}

TEST(KeyDecodeTest, FunctionKeyCodesNeverReadAsCharacters) {
  // A character whose value equals a curses key code is still a character.
  EXPECT_EQ(decode_key(ch(KEY_UP)), no_pc_key);
  EXPECT_EQ(decode_key(ch(KEY_F(1))), no_pc_key);
}

TEST(KeyDecodeTest, EscWithAPrintableCharacterBehindIsThatKeyHeldWithAlt) {
  struct Case {
    std::optional<TerminalKey> next;
    uint16_t word;
    bool takes_next;
  };
  const Case cases[] = {
      // Alt with a key: its scan code alone, and the character is part of it.
      {ch('x'), 0x2D00, true},
      {ch('X'), 0x2D00, true},
      {ch('a'), 0x1E00, true},
      {ch('1'), 0x0200, true},
      {ch('!'), 0x0200, true},
      {ch(' '), 0x3900, true},
      {ch('~'), 0x2900, true},
      // Anything else behind the ESC is a key of its own, and the ESC is Esc.
      {std::nullopt, key::esc, false},
      {ch(27), key::esc, false},
      {ch('\r'), key::esc, false},
      {ch(1), key::esc, false},
      {ch(0x7F), key::esc, false},
      {ch(U'\u00E9'), key::esc, false},
      {fn(KEY_UP), key::esc, false},
      {fn(KEY_F(1)), key::esc, false},
      // A function key whose code is a printable character's value is still a function key.
      {fn('x'), key::esc, false},
  };
  for (const Case& c : cases) {
    const EscOrAlt read = decode_esc_or_alt(c.next);
    const std::string behind =
        !c.next ? "nothing" : (c.next->function_key ? "key " : "char ") + std::to_string(c.next->code);
    EXPECT_EQ(read.word, c.word) << "behind: " << behind;
    EXPECT_EQ(read.takes_next, c.takes_next) << "behind: " << behind;
  }
}

// The keys behind an ESC, as characters of `text`; a '*' stands for a function key.
std::vector<TerminalKey> keys_of(std::string_view text) {
  std::vector<TerminalKey> keys;
  for (char c : text) keys.push_back(c == '*' ? fn(KEY_UP) : ch(static_cast<unsigned char>(c)));
  return keys;
}

TEST(KeyDecodeTest, CommonFunctionKeySequencesAreReadWhateverTheTerminalDescriptionSays) {
  using Kind = SequenceRead::Kind;
  struct Case {
    std::string_view behind;  // what came right behind the ESC
    Kind kind;
    uint16_t word;
    size_t length;
  };
  // clang-format off
  const Case cases[] = {
      // VT100 and xterm.
      {"OP", Kind::key, key::f1, 2}, {"OQ", Kind::key, key::f2, 2},
      {"OR", Kind::key, key::f3, 2}, {"OS", Kind::key, key::f4, 2},
      // VT220 and rxvt, F1 to F10 (15 and 17: there is no 16).
      {"[11~", Kind::key, key::f1, 4}, {"[12~", Kind::key, key::f2, 4},
      {"[13~", Kind::key, key::f3, 4}, {"[14~", Kind::key, key::f4, 4},
      {"[15~", Kind::key, key::f5, 4}, {"[17~", Kind::key, key::f6, 4},
      {"[18~", Kind::key, key::f7, 4}, {"[19~", Kind::key, key::f8, 4},
      {"[20~", Kind::key, key::f9, 4}, {"[21~", Kind::key, key::f10, 4},
      // The Linux console.
      {"[[A", Kind::key, key::f1, 3}, {"[[B", Kind::key, key::f2, 3},
      {"[[C", Kind::key, key::f3, 3}, {"[[D", Kind::key, key::f4, 3},
      {"[[E", Kind::key, key::f5, 3},
      // A sequence takes only its own keys; what follows is a key of its own.
      {"OPx", Kind::key, key::f1, 2}, {"[[Ab", Kind::key, key::f1, 3},
      // The beginning of a sequence: the rest may still be on its way.
      {"O", Kind::partial, 0, 0}, {"[", Kind::partial, 0, 0},
      {"[1", Kind::partial, 0, 0}, {"[11", Kind::partial, 0, 0}, {"[[", Kind::partial, 0, 0},
      // No sequence: Esc, or Alt with a key, as the ESC decoding says.
      {"", Kind::none, 0, 0}, {"x", Kind::none, 0, 0}, {"Ox", Kind::none, 0, 0},
      {"OT", Kind::none, 0, 0}, {"[16~", Kind::none, 0, 0}, {"[11x", Kind::none, 0, 0},
      {"[[F", Kind::none, 0, 0}, {"op", Kind::none, 0, 0},
      // A function key from curses is never part of one.
      {"*P", Kind::none, 0, 0}, {"O*", Kind::none, 0, 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("ESC ") + std::string(c.behind));
    const std::vector<TerminalKey> keys = keys_of(c.behind);
    const SequenceRead read = read_key_sequence(keys);
    EXPECT_EQ(read.kind, c.kind);
    EXPECT_EQ(read.word, c.word);
    EXPECT_EQ(read.length, c.length);
  }
}

}  // namespace
}  // namespace pagetwin
