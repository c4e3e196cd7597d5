// A printer and its paper as a user would see them, for the print tests: a tray whose
// top sheet is taken first and printed on the side facing down or up, an output on
// which each sheet lands printed side down or up, page tops printed at the edge that
// goes in first or (turned) at the other, and a user who moves stacks exactly as a
// window says. Each sheet keeps what stands on its two faces and which way up.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "print/printer_model.h"

namespace pagetwin::testing_support {

class PaperSimulator {
 public:
  // What stands on a face: nothing, a blank page that went through, or a page.
  static constexpr int unprinted = 0, blank = -1;

  struct Face {
    int page = unprinted;
    bool top_at_head = true;  // the page's top at the sheet's head edge
  };
  // A sheet, with faces a and b and edges head and foot, as it lies in a stack.
  struct Sheet {
    int id = 0;
    Face a, b;
    bool a_up = true;
    bool head_leading = true;  // in the tray: the head goes into the printer first
    Face& up() { return a_up ? a : b; }
    Face& down() { return a_up ? b : a; }
    const Face& up() const { return a_up ? a : b; }
    const Face& down() const { return a_up ? b : a; }
  };

  // `rotates`: the printer turns a page when the job asks (a raw queue does not).
  PaperSimulator(const PaperPath& printer, bool rotates) : printer_(printer), rotates_(rotates) {
    for (int i = 0; i < fresh_paper; ++i) tray_.push_back(fresh_sheet());
  }

  // The printer prints one page (or a blank one) on the tray's top sheet, turned
  // round when `rotated` is asked and the printer can.
  void print(int page, bool rotated) {
    if (tray_.empty()) {
      faults_.push_back("page " + std::to_string(page) + ": the tray is empty");
      return;
    }
    Sheet sheet = tray_.back();
    tray_.pop_back();
    if (reloaded_ && sheet.a.page == unprinted && sheet.b.page == unprinted) ++fresh_taken_in_pass_;
    const bool printed_a = (printer_.tray == Tray::up) == sheet.a_up;
    Face& face = printed_a ? sheet.a : sheet.b;
    if (face.page != unprinted)
      faults_.push_back("page " + std::to_string(page) + " printed over page " + std::to_string(face.page));
    const bool top_leading = (printer_.turn == Turn::upright) != (rotated && rotates_);
    face.page = page;
    face.top_at_head = top_leading == sheet.head_leading;
    sheet.a_up = printed_a == (printer_.output == Output::up);
    output_.push_back(sheet);
  }

  // The user takes the output and puts it into the tray, over what is left there:
  // turned over like the page of a book or not, and then the tops of the printed
  // pages going in first, or their bottoms.
  void reload(StackMove move, bool tops_first) {
    std::vector<Sheet> stack = take_output(move);
    if (!stack.empty()) {
      // The stack is turned round end to end as a whole, as its top sheet shows.
      const Sheet& top = stack.back();
      const bool top_leading = printed_face(top).top_at_head == top.head_leading;
      if (top_leading != tops_first)
        for (Sheet& s : stack) s.head_leading = !s.head_leading;
    }
    reloaded_ = true;
    fresh_taken_in_pass_ = 0;
    for (Sheet& s : stack) tray_.push_back(s);
  }

  // The finished stack, turned over or not as the last window said; from the top.
  std::vector<Sheet> finish(StackMove move) {
    std::vector<Sheet> stack = take_output(move);
    return std::vector<Sheet>(stack.rbegin(), stack.rend());
  }

  // Printed sheets still in the tray (put back and not taken), and fresh sheets taken
  // since the last reload (a back pulled unasked onto clean paper).
  int printed_left_in_tray() const {
    int left = 0;
    for (const Sheet& s : tray_)
      if (s.a.page != unprinted || s.b.page != unprinted) ++left;
    return left;
  }
  int fresh_taken_since_reload() const { return fresh_taken_in_pass_; }
  const std::vector<std::string>& faults() const { return faults_; }
  std::vector<Sheet>& output() { return output_; }
  std::vector<Sheet>& tray() { return tray_; }
  Sheet fresh_sheet() { return Sheet{++next_id_, {}, {}, true, true}; }

  // The face of a sheet that has something on it, the up one when both have.
  static const Face& printed_face(const Sheet& s) {
    return s.up().page != unprinted || s.down().page == unprinted ? s.up() : s.down();
  }

 private:
  static constexpr int fresh_paper = 100;

  std::vector<Sheet> take_output(StackMove move) {
    std::vector<Sheet> stack;
    stack.swap(output_);
    if (move == StackMove::turn_over) {
      std::reverse(stack.begin(), stack.end());
      for (Sheet& s : stack) s.a_up = !s.a_up;
    }
    return stack;
  }

  PaperPath printer_;
  bool rotates_;
  std::vector<Sheet> tray_;    // the top sheet last
  std::vector<Sheet> output_;  // the top sheet last
  std::vector<std::string> faults_;
  int next_id_ = 0;
  bool reloaded_ = false;  // a printed stack went back into the tray
  int fresh_taken_in_pass_ = 0;
};

}  // namespace pagetwin::testing_support
