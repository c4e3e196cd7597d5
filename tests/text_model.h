// The text rules of the page files in their plain form, apart from the code under
// test: what a character is and where a tab reaches.
#pragma once

#include <cstdint>
#include <string>

namespace pagetwin::testing_support {

// The bytes of the character at bytes[i]: a well-formed UTF-8 sequence (decoded
// here, then checked against overlong forms, surrogates and the last code point),
// or one byte.
inline size_t model_character_size(const std::string& bytes, size_t i) {
  const auto byte = [&bytes](size_t k) { return static_cast<uint8_t>(bytes[k]); };
  const size_t n = byte(i) >= 0xF8 ? 1 : byte(i) >= 0xF0 ? 4 : byte(i) >= 0xE0 ? 3 : byte(i) >= 0xC0 ? 2 : 1;
  if (n == 1 || i + n > bytes.size()) return 1;
  uint32_t code = byte(i) & (0x7F >> n);
  for (size_t k = 1; k < n; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 1;
    code = code << 6 | (byte(i + k) & 0x3F);
  }
  static constexpr uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < least[n] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return 1;
  return n;
}

// `line` with every tab as the spaces up to the next multiple of 8 columns.
inline std::string model_expanded(const std::string& line) {
  std::string out;
  size_t column = 0;
  for (size_t i = 0; i < line.size();) {
    if (line[i] == '\t') {
      out.append(8 - column % 8, ' ');
      column += 8 - column % 8;
      ++i;
      continue;
    }
    const size_t size = model_character_size(line, i);
    out += line.substr(i, size);
    ++column;
    i += size;
  }
  return out;
}

}  // namespace pagetwin::testing_support
