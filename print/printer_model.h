// The printer as a user sees it: which side of the tray's top sheet it prints, how
// each sheet lands on the ones before, and whether a sheet put back with the tops of
// its pages going in first gets its back upside down. Everything printing decides
// about the order of the jobs and what the user does with the stack follows from
// these three, in handling_for().
#pragma once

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
