#include "platform/columns.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace pagetwin {

size_t character_size(const unsigned char* p, size_t available) {
  const unsigned char lead = p[0];
  if (lead < 0xC2 || lead > 0xF4) return 1;  // ASCII, a continuation byte, or never a lead byte
  // The second byte's range leaves out overlong forms, surrogates and code points past U+10FFFF.
  size_t size = 2;
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xF0) {
    size = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else if (lead >= 0xE0) {
    size = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  }
  if (available < size || p[1] < low || p[1] > high) return 1;
  for (size_t i = 2; i < size; ++i)
    if (p[i] < 0x80 || p[i] > 0xBF) return 1;
  return size;
}

size_t line_columns(std::string_view line) {
  const auto* const bytes = reinterpret_cast<const unsigned char*>(line.data());
  const size_t size = line.size();
  size_t at = 0;
  size_t column = 0;
  for (;;) {
    // Eight bytes at a time while they are ASCII without a tab, as most of a line is:
    // a column a byte, up to the first byte that is not.
    for (uint64_t word; at + 8 <= size;) {
      std::memcpy(&word, bytes + at, 8);
      const uint64_t tabs = word ^ 0x0909090909090909;  // a zero byte where a tab stood
      const uint64_t marks = (word | ((tabs - 0x0101010101010101) & ~tabs)) & 0x8080808080808080;
      if (marks == 0) {
        at += 8;
        column += 8;
        continue;
      }
      // The lowest mark is exact where the first byte is the lowest: a false mark
      // stands only above a true one. Elsewhere the bytes go one at a time.
      const size_t plain =
          std::endian::native == std::endian::little ? static_cast<size_t>(std::countr_zero(marks)) / 8 : 0;
      at += plain;
      column += plain;
      break;
    }
    if (at >= size) break;
    // One character, then the words again.
    const unsigned char ch = bytes[at];
    if (ch == '\t') {
      column += tab_width(column);
      ++at;
    } else {
      ++column;
      at += ch < 0x80 ? 1 : character_size(bytes + at, size - at);
    }
  }
  return column;
}

void append_tabs_expanded(std::string_view line, std::string& out) {
  size_t column = 0;
  for (size_t at = 0; at < line.size();) {
    if (line[at] == '\t') {
      const size_t width = tab_width(column);
      out.append(width, ' ');
      column += width;
      ++at;
    } else {
      const size_t size = character_size(line, at);
      out.append(line.substr(at, size));
      ++column;
      at += size;
    }
  }
}

}  // namespace pagetwin
