#include "platform/dos_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cassert>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/columns.h"
#include "platform/open_file.h"
#include "platform/signal_trap.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pagetwin {

namespace {
// Bytes past each block that the line mover's fixed-size loads and stores may touch:
// a 64-byte chunk loaded at the data's last byte, a line copied as 96 bytes and
// then in 32-byte steps, a prefix stored as 16 bytes.
constexpr size_t block_slack = 256;
constexpr size_t chunk_size = 64;
constexpr size_t prefix_store = 16;  // a prefix up to this long is stored as this many bytes
constexpr size_t block_alignment = 4096;

// A block of `size` bytes and its slack, starting on a page. The kernel's
// copies between the page cache and a block run several times faster when the
// block lies on a page as the cache does.
void* new_block(size_t size) {
  const size_t whole = (size + block_slack + block_alignment - 1) / block_alignment * block_alignment;
  void* block = std::aligned_alloc(block_alignment, whole);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

// Bit i is set when p[i] ends a plain line's fast move: a line feed, a carriage
// return, a Ctrl-Z, a tab (whose columns need counting) or `extra_stop` (a line
// feed when no other byte is wanted). Reads 64 bytes.
inline uint64_t stop_mask(const unsigned char* p, char extra_stop) {
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i z = _mm_set1_epi8(static_cast<char>(ctrl_z));
  const __m128i tab = _mm_set1_epi8('\t');
  const __m128i extra = _mm_set1_epi8(extra_stop);
  uint64_t mask = 0;
  for (int i = 0; i < 4; ++i) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
    const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)),
                                     _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, z), _mm_cmpeq_epi8(v, tab)),
                                                  _mm_cmpeq_epi8(v, extra)));
    mask |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(hit))) << (16 * i);
  }
  return mask;
#else
  uint64_t mask = 0;
  for (size_t i = 0; i < chunk_size; ++i) {
    const unsigned char ch = p[i];
    if (ch == '\n' || ch == '\r' || ch == ctrl_z || ch == '\t' || ch == static_cast<unsigned char>(extra_stop))
      mask |= uint64_t{1} << i;
  }
  return mask;
#endif
}

// Whether p[0, size) is all ASCII, so that its bytes are its characters.
inline bool all_ascii(const unsigned char* p, size_t size) {
  unsigned char any = 0;
  for (size_t i = 0; i < size; ++i) any |= p[i];
  return any < 0x80;
}

// Index of the first line feed, carriage return, Ctrl-Z or tab in p[0, size), or
// size. Reads up to 63 bytes past p + size.
inline size_t first_stop(const unsigned char* p, size_t size) {
  for (size_t i = 0; i < size; i += chunk_size) {
    const uint64_t mask = stop_mask(p + i, '\n');
    if (mask != 0) {
      const size_t at = i + static_cast<size_t>(std::countr_zero(mask));
      return at < size ? at : size;
    }
  }
  return size;
}

void set_error(std::string* error, int err) {
  if (error != nullptr) *error = std::strerror(err);
}

// Gives `block` its memory unless it has it; false, with the reason, when memory ran
// out. Done before a file is opened, so a failure leaves no file behind.
template <typename Block>
bool ensure_block(Block& block, size_t size, std::string* error) {
  if (block) return true;
  try {
    block.reset(static_cast<typename Block::element_type*>(new_block(size)));
  } catch (const std::bad_alloc&) {
    set_error(error, ENOMEM);
    return false;
  }
  return true;
}

FileIdentity identity_of_fd(int fd) {
  struct stat st {};
  if (fd < 0 || fstat(fd, &st) != 0) return {};
  return FileIdentity{st.st_dev, st.st_ino, true};
}

// The identity of what the name itself stands for, a symbolic link not followed.
FileIdentity identity_of_name(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return {};
  return FileIdentity{st.st_dev, st.st_ino, true};
}
}  // namespace

const char* special_file_kind(mode_t mode) {
  if (S_ISREG(mode)) return nullptr;
  if (S_ISLNK(mode)) return "a symbolic link";
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  return "not a regular file";
}

void BlockFree::operator()(void* block) const { std::free(block); }

FileIdentity identity_of_path(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return {};
  return FileIdentity{st.st_dev, st.st_ino, true};
}

DosTextReader::DosTextReader() = default;
DosTextReader::~DosTextReader() { close(); }

bool DosTextReader::open(const std::string& path, std::string* error) {
  close();
  if (!ensure_block(block_, read_block_size, error)) return false;
  // The input is read twice (sampled, then split), so only a regular file will do,
  // or a pipe, which keeps what the sample took: a directory cannot be read, and a
  // device could lose what the sample took.
  const int fd = open_regular_file(path, error, &pipe_);
  if (fd < 0) return false;
  keeping_ = pipe_;
  kept_.clear();
  replayed_ = 0;
  // Read from start to end: the kernel may read further ahead.
  posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  fd_ = fd;
  pos_ = end_ = 0;
  at_end_ = false;
  read_error_ = 0;
  lines_ended_ = last_line_ = 0;
  widths_ = LineWidths{widths_.fold_width};
  return true;
}

void DosTextReader::replay() {
  keeping_ = false;
  replayed_ = 0;
  pos_ = end_ = 0;
  at_end_ = false;
  lines_ended_ = last_line_ = 0;
  widths_ = LineWidths{widths_.fold_width};
}

void DosTextReader::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

FileIdentity DosTextReader::identity() const { return identity_of_fd(fd_); }

FileStamp DosTextReader::stamp() const {
  struct stat st {};
  if (fd_ < 0 || fstat(fd_, &st) != 0) return {};
  return FileStamp{st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec, true};
}

bool DosTextReader::refill() {
  const size_t rest = end_ - pos_;
  if (pos_ > 0) std::memmove(block_.get(), block_.get() + pos_, rest);
  pos_ = 0;
  end_ = rest;
  while (!at_end_ && fd_ >= 0) {
    if (!keeping_ && replayed_ < kept_.size()) {
      const size_t got = std::min(kept_.size() - replayed_, read_block_size - rest);
      std::memcpy(block_.get() + rest, kept_.data() + replayed_, got);
      replayed_ += got;
      end_ = rest + got;
      if (replayed_ == kept_.size()) {
        std::string().swap(kept_);  // read again whole: the pipe goes on from here
        replayed_ = 0;
      }
      break;
    }
    const ssize_t got = ::read(fd_, block_.get() + rest, read_block_size - rest);
    if (got > 0) {
      if (keeping_) kept_.append(reinterpret_cast<const char*>(block_.get() + rest), static_cast<size_t>(got));
      end_ = rest + static_cast<size_t>(got);
      break;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) read_error_ = errno;
    at_end_ = true;
  }
  // Zeros behind the data: the chunk loads and copies that run past its end find
  // neither a stop byte left from the block before nor an undefined byte.
  std::memset(block_.get() + end_, 0, block_slack);
  return pos_ < end_;
}

bool DosTextReader::read_line(std::string_view& line) {
  if (pos_ == end_ && !refill()) {
    line = {};
    return false;
  }
  // Fast paths: one scan of up to 131 bytes finds the first line feed, carriage
  // return, Ctrl-Z or tab. A line feed with none of the others before it ends a line
  // of at most 131 bytes, so of at most 131 characters, taken as it is and not copied
  // when it lies whole in the block.
  const unsigned char* const begin = block_.get() + pos_;
  const size_t available = end_ - pos_;
  const size_t span = available < max_line_length ? available : max_line_length;
  const size_t first = first_stop(begin, span);
  if (first < span && begin[first] == '\n') {
    pos_ += first + 1;
    line = std::string_view(reinterpret_cast<const char*>(begin), first + 1);
    last_line_ = ++lines_ended_;
    return true;
  }
  // A DOS line end: the first carriage return stands just before the line feed.
  if (first + 1 < span && begin[first] == '\r' && begin[first + 1] == '\n') {
    std::memcpy(line_, begin, first);
    line_[first] = '\n';
    pos_ += first + 2;
    line = std::string_view(line_, first + 1);
    last_line_ = ++lines_ended_;
    return true;
  }
  // A piece of 131 ASCII characters that the line goes on after, given its line feed.
  if (first == max_line_length && available > max_line_length && begin[max_line_length] != '\r' &&
      begin[max_line_length] != ctrl_z && all_ascii(begin, max_line_length)) {
    std::memcpy(line_, begin, max_line_length);
    line_[max_line_length] = '\n';
    pos_ += max_line_length;
    line = std::string_view(line_, max_line_length + 1);
    last_line_ = lines_ended_ + 1;
    return true;
  }
  return read_line_by_character(line);
}

bool DosTextReader::read_line_by_character(std::string_view& line) {
  size_t n = 0;       // bytes gathered in line_
  size_t column = 0;  // columns they take
  bool piece = false;
  for (;;) {
    // A character is read whole: the block's last bytes move to its start first.
    if (end_ - pos_ < max_character_size && !at_end_) refill();
    if (pos_ == end_) break;
    const unsigned char* const p = block_.get() + pos_;
    const unsigned char ch = *p;
    if (ch == '\r') {
      ++pos_;
      continue;
    }
    if (ch == ctrl_z) {
      at_end_ = true;
      pos_ = end_;
      break;
    }
    const size_t size = ch < 0x80 ? 1 : character_size(p, end_ - pos_);
    const size_t width = ch == '\t' ? tab_width(column) : 1;
    if (column + width > max_line_length) {
      piece = true;
      break;
    }
    std::memcpy(line_ + n, p, size);
    n += size;
    pos_ += size;
    column += width;
    if (ch == '\n') break;
  }
  last_line_ = lines_ended_ + 1;
  if (piece)
    line_[n++] = '\n';
  else if (n != 0 && line_[n - 1] == '\n')
    ++lines_ended_;
  line = std::string_view(line_, n);
  return n != 0;
}

size_t DosTextReader::move_plain_lines(DosAppendWriter& out, std::string_view prefix, const char* padded_prefix,
                                       size_t max_lines, char extra_stop) {
  // The stop bytes of one 64-byte chunk of the block at a time, found in one pass,
  // instead of a search for each line; a line that is not plain (a carriage return,
  // a Ctrl-Z, a tab or the stop byte before its line feed, more than 131 bytes, the
  // end of the block before its line feed, no room in the writer's block) is left
  // for read_line. A plain line of at most 131 bytes has at most 131 characters.
  const std::span<char> room = out.reserve();
  if (room.empty()) return 0;
  const unsigned char* const block = block_.get();
  const size_t prefix_size = prefix.size();
  size_t pos = pos_;
  size_t used = 0;  // of the room
  size_t moved = 0;
  size_t base = pos & ~(chunk_size - 1);
  uint64_t mask = stop_mask(block + base, extra_stop) & (~uint64_t{0} << (pos - base));
  while (moved < max_lines) {
    while (mask == 0) {
      base += chunk_size;
      if (base >= end_ || base - pos >= max_line_length) goto done;
      mask = stop_mask(block + base, extra_stop);
    }
    {
      const size_t stop = base + static_cast<size_t>(std::countr_zero(mask));
      if (block[stop] != '\n') break;
      const size_t take = stop - pos + 1;
      if (take > max_line_length || prefix_size + take + 1 > room.size() - used) break;
      // Fixed-size copies, over-long by design: what they write past the line is
      // written over by the line's CR LF and what follows; the blocks' slack takes the rest.
      char* to = room.data() + used;
      if (padded_prefix != nullptr)
        std::memcpy(to, padded_prefix, prefix_store);
      else
        std::memcpy(to, prefix.data(), prefix_size);
      to += prefix_size;
      std::memcpy(to, block + pos, 96);  // most lines whole, without a branch on their length
      for (size_t i = 96; i < take; i += 32) std::memcpy(to + i, block + pos + i, 32);
      to[take - 1] = '\r';
      to[take] = '\n';
      used += prefix_size + take + 1;
      widths_.note(prefix_size + take - 1, ++lines_ended_);
      pos = stop + 1;
      mask &= mask - 1;
      ++moved;
    }
  }
done:
  pos_ = pos;
  if (moved != 0) last_line_ = lines_ended_;
  out.commit(used);
  return moved;
}

CopyResult DosTextReader::copy_lines(DosAppendWriter& out, std::string_view prefix, size_t max_lines,
                                     StopByte stop_byte, bool expand_tabs) {
  // Every line holds a line feed but the last, and the fast move would not stop at it.
  assert(stop_byte != '\n' && "a line feed is no stop byte");
  CopyResult result;
  // A prefix holding a line feed goes through write(), which makes it CR LF.
  const bool movable = prefix.find('\n') == std::string_view::npos;
  const char extra_stop = stop_byte.value_or('\n');
  std::string expanded;
  char padded[prefix_store] = {};
  const bool short_prefix = prefix.size() <= prefix_store;
  if (short_prefix && !prefix.empty()) std::memcpy(padded, prefix.data(), prefix.size());
  while (result.moved < max_lines) {
    if (movable && pos_ < end_) {
      result.moved +=
          move_plain_lines(out, prefix, short_prefix ? padded : nullptr, max_lines - result.moved, extra_stop);
      if (result.moved == max_lines) break;
    }
    std::string_view line;
    if (!read_line(line)) break;
    if (stop_byte && line.find(*stop_byte) != std::string_view::npos) {
      result.held = true;
      result.held_line = line;
      break;
    }
    out.write(prefix);
    // Only lines that hold a tab reach this write; the fast move stops at them.
    if (expand_tabs && line.find('\t') != std::string_view::npos) {
      expanded.clear();
      append_tabs_expanded(line, expanded);
      out.write(expanded);
    } else {
      out.write(line);
    }
    widths_.note(prefix.size() + line_columns(line) - (line.back() == '\n' ? 1 : 0), last_line_);
    ++result.moved;
  }
  return result;
}

DosAppendWriter::DosAppendWriter() = default;
DosAppendWriter::~DosAppendWriter() { close(); }

bool DosAppendWriter::open(const std::string& path, std::string* error) {
  close();
  created_ = false;
  special_kind_ = nullptr;
  write_error_ = 0;
  if (!ensure_block(block_, write_block_size, error)) return false;
  // What is not a regular file is refused before it is opened: opening a device may
  // do something of its own, and a link planted in a shared directory would send
  // the pages into any file that the user may write.
  const auto refuse_special = [&](mode_t mode) {
    special_kind_ = special_file_kind(mode);
    if (error != nullptr) *error = special_kind_;
    return false;
  };
  struct stat st {};
  if (lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return refuse_special(st.st_mode);
  // O_NOFOLLOW and the look at the open file stop a name swapped in meanwhile; a
  // FIFO that nothing reads fails at once (ENXIO) instead of waiting.
  int fd = open_without_waiting(path, O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
  if (fd < 0 && errno == ENOENT) {
    fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
    created_ = fd >= 0;
    // Another run created it in between: it is opened as it stands (and its lock tells).
    if (fd < 0 && errno == EEXIST)
      fd = open_without_waiting(path, O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
  }
  if (fd < 0) {
    const int err = errno;
    if (lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return refuse_special(st.st_mode);
    set_error(error, err);
    return false;
  }
  if (fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    set_error(error, err);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return refuse_special(st.st_mode);
  }
  used_ = 0;
  mark_ = 0;
  fd_ = fd;
  return true;
}

bool DosAppendWriter::lock(const std::string& path) {
  if (fd_ < 0) return false;
  if (flock(fd_, LOCK_EX | LOCK_NB) != 0) return errno != EWOULDBLOCK;
  locked_ = true;
  // The run that held the lock before may have taken away the file it made and
  // left empty, which this open then still reaches.
  return identity_of_name(path) == identity();
}

FileIdentity DosAppendWriter::identity() const { return identity_of_fd(fd_); }

std::span<char> DosAppendWriter::reserve() {
  if (fd_ < 0 || write_error_ != 0) return {};
  return {block_.get() + used_, write_block_size - used_};
}

void DosAppendWriter::put(const char* data, size_t size) {
  if (size <= write_block_size - used_) {
    std::memcpy(block_.get() + used_, data, size);
    used_ += size;
    return;
  }
  while (size > 0) {
    if (used_ == write_block_size && !make_room()) return;
    const size_t room = write_block_size - used_;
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
    if (before + 2 <= write_block_size - used_) {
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
    // Once an exit signal has come (it interrupts a write that waits), the program is
    // ending: a file that takes nothing more now, such as a pipe that nobody reads,
    // fails the write instead of holding the program for ever. A regular file still
    // takes every byte.
    if (exit_requested()) fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
    const ssize_t put = ::write(fd_, block_.get() + done, used_ - done);
    if (put > 0) {
      done += static_cast<size_t>(put);
    } else if (put < 0 && errno == EINTR) {
      continue;
    } else if (put < 0 && errno == EAGAIN && exit_requested()) {
      write_error_ = EINTR;
    } else {
      write_error_ = put < 0 ? errno : ENOSPC;
    }
  }
  used_ = 0;
  mark_ = 0;
  return write_error_ == 0;
}

bool DosAppendWriter::make_room() {
  // A page that fills the whole block goes out in part: its end is not in sight.
  const bool written = mark_ > 0 ? flush_to_mark() : flush();
  if (partner_ != nullptr) partner_->flush_to_mark();
  return written;
}

bool DosAppendWriter::flush_to_mark() {
  const size_t end = mark_, kept = used_ - mark_;
  used_ = end;
  flush();
  // What the page begun has so far moves to the block's start; at most a page.
  if (kept > 0) std::memmove(block_.get(), block_.get() + end, kept);
  used_ = kept;
  return write_error_ == 0;
}

bool DosAppendWriter::close() {
  if (partner_ != nullptr) partner_->partner_ = nullptr;
  partner_ = nullptr;
  if (fd_ < 0) return write_error_ == 0;
  flush();
  // The lock goes with the descriptor.
  if (::close(fd_) != 0 && write_error_ == 0) write_error_ = errno;
  fd_ = -1;
  locked_ = false;
  return write_error_ == 0;
}

}  // namespace pagetwin
