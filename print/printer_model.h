// The printer as a user sees it: which side of the tray's top sheet it prints, how
// each sheet lands on the ones before, and whether a sheet put back with the tops of
// its pages going in first gets its back upside down. Everything printing decides
// about the order of the jobs and what the user does with the stack follows from
// these three, in handling_for().
#pragma once

#include <cstddef>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

namespace pagetwin {

enum class Tray { down, up };         // the printer takes the top sheet and prints its side facing down, or up
enum class Output { down, up };       // each sheet lands printed side down, or up
enum class Turn { upright, turned };  // the back of a sheet put back tops first comes out upright, or upside down

struct PaperPath {
  Tray tray = Tray::down;
  Output output = Output::down;
  Turn turn = Turn::upright;
  bool operator==(const PaperPath&) const = default;
};

// The three parts of a paper path, in the order they are written.
enum class PathPart { tray, output, turn };

// One word of a paper path: the part it sets, the value it stands for, and for the
// tray and output the half of the first-use menu's line that says it.
struct PaperPathWord {
  std::string_view word;
  PathPart part;
  int value;
  std::string_view menu_text;
};

// Every word of the written form, in the order the help gives them. The parser, the
// settings file, the first-use menu and the summary all read this table.
inline constexpr PaperPathWord paper_path_words[] = {
    {"tray-down", PathPart::tray, static_cast<int>(Tray::down), "Prints the underside of the tray's top sheet"},
    {"tray-up", PathPart::tray, static_cast<int>(Tray::up), "Prints the upper side of the tray's top sheet"},
    {"output-down", PathPart::output, static_cast<int>(Output::down), "it lands face down"},
    {"output-up", PathPart::output, static_cast<int>(Output::up), "it lands face up"},
    {"upright", PathPart::turn, static_cast<int>(Turn::upright), ""},
    {"turned", PathPart::turn, static_cast<int>(Turn::turned), ""},
};

// The place in the table of a part's value's row; -1 where the table has none. (The
// checks below compare places, not addresses: a sanitized build cannot compare a
// table's address with null at compile time.)
constexpr int paper_path_place(PathPart part, int value) {
  for (size_t i = 0; i < std::size(paper_path_words); ++i)
    if (paper_path_words[i].part == part && paper_path_words[i].value == value) return static_cast<int>(i);
  return -1;
}
// The row of a part's value; null where the table has none.
constexpr const PaperPathWord* paper_path_row(PathPart part, int value) {
  const int place = paper_path_place(part, value);
  return place < 0 ? nullptr : &paper_path_words[place];
}
constexpr std::string_view paper_path_word(Tray t) { return paper_path_row(PathPart::tray, static_cast<int>(t))->word; }
constexpr std::string_view paper_path_word(Output o) {
  return paper_path_row(PathPart::output, static_cast<int>(o))->word;
}
constexpr std::string_view paper_path_word(Turn t) { return paper_path_row(PathPart::turn, static_cast<int>(t))->word; }

// Whether a number is one of the enum's values. The switches name every value, so
// a value added to an enum fails the build (-Wswitch) until it is named here, and
// then the assertion below until the table has its row.
constexpr bool is_value(Tray t) {
  switch (t) {
    case Tray::down:
    case Tray::up: return true;
  }
  return false;
}
constexpr bool is_value(Output o) {
  switch (o) {
    case Output::down:
    case Output::up: return true;
  }
  return false;
}
constexpr bool is_value(Turn t) {
  switch (t) {
    case Turn::upright:
    case Turn::turned: return true;
  }
  return false;
}
template <typename Enum>
constexpr bool every_value_has_its_row(PathPart part) {
  for (int v = 0; v < 16; ++v)
    if (is_value(static_cast<Enum>(v)) && paper_path_place(part, v) < 0) return false;
  return true;
}
// Each row stands for a value, and no two rows for the same one.
constexpr bool every_row_is_one_value() {
  for (size_t i = 0; i < std::size(paper_path_words); ++i) {
    const PaperPathWord& w = paper_path_words[i];
    const bool known = w.part == PathPart::tray     ? is_value(static_cast<Tray>(w.value))
                       : w.part == PathPart::output ? is_value(static_cast<Output>(w.value))
                                                    : is_value(static_cast<Turn>(w.value));
    if (!known || paper_path_place(w.part, w.value) != static_cast<int>(i)) return false;
  }
  return true;
}
static_assert(every_value_has_its_row<Tray>(PathPart::tray) && every_value_has_its_row<Output>(PathPart::output) &&
              every_value_has_its_row<Turn>(PathPart::turn) && every_row_is_one_value());

// The words of one part as a list for people: "tray-down or tray-up".
std::string paper_path_choices(PathPart part);

// Reads "TRAY,OUTPUT[,TURN]" (tray-down|tray-up, output-down|output-up,
// upright|turned), or the older "FRONTS,BACKS,BLANK[,TURN]" (same|reverse twice,
// blank|noblank), in which BACKS=same stood for a face-down printer that is turned
// over between the passes and BACKS=reverse for a face-up one put back as it is.
// Empty when the text is of neither form; `old_form` says which it was.
std::optional<PaperPath> parse_paper_path(std::string_view text, bool* old_form = nullptr);
// The new form, always with the third word.
std::string paper_path_text(const PaperPath& path);

// What the user does with a stack: nothing, or turn it over like the page of a book.
enum class StackMove { as_it_is, turn_over };

// What follows from the printer for a two-sided print.
struct PaperHandling {
  bool fronts_reverse = false;  // the fronts go out last sheet first
  bool backs_reverse = false;   // the backs go out last sheet first; an odd count's blank back then goes first
  StackMove between = StackMove::as_it_is;   // the printed fronts, put back into the tray
  bool turn_round = false;                   // the user also turns the stack round end to end
  bool rotate_backs = false;                 // the backs job asks the printer to turn them round
  StackMove finished = StackMove::as_it_is;  // the stack after the backs, to read page 1 on top
};

// The handling for `path`. `printer_rotates`: the queue turns pages when a job asks
// (a raw queue passes the bytes on unchanged and cannot).
PaperHandling handling_for(const PaperPath& path, bool printer_rotates);

// What a one-sided print (a single page a copy) needs at its end: the fronts alone
// land as the output puts them.
StackMove finished_one_sided(const PaperPath& path);

// What the user saw in the one-sheet test: the sheet lay in the tray with a cross on
// its upper side, and was put back, after the 1, with the 1 facing away from the side
// the printer prints and the top of the 1 going in first.
struct TestAnswers {
  bool one_on_cross_side = false;  // the 1 was printed on the side that faced up in the tray
  bool came_out_face_up = false;   // the 1 faced up when the sheet came out
  bool two_upright = true;         // the 2 on the back stands as the 1 does
};

// The printer the answers describe.
PaperPath paper_path_from_test(const TestAnswers& answers);

}  // namespace pagetwin
