// A file read in binary mode, a line at a time, with positioning: the help files.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace pagetwin {

class BinaryReader {
 public:
  BinaryReader() = default;
  ~BinaryReader() { close(); }
  BinaryReader(const BinaryReader&) = delete;
  BinaryReader& operator=(const BinaryReader&) = delete;

  // Opens a regular file; anything else is refused, as with the text reader.
  bool open(const std::string& path);
  void close();
  bool is_open() const { return file_ != nullptr; }
  // At most `max_bytes` bytes, stopping after a line feed; false at the end of the file.
  bool read_line(std::string& line, size_t max_bytes);
  // Sets the position; false (and the position unchanged) for a negative offset.
  bool seek(long offset);
  long tell() const;

 private:
  std::FILE* file_ = nullptr;
};

}  // namespace pagetwin
