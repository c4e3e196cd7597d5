/*
 * Reads a file through one stdio stream: opening replaces the stream, line reads and seeks share
 * its position, and without one they fail.
 */
#include "platform/binary_reader.h"

#include <unistd.h>

#include "platform/open_file.h"

namespace pagetwin {

bool BinaryReader::open(const std::string& path) {
  close();
  const int fd = open_regular_file(path, nullptr);
  if (fd < 0) return false;
  file_ = fdopen(fd, "rb");
  // A failed fdopen leaves the descriptor open, with no stream to close it.
  if (file_ == nullptr) ::close(fd);
  return file_ != nullptr;
}

void BinaryReader::close() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
}

bool BinaryReader::read_line(std::string& line, size_t max_bytes) {
  line.clear();
  if (file_ == nullptr) return false;
  // With max_bytes 4, "abcdef\n" comes as "abcd", then "ef\n"; a zero limit returns false like the
  // end.
  while (line.size() < max_bytes) {
    const int ch = std::getc(file_);
    if (ch == EOF) break;
    line.push_back(static_cast<char>(ch));
    if (ch == '\n') break;
  }
  return !line.empty();
}

bool BinaryReader::seek(long offset) {
  if (file_ == nullptr || offset < 0) return false;
  return std::fseek(file_, offset, SEEK_SET) == 0;
}

long BinaryReader::tell() const { return file_ == nullptr ? -1 : std::ftell(file_); }

}  // namespace pagetwin
