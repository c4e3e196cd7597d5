// Fuzzes the help index parser with the pager: the bytes are cut into an index
// file, a help text file and a few keys; every topic of the index is then shown
// with those keys. Nothing may fault, read past a buffer, or loop without end: the
// scripted machine ends the run when its keys are used up.
#include <cstdint>
#include <string>

#include "help/help_index.h"
#include "run/program.h"
#include "scripted_machine.h"
#include "test_support.h"

namespace {

using pagetwin::testing_support::ScratchDir;
using pagetwin::testing_support::write_file;

// One scratch directory for the whole fuzzing run, removed when it ends.
const ScratchDir& work_dir() {
  static const ScratchDir dir;
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pagetwin;
  // Layout of the input: index bytes, 0xFF, help text bytes, 0xFF, key bytes.
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  const size_t cut1 = all.find('\xFF');
  const size_t cut2 = cut1 == std::string_view::npos ? cut1 : all.find('\xFF', cut1 + 1);
  const std::string_view index = all.substr(0, cut1);
  const std::string_view text =
      cut1 == std::string_view::npos ? std::string_view() : all.substr(cut1 + 1, cut2 - cut1 - 1);
  const std::string_view keys = cut2 == std::string_view::npos ? std::string_view() : all.substr(cut2 + 1);

  write_file(work_dir().file("pagetwin.ndx"), std::string(index));
  write_file(work_dir().file("pagetwin.hlp"), std::string(text));

  static const uint16_t key_words[] = {key::pgup, key::esc, key::pgdn, key::enter, 'x', key::f1};
  ScriptedMachine machine;
  for (char k : keys) machine.press(key_words[static_cast<uint8_t>(k) % 6]);
  for (int i = 0; i < 600; ++i) machine.press(key::pgdn);  // enough to page through any topic
  Program p(machine, ProgramConfig{work_dir().path().string()});
  try {
    Help help(p.screen, p.help);
    help.open(work_dir().file("pagetwin"));
    for (int t = 0; t < 8 && t < static_cast<int>(p.help.help_topics.size()); ++t) {
      const std::string name = p.help.help_topics[static_cast<size_t>(t)].name;
      if (!name.empty()) help.show(name);
    }
    help.show("%missing topic\r\n");
  } catch (const ScriptExhausted&) {
  }
  return 0;
}
