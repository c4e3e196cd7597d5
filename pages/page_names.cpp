/*
 * Turns a typed input path into its two page file names by swapping parts of the split path and
 * joining them again.
 */
#include "pages/page_names.h"

#include "platform/dos_path.h"

namespace pagetwin {

std::string upper_ascii(std::string_view text) {
  std::string out(text);
  // Range tests on ASCII keep the result the same in any locale.
  for (char& ch : out)
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  return out;
}

std::string page_file_name(std::string_view typed_path, std::string_view extension, std::string_view output_dir) {
  PathParts parts = split_path(typed_path);
  if (!output_dir.empty()) {
    parts.directory = std::string(output_dir);
    // "out" becomes "out/", while "out/" stays as it is.
    if (!output_dir.ends_with('/')) parts.directory += '/';
  }
  // Inputs differing only in case or extension share page files: a.txt and A.doc both give A.1ST.
  parts.base = upper_ascii(parts.base);
  parts.extension = std::string(extension);
  return join_path(parts);
}

PageFileNames page_file_names(std::string_view typed_path, std::string_view output_dir) {
  return {page_file_name(typed_path, odd_extension, output_dir),
          page_file_name(typed_path, even_extension, output_dir)};
}

}  // namespace pagetwin
