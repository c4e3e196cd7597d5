// Keys as the terminal delivers them, turned into PC key words (scan code in the high
// byte, character code in the low byte) as the BIOS keyboard service returns them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace pagetwin {

// One key from curses: a function-key code (KEY_UP, KEY_F(1), ...) or a character.
struct TerminalKey {
  bool function_key;
  uint32_t code;  // the curses key code, or the character's Unicode value
};

// The key word for a key the PC keyboard has no counterpart for; such keys are dropped.
inline constexpr uint16_t no_pc_key = 0;

// The PC key word for `key`. Characters beyond ASCII that code page 437 has come with
// scan code 0 and their code page 437 byte, as typed on the PC's numeric pad.
uint16_t decode_key(TerminalKey key);

// What an Esc from the terminal stands for, given the key that came right behind it.
struct EscOrAlt {
  uint16_t word;    // key::esc, or the key word of a key held with Alt
  bool takes_next;  // the key behind is part of this one; otherwise it is a key of its own
};

// What the keys right behind an ESC make of it, by the common terminals' function-key
// sequences (ESC O P, ESC [ 1 1 ~, ESC [ [ A, ... for F1), accepted whatever the
// terminal's description says: a terminal often sends other sequences than the
// description it runs under names, and curses then hands them over as ESC and
// characters.
struct SequenceRead {
  enum class Kind {
    none,     // no sequence begins so: the ESC is an Esc, or Alt with a key
    partial,  // the keys so far begin a sequence: the rest may still be coming
    key,      // a whole sequence: `word`, from the first `length` keys
  };
  Kind kind = Kind::none;
  uint16_t word = 0;
  size_t length = 0;
};

// The most keys behind an ESC that a sequence takes.
inline constexpr size_t longest_key_sequence = 4;

SequenceRead read_key_sequence(std::span<const TerminalKey> behind);

// A key held with Alt comes as ESC and the key at once, and a printable character
// right behind an ESC is read so. The PC gives Alt with a key as that key's scan
// code alone, which nothing here acts on; it must not read as Esc, which would end
// a pause or the page writing. `next` is the key waiting behind the ESC, if any.
EscOrAlt decode_esc_or_alt(std::optional<TerminalKey> next);

}  // namespace pagetwin
