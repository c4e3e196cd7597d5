// Paths taken apart as DOS-style names are on this file system: the directory is
// everything up to the last '/', kept exactly as typed; the extension is the last
// component's part from its last dot (dots that begin a name belong to it, as in
// ".profile"); there is no drive and nothing is cut.
#pragma once

#include <string>
#include <string_view>

namespace pagetwin {

struct PathParts {
  std::string directory;  // with its trailing '/', or empty
  std::string base;
  std::string extension;  // with its leading '.', or empty
};

PathParts split_path(std::string_view path);
std::string join_path(const PathParts& parts);

}  // namespace pagetwin
