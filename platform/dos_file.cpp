#include "platform/dos_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace pagetwin {

namespace {
constexpr size_t block_size = 1 << 20;

void set_error(std::string* error, int err) {
  if (error != nullptr) *error = std::strerror(err);
}

FileIdentity identity_of_fd(int fd) {
  struct stat st {};
  if (fd < 0 || fstat(fd, &st) != 0) return {};
  return FileIdentity{st.st_dev, st.st_ino, true};
}

// Opens without waiting: a FIFO with nothing at its other end would otherwise hold
// the open for good, the screen frozen and no key heard. What follows the open
// waits again as usual.
int open_without_waiting(const std::string& path, int flags, mode_t mode = 0) {
  const int fd = ::open(path.c_str(), flags | O_NONBLOCK, mode);
  if (fd >= 0) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}
}  // namespace

FileIdentity identity_of_path(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return {};
  return FileIdentity{st.st_dev, st.st_ino, true};
}

DosTextReader::DosTextReader() = default;
DosTextReader::~DosTextReader() { close(); }

bool DosTextReader::open(const std::string& path, std::string* error) {
  close();
  const int fd = open_without_waiting(path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    set_error(error, errno);
    return false;
  }
  // The input is read twice (sampled, then split), so only a regular file will do:
  // a directory cannot be read, and a FIFO or device would lose what the sample took.
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    ::close(fd);
    if (error != nullptr) *error = err == EISDIR ? std::strerror(err) : "not a regular file";
    return false;
  }
  if (!block_) block_ = std::make_unique_for_overwrite<unsigned char[]>(block_size);
  fd_ = fd;
  pos_ = end_ = 0;
  at_end_ = false;
  read_error_ = 0;
  return true;
}

void DosTextReader::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

FileIdentity DosTextReader::identity() const { return identity_of_fd(fd_); }

size_t DosTextReader::next_special() {
  // Found once for a stretch of the block, not once a line: most text holds no
  // carriage return or Ctrl-Z at all, and a DOS text holds one a line.
  if (!scanned_ || special_ < pos_) {
    const unsigned char* const begin = block_.get() + pos_;
    const size_t size = end_ - pos_;
    const auto* cr = static_cast<const unsigned char*>(std::memchr(begin, '\r', size));
    const size_t cr_at = cr != nullptr ? static_cast<size_t>(cr - block_.get()) : end_;
    if (!scanned_ || ctrl_z_ < pos_) {
      const auto* z = static_cast<const unsigned char*>(std::memchr(begin, ctrl_z, size));
      ctrl_z_ = z != nullptr ? static_cast<size_t>(z - block_.get()) : end_;
    }
    special_ = cr_at < ctrl_z_ ? cr_at : ctrl_z_;
    scanned_ = true;
  }
  return special_;
}

size_t DosTextReader::next_formfeed() {
  if (!formfeed_scanned_ || formfeed_ < pos_) {
    const auto* ff = static_cast<const unsigned char*>(std::memchr(block_.get() + pos_, '\f', end_ - pos_));
    formfeed_ = ff != nullptr ? static_cast<size_t>(ff - block_.get()) : end_;
    formfeed_scanned_ = true;
  }
  return formfeed_;
}

bool DosTextReader::refill() {
  if (at_end_ || fd_ < 0) return false;
  for (;;) {
    const ssize_t got = ::read(fd_, block_.get(), block_size);
    if (got > 0) {
      pos_ = 0;
      end_ = static_cast<size_t>(got);
      scanned_ = false;
      formfeed_scanned_ = false;
      return true;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) read_error_ = errno;
    at_end_ = true;
    return false;
  }
}

bool DosTextReader::read_line(std::string_view& line) {
  size_t n = 0;  // characters gathered in line_ so far
  for (;;) {
    if (pos_ == end_ && !refill()) break;
    const unsigned char* const begin = block_.get() + pos_;
    const size_t room = max_line_length - n;
    const size_t available = end_ - pos_;
    const size_t span = available < room ? available : room;
    // Fast path: find the line feed; when no carriage return or Ctrl-Z stands before
    // it, the stretch is taken as it is, and a line lying whole in the block is not copied.
    const auto* lf = static_cast<const unsigned char*>(std::memchr(begin, '\n', span));
    const size_t take = lf != nullptr ? static_cast<size_t>(lf - begin) + 1 : span;
    if (pos_ + take <= next_special()) {
      pos_ += take;
      if (n == 0 && (lf != nullptr || take == max_line_length)) {
        line = std::string_view(reinterpret_cast<const char*>(begin), take);
        return true;
      }
      std::memcpy(line_ + n, begin, take);
      n += take;
      if (lf != nullptr || n == max_line_length) break;
      continue;
    }
    // A DOS line end: the only carriage return stands just before the line feed.
    if (lf != nullptr && next_special() == pos_ + take - 2 && begin[take - 2] == '\r') {
      std::memcpy(line_ + n, begin, take - 2);
      n += take - 2;
      line_[n++] = '\n';
      pos_ += take;
      break;
    }
    // Slow path, byte by byte: carriage returns are dropped and a Ctrl-Z ends the input.
    const unsigned char* p = begin;
    const unsigned char* const stop = block_.get() + end_;
    while (p != stop && n < max_line_length) {
      const unsigned char ch = *p++;
      if (ch == '\r') continue;
      if (ch == ctrl_z) {
        at_end_ = true;
        pos_ = end_;
        line = std::string_view(line_, n);
        return n != 0;
      }
      line_[n++] = static_cast<char>(ch);
      if (ch == '\n') {
        pos_ = static_cast<size_t>(p - block_.get());
        line = std::string_view(line_, n);
        return true;
      }
    }
    pos_ = static_cast<size_t>(p - block_.get());
    if (n == max_line_length) break;
  }
  line = std::string_view(line_, n);
  return n != 0;
}

CopyResult DosTextReader::copy_lines(DosAppendWriter& out, std::string_view prefix, size_t max_lines,
                                     bool hold_formfeed_lines) {
  CopyResult result;
  while (result.moved < max_lines) {
    // Fast path: a whole line in the block, with no carriage return, Ctrl-Z or (when
    // held back) formfeed in it, goes straight from block to block behind the prefix.
    if (pos_ < end_ && out.fd_ >= 0 && out.write_error_ == 0) {
      const unsigned char* const begin = block_.get() + pos_;
      const size_t available = end_ - pos_;
      const size_t span = available < max_line_length ? available : max_line_length;
      const auto* found = static_cast<const unsigned char*>(std::memchr(begin, '\n', span));
      if (found != nullptr) {
        const size_t lf = static_cast<size_t>(found - block_.get());
        const size_t take = lf - pos_ + 1;
        const size_t needed = prefix.size() + take + 1;
        if (lf < next_special() && (!hold_formfeed_lines || lf < next_formfeed()) && needed <= block_size - out.used_) {
          char* to = out.block_.get() + out.used_;
          if (!prefix.empty()) std::memcpy(to, prefix.data(), prefix.size());
          to += prefix.size();
          std::memcpy(to, block_.get() + pos_, take - 1);
          to[take - 1] = '\r';
          to[take] = '\n';
          out.used_ += needed;
          pos_ += take;
          ++result.moved;
          continue;
        }
      }
    }
    std::string_view line;
    if (!read_line(line)) break;
    if (hold_formfeed_lines && line.find('\f') != std::string_view::npos) {
      result.held = true;
      result.held_line = line;
      break;
    }
    out.write(prefix);
    out.write(line);
    ++result.moved;
  }
  return result;
}

DosAppendWriter::DosAppendWriter() = default;
DosAppendWriter::~DosAppendWriter() { close(); }

bool DosAppendWriter::open(const std::string& path, std::string* error) {
  close();
  created_ = false;
  write_error_ = 0;
  // A FIFO that nothing reads fails here at once (ENXIO) instead of waiting.
  int fd = open_without_waiting(path, O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY);
  if (fd < 0 && errno == ENOENT) {
    fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    created_ = fd >= 0;
  }
  if (fd < 0) {
    set_error(error, errno);
    return false;
  }
  struct stat st {};
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    set_error(error, EISDIR);
    return false;
  }
  if (!block_) block_ = std::make_unique_for_overwrite<char[]>(block_size);
  used_ = 0;
  fd_ = fd;
  return true;
}

FileIdentity DosAppendWriter::identity() const { return identity_of_fd(fd_); }

void DosAppendWriter::put(const char* data, size_t size) {
  if (size <= block_size - used_) {
    std::memcpy(block_.get() + used_, data, size);
    used_ += size;
    return;
  }
  while (size > 0) {
    if (used_ == block_size && !flush()) return;
    const size_t room = block_size - used_;
    const size_t take = size < room ? size : room;
    std::memcpy(block_.get() + used_, data, take);
    used_ += take;
    data += take;
    size -= take;
  }
}

void DosAppendWriter::write(std::string_view text) {
  if (fd_ < 0 || write_error_ != 0) return;
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p != end) {
    const auto* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
    if (lf == nullptr) {
      put(p, static_cast<size_t>(end - p));
      return;
    }
    const size_t before = static_cast<size_t>(lf - p);
    if (before + 2 <= block_size - used_) {
      // The usual case, a line that fits the block: copy it and end it with CR LF.
      std::memcpy(block_.get() + used_, p, before);
      used_ += before;
      block_[used_++] = '\r';
      block_[used_++] = '\n';
    } else {
      put(p, before);
      put("\r\n", 2);
    }
    p = lf + 1;
  }
}

bool DosAppendWriter::flush() {
  if (fd_ < 0) return write_error_ == 0;
  size_t done = 0;
  while (done < used_ && write_error_ == 0) {
    const ssize_t put = ::write(fd_, block_.get() + done, used_ - done);
    if (put > 0) {
      done += static_cast<size_t>(put);
    } else if (put < 0 && errno == EINTR) {
      continue;
    } else {
      write_error_ = put < 0 ? errno : ENOSPC;
    }
  }
  used_ = 0;
  return write_error_ == 0;
}

bool DosAppendWriter::close() {
  if (fd_ < 0) return write_error_ == 0;
  flush();
  if (::close(fd_) != 0 && write_error_ == 0) write_error_ = errno;
  fd_ = -1;
  return write_error_ == 0;
}

bool BinaryReader::open(const std::string& path) {
  close();
  // Only a regular file: a FIFO would hold the open, and a device such as /dev/zero
  // would never end.
  const int fd = open_without_waiting(path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (file_ = fdopen(fd, "rb")) == nullptr) ::close(fd);
  return file_ != nullptr;
}

void BinaryReader::close() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
}

bool BinaryReader::read_line(std::string& line, size_t max_bytes) {
  line.clear();
  if (file_ == nullptr) return false;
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
