/*
 * Shapes strings for window rows of a given width, counted in bytes; padded() cuts through
 * fitted() first, so its result is exactly `room` long.
 */
#include "print/print_text.h"

#include <filesystem>

namespace pagetwin {

std::string file_part(const std::string& path) { return std::filesystem::path(path).filename().string(); }

std::string fitted(std::string_view text, size_t room) {
  if (text.size() <= room) return std::string(text);
  return "..." + std::string(text.substr(text.size() - (room - 3)));
}

std::string padded(std::string text, size_t room) {
  text = fitted(text, room);
  text.resize(room, ' ');
  return text;
}

std::string pages_word(int64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::pair<std::string, std::string> two_rows(const std::string& text, size_t room) {
  if (text.size() <= room) return {text, ""};
  // The blank may stand at index `room` itself, leaving a full first row: with room 7, "no such
  // printer" breaks into "no such" and an indented "printer".
  size_t cut = text.rfind(' ', room);
  if (cut == std::string::npos || cut == 0) cut = room;
  const size_t next = text[cut] == ' ' ? cut + 1 : cut;
  return {text.substr(0, cut), "    " + text.substr(next)};
}

}  // namespace pagetwin
