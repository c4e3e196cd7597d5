// Names of the page files: the input's directory as typed (or the directory asked
// for), its base name with ASCII letters upper-cased and never cut, then .1ST or .2ND.
#pragma once

#include <string>
#include <string_view>

namespace pagetwin {

inline constexpr std::string_view odd_extension = ".1ST";
inline constexpr std::string_view even_extension = ".2ND";

// ASCII letters upper-cased; every other byte unchanged.
std::string upper_ascii(std::string_view text);

// The name of a page file for the typed input path: its directory as typed (or
// `output_dir` when one is given), its base name upper-cased, and `extension` in
// place of its own.
std::string page_file_name(std::string_view typed_path, std::string_view extension, std::string_view output_dir = {});

// Both page files of the typed input path, named as page_file_name names them.
struct PageFileNames {
  std::string odd;
  std::string even;
};
PageFileNames page_file_names(std::string_view typed_path, std::string_view output_dir = {});

}  // namespace pagetwin
