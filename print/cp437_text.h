// Screen-table text written as it looks: a UTF-8 literal turned into code page 437
// bytes at compile time, so the pictures in the tables read as pictures in the
// source. cp437<"╔══╗"> is a constant NUL-terminated string of 4 bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace pagetwin {

template <size_t N>
struct Utf8Literal {
  char bytes[N]{};
  consteval Utf8Literal(const char (&s)[N]) {
    for (size_t i = 0; i < N; ++i) bytes[i] = s[i];
  }
};

namespace cp437_detail {

// The drawing characters that the program's pictures use; ASCII stands for itself.
consteval uint8_t byte_for(char32_t ch) {
  if (ch < 0x80) return static_cast<uint8_t>(ch);
  constexpr struct {
    char32_t ch;
    uint8_t byte;
  } glyphs[] = {
      {U'░', 0xB0}, {U'▒', 0xB1}, {U'▓', 0xB2}, {U'█', 0xDB}, {U'▀', 0xDF}, {U'▄', 0xDC}, {U'│', 0xB3},
      {U'─', 0xC4}, {U'┌', 0xDA}, {U'┐', 0xBF}, {U'└', 0xC0}, {U'┘', 0xD9}, {U'║', 0xBA}, {U'═', 0xCD},
      {U'╔', 0xC9}, {U'╗', 0xBB}, {U'╚', 0xC8}, {U'╝', 0xBC}, {U'╟', 0xC7}, {U'╢', 0xB6}, {U'►', 0x10},
      {U'◄', 0x11}, {U'▲', 0x1E}, {U'▼', 0x1F}, {U'°', 0xF8}, {U'·', 0xFA},
  };
  for (const auto& g : glyphs)
    if (g.ch == ch) return g.byte;
  throw "a character that the picture table does not know";
}

template <size_t N>
consteval std::array<char, N> convert(const Utf8Literal<N>& in) {
  std::array<char, N> out{};
  size_t o = 0;
  for (size_t i = 0; i + 1 < N;) {
    const auto b = static_cast<uint8_t>(in.bytes[i]);
    char32_t ch = b;
    size_t length = 1;
    if (b >= 0xF0) {
      ch = b & 0x07;
      length = 4;
    } else if (b >= 0xE0) {
      ch = b & 0x0F;
      length = 3;
    } else if (b >= 0xC0) {
      ch = b & 0x1F;
      length = 2;
    }
    for (size_t k = 1; k < length; ++k) ch = (ch << 6) | (static_cast<uint8_t>(in.bytes[i + k]) & 0x3F);
    out[o++] = static_cast<char>(byte_for(ch));
    i += length;
  }
  return out;  // NUL-terminated: the rest stays zero
}

template <Utf8Literal S>
inline constexpr std::array<char, sizeof(S.bytes)> converted = convert(S);

}  // namespace cp437_detail

template <Utf8Literal S>
inline constexpr const char* cp437 = cp437_detail::converted<S>.data();

}  // namespace pagetwin
