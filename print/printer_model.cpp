#include "print/printer_model.h"

#include <array>
#include <optional>
#include <vector>

namespace pagetwin {

namespace {

// The comma-separated words of a setting.
std::vector<std::string_view> words_of(std::string_view text) {
  std::vector<std::string_view> words;
  for (;;) {
    const size_t comma = text.find(',');
    words.push_back(text.substr(0, comma));
    if (comma == std::string_view::npos) return words;
    text.remove_prefix(comma + 1);
  }
}

// The value a word stands for in `part`; empty for any other word.
std::optional<int> value_of(std::string_view word, PathPart part) {
  for (const PaperPathWord& w : paper_path_words)
    if (w.part == part && w.word == word) return w.value;
  return std::nullopt;
}

// The words of one form: `fixed` of them, then TURN or nothing.
bool form_fits(const std::vector<std::string_view>& w, size_t fixed, PaperPath& path) {
  if (w.size() == fixed) return true;
  const std::optional<int> turn = w.size() == fixed + 1 ? value_of(w[fixed], PathPart::turn) : std::nullopt;
  if (!turn) return false;
  path.turn = static_cast<Turn>(*turn);
  return true;
}

}  // namespace

std::string paper_path_choices(PathPart part) {
  std::string text;
  for (const PaperPathWord& w : paper_path_words)
    if (w.part == part) text += (text.empty() ? "" : " or ") + std::string(w.word);
  return text;
}

std::optional<PaperPath> parse_paper_path(std::string_view text, bool* old_form) {
  const std::vector<std::string_view> w = words_of(text);
  PaperPath path;
  const std::optional<int> tray = value_of(w[0], PathPart::tray);
  const bool new_form = tray.has_value();
  if (new_form) {
    const std::optional<int> output = w.size() < 2 ? std::nullopt : value_of(w[1], PathPart::output);
    if (!output || !form_fits(w, 2, path)) return std::nullopt;
    path.tray = static_cast<Tray>(*tray);
    path.output = static_cast<Output>(*output);
  } else {
    if (w.size() < 3 || !form_fits(w, 3, path)) return std::nullopt;
    for (size_t i = 0; i < 2; ++i)
      if (w[i] != "same" && w[i] != "reverse") return std::nullopt;
    if (w[2] != "blank" && w[2] != "noblank") return std::nullopt;
    // The old words named job orders, and only BACKS chose what the user was told
    // to do; that, and the turn, is what a printer set up with them showed.
    path.tray = Tray::down;
    path.output = w[1] == "same" ? Output::down : Output::up;
  }
  if (old_form != nullptr) *old_form = !new_form;
  return path;
}

std::string paper_path_text(const PaperPath& path) {
  return std::string(paper_path_word(path.tray)) + "," + std::string(paper_path_word(path.output)) + "," +
         std::string(paper_path_word(path.turn));
}

PaperHandling handling_for(const PaperPath& path, bool printer_rotates) {
  PaperHandling h;
  // The backs are the last pass: the output puts them down as it puts every sheet.
  // Landing printed side down, the last one sent lies on top with its front up, so
  // the backs go out last sheet first and the stack is ready; landing printed side
  // up, they go out in order and the finished stack is turned over.
  h.backs_reverse = path.output == Output::down;
  h.finished = path.output == Output::down ? StackMove::as_it_is : StackMove::turn_over;
  // The printed fronts go back with their blank side where the printer prints: as
  // they came out when the printer prints the side that the output turned away
  // from the printed one, turned over otherwise.
  const bool printed_side_up = path.output == Output::up;
  const bool printer_prints_up = path.tray == Tray::up;
  h.between = printed_side_up != printer_prints_up ? StackMove::as_it_is : StackMove::turn_over;
  // Put back as it is, the last front sent is taken first; turned over, the first.
  // So the fronts go out in the order that makes the backs' order meet them.
  h.fronts_reverse = h.between == StackMove::as_it_is ? !h.backs_reverse : h.backs_reverse;
  if (path.turn == Turn::turned) {
    h.rotate_backs = printer_rotates;
    h.turn_round = !printer_rotates;
  }
  return h;
}

StackMove finished_one_sided(const PaperPath& path) {
  return path.output == Output::down ? StackMove::turn_over : StackMove::as_it_is;
}

PaperPath paper_path_from_test(const TestAnswers& answers) {
  return PaperPath{answers.one_on_cross_side ? Tray::up : Tray::down,
                   answers.came_out_face_up ? Output::up : Output::down,
                   answers.two_upright ? Turn::upright : Turn::turned};
}

}  // namespace pagetwin
