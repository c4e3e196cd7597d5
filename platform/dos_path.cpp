#include "platform/dos_path.h"

namespace pagetwin {

PathParts split_path(std::string_view path) {
  PathParts parts;
  const size_t slash = path.rfind('/');
  const size_t name_start = slash == std::string_view::npos ? 0 : slash + 1;
  parts.directory = std::string(path.substr(0, name_start));
  const std::string_view name = path.substr(name_start);
  // Dots that begin a name are part of it, as in ".profile": a hidden file's name
  // is not taken for an extension.
  const size_t first = name.find_first_not_of('.');
  const size_t dot = first == std::string_view::npos ? std::string_view::npos : name.rfind('.');
  if (dot == std::string_view::npos || dot < first) {
    parts.base = std::string(name);
  } else {
    parts.base = std::string(name.substr(0, dot));
    parts.extension = std::string(name.substr(dot));
  }
  return parts;
}

std::string join_path(const PathParts& parts) { return parts.directory + parts.base + parts.extension; }

}  // namespace pagetwin
