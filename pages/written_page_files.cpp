/*
 * Records the device and inode of a split's page files once it is done, and checks a later split's
 * page files against those records.
 */
#include "pages/written_page_files.h"

namespace pagetwin {

void WrittenPageFiles::note(const PageFileNames& names, const std::string& input) {
  for (const std::string* name : {&names.odd, &names.even}) {
    const FileIdentity file = identity_of_path(*name);
    // A failed stat() leaves `known` false, so no entry lacks a real identity.
    if (file.known) written_.push_back({file, *name, input});
  }
}

std::optional<std::string> WrittenPageFiles::refusal(const PageFileNames& names) const {
  for (const std::string* name : {&names.odd, &names.even}) {
    // stat() follows links, so a second name for a written file still matches.
    const FileIdentity file = identity_of_path(*name);
    for (const Written& w : written_)
      if (w.file == file)
        return "its page file " + *name + (*name == w.name ? "" : " (" + w.name + ")") + " holds the pages of " +
               w.input + ", written in this run; nothing was written";
  }
  return std::nullopt;
}

}  // namespace pagetwin
