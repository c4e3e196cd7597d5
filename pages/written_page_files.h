// The page files that one call of the program has written, by identity, so that a
// pair of page files takes the pages of one input per call: another input's pages
// would be merged into them (or, with --replace, would replace them). Two inputs
// reach one pair of page files through names that differ (a pipe and another pipe,
// both named after standard input; /dev/stdin twice; --name against a file; a hard
// link), so the page files themselves are compared, never the inputs.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "pages/page_names.h"
#include "platform/file_identity.h"

namespace pagetwin {

class WrittenPageFiles {
 public:
  // After a split: its page files (`names`, as the split named them) hold pages of
  // `input` (as typed). Files not there (a split that left nothing behind) are not noted.
  void note(const PageFileNames& names, const std::string& input);

  // Before a split: why its page files (`names`, as the split would name them) may
  // not take its pages, in a message's words; empty when they may. Either page file
  // that is one of those written in this call, under any name, refuses the pair.
  std::optional<std::string> refusal(const PageFileNames& names) const;

 private:
  struct Written {
    FileIdentity file;
    std::string name;   // the page file as the split named it
    std::string input;  // the input whose pages it holds
  };
  std::vector<Written> written_;
};

}  // namespace pagetwin
