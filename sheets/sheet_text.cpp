/*
 * Turns one line's raw bytes into cells placed on a column grid, plus the UTF-8 they point into.
 * set_line walks the bytes once, sending ASCII down a short path and the rest through
 * character_size and decode, then sorts each character into control, zero-width mark, or one or
 * two columns wide. The running column, the last cell and last_blank together decide where a
 * combining mark lands.
 */
#include "sheets/sheet_text.h"

#include <glib.h>

#include "platform/columns.h"

namespace pagetwin {

namespace {

// Windows-1252 at 0x80 to 0x9F; 0 where it defines nothing.
constexpr char16_t windows_1252_high[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// The caller vouches for the sequence: sizes 2 to 4 are unpacked without checking the lead or
// continuation bits. E2 82 AC gives 2 << 12 | 2 << 6 | 0x2C = U+20AC.
char32_t decode(const unsigned char* p, size_t size) {
  switch (size) {
    case 2: return (char32_t{p[0]} & 0x1F) << 6 | (p[1] & 0x3F);
    case 3: return (char32_t{p[0]} & 0x0F) << 12 | (char32_t{p[1]} & 0x3F) << 6 | (p[2] & 0x3F);
    case 4:
      return (char32_t{p[0]} & 0x07) << 18 | (char32_t{p[1]} & 0x3F) << 12 | (char32_t{p[2]} & 0x3F) << 6 |
             (p[3] & 0x3F);
    default: return stray_byte_character(p[0]);
  }
}

bool is_control(char32_t ch) { return ch < 0x20 || ch == 0x7F || (ch >= 0x80 && ch < 0xA0); }

}  // namespace

char32_t stray_byte_character(uint8_t byte) {
  if (byte < 0x80 || byte >= 0xA0) return byte;
  const char16_t ch = windows_1252_high[byte - 0x80];
  return ch ? ch : U'\uFFFD';
}

void append_utf8(std::string& out, char32_t ch) {
  if (ch < 0x80) {
    out += static_cast<char>(ch);
  } else if (ch < 0x800) {
    out += static_cast<char>(0xC0 | (ch >> 6));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else if (ch < 0x10000) {
    out += static_cast<char>(0xE0 | (ch >> 12));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (ch >> 18));
    out += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  }
}

void set_line(std::string_view line, SetLine& out) {
  out.cells.clear();
  out.text.clear();
  const auto* bytes = reinterpret_cast<const unsigned char*>(line.data());
  size_t column = 0;
  // Starts at a value that column - 1 cannot reach on an empty line, so no blank is assumed before
  // the first character.
  size_t last_blank = static_cast<size_t>(-2);  // the column of the last one-column blank
  for (size_t at = 0; at < line.size();) {
    const unsigned char b = bytes[at];
    if (b < 0x80) {
      ++at;
      if (b == '\t') {
        // A tab leaves last_blank alone, so a mark right after it gets a column of its own.
        column += tab_width(column);
      } else {
        if (b > ' ' && b != 0x7F) {
          out.cells.push_back(TextCell{static_cast<uint32_t>(column), 1, static_cast<uint32_t>(out.text.size()), 1,
                                       char32_t{b}, false});
          out.text += static_cast<char>(b);
        } else {
          last_blank = column;
        }
        ++column;
      }
      continue;
    }
    const size_t size = character_size(bytes + at, line.size() - at);
    const char32_t ch = decode(bytes + at, size);
    at += size;
    // Only C1 controls encoded in two bytes get here; a stray byte 0x80 to 0x9F has already become
    // a printable character or U+FFFD.
    if (is_control(ch)) {
      last_blank = column;
      ++column;
      continue;
    }
    const auto g = static_cast<gunichar>(ch);
    if (g_unichar_iszerowidth(g)) {
      // A mark joins the character before it; a line that opens with one, or one after
      // a blank, sets it on a no-break space of its own.
      if (out.cells.empty() || out.cells.back().column + out.cells.back().width != column) {
        // On the blank before it, or on a column of its own at the line's start and after a tab.
        const bool on_blank = column > 0 && last_blank == column - 1;
        // For "a", a space and U+0301, column is 2 and last_blank 1, so the new cell takes column
        // 1 and column stays 2. Either way the cell ends at column, which lets a second mark join
        // it.
        out.cells.push_back(TextCell{static_cast<uint32_t>(on_blank ? column - 1 : column), 1,
                                     static_cast<uint32_t>(out.text.size()), 0, U'\u00A0', false});
        append_utf8(out.text, U'\u00A0');
        out.cells.back().length = static_cast<uint32_t>(out.text.size() - out.cells.back().text);
        if (!on_blank) ++column;
      }
      TextCell& cell = out.cells.back();
      append_utf8(out.text, ch);
      cell.length = static_cast<uint32_t>(out.text.size() - cell.text);
      cell.combined = true;
      continue;
    }
    const uint8_t width = g_unichar_iswide(g) ? 2 : 1;
    TextCell cell{static_cast<uint32_t>(column), width, static_cast<uint32_t>(out.text.size()), 0, ch, false};
    append_utf8(out.text, ch);
    cell.length = static_cast<uint32_t>(out.text.size() - cell.text);
    // A skipped blank's bytes stay in out.text with no cell pointing at them, so read the text
    // through each cell's offset and length.
    if (ch != U'\u00A0' && ch != U'\u3000')
      out.cells.push_back(cell);  // blanks are left out
    else if (width == 1)
      last_blank = column;
    column += width;
  }
  out.columns = column;
}

}  // namespace pagetwin
