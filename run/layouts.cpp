#include "run/layouts.h"

namespace pagetwin {

std::string layout_words(const char* words, int text_lines) {
  std::string text = words;
  for (const auto& [mark, number] : {std::pair<std::string_view, int>{"{lines}", text_lines}, {"{page}", page_length}})
    for (size_t at; (at = text.find(mark)) != std::string::npos;) text.replace(at, mark.size(), std::to_string(number));
  return text;
}

}  // namespace pagetwin
