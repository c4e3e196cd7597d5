#include "platform/dos_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cassert>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "platform/columns.h"
#include "platform/open_file.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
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
// Bytes the line mover and write() may put past the point where a writer's block is
// whole; they open the next block. More than the longest line behind any gutter.
constexpr size_t overflow_room = 2048;
// Page ends kept for a cut back beyond which both files are written out at once.
constexpr size_t max_page_ends = 8192;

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
    const __m128i hit = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)),
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, z), _mm_cmpeq_epi8(v, tab)), _mm_cmpeq_epi8(v, extra)));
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

// The stop masks of `chunks` chunks of 64 bytes from p, one to an element of `masks`.
void scan_chunks_portable(const unsigned char* p, size_t chunks, char extra_stop, uint64_t* masks) {
  for (size_t i = 0; i < chunks; ++i) masks[i] = stop_mask(p + i * chunk_size, extra_stop);
}

#if defined(__x86_64__) || defined(__i386__)
// The same in 32-byte steps, for a processor that has AVX2: half the instructions.
[[gnu::target("avx2")]] void scan_chunks_avx2(const unsigned char* p, size_t chunks, char extra_stop, uint64_t* masks) {
  const __m256i lf = _mm256_set1_epi8('\n');
  const __m256i cr = _mm256_set1_epi8('\r');
  const __m256i z = _mm256_set1_epi8(static_cast<char>(ctrl_z));
  const __m256i tab = _mm256_set1_epi8('\t');
  const __m256i extra = _mm256_set1_epi8(extra_stop);
  for (size_t i = 0; i < chunks; ++i, p += chunk_size) {
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    const __m256i low_hit =
        _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(low, lf), _mm256_cmpeq_epi8(low, cr)),
                        _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(low, z), _mm256_cmpeq_epi8(low, tab)),
                                        _mm256_cmpeq_epi8(low, extra)));
    const __m256i high_hit =
        _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(high, lf), _mm256_cmpeq_epi8(high, cr)),
                        _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(high, z), _mm256_cmpeq_epi8(high, tab)),
                                        _mm256_cmpeq_epi8(high, extra)));
    masks[i] = static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(low_hit))) |
               static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(high_hit))) << 32;
  }
}
#endif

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

ChunkScan portable_chunk_scan() { return scan_chunks_portable; }

ChunkScan fastest_chunk_scan() {
#if defined(__x86_64__) || defined(__i386__)
  if (__builtin_cpu_supports("avx2")) return scan_chunks_avx2;
#endif
  return scan_chunks_portable;
}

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

LineReader::LineReader(size_t block_size) : block_size_(block_size), scan_chunks_(fastest_chunk_scan()) {
  assert(block_size >= 4096 && "a block holds several of the longest lines");
}
LineReader::~LineReader() { close(); }

bool LineReader::open(const std::string& path, std::string* error) {
  close();
  if (!ensure_block(block_, block_size_, error)) return false;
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

void LineReader::replay() {
  keeping_ = false;
  replayed_ = 0;
  pos_ = end_ = 0;
  at_end_ = false;
  lines_ended_ = last_line_ = 0;
  widths_ = LineWidths{widths_.fold_width};
}

void LineReader::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

FileIdentity LineReader::identity() const { return identity_of_fd(fd_); }

FileStamp LineReader::stamp() const {
  struct stat st {};
  if (fd_ < 0 || fstat(fd_, &st) != 0) return {};
  return FileStamp{st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec, true};
}

bool LineReader::refill() {
  const size_t rest = end_ - pos_;
  if (pos_ > 0) std::memmove(block_.get(), block_.get() + pos_, rest);
  pos_ = 0;
  end_ = rest;
  while (!at_end_ && fd_ >= 0) {
    if (!keeping_ && replayed_ < kept_.size()) {
      const size_t got = std::min(kept_.size() - replayed_, block_size_ - rest);
      std::memcpy(block_.get() + rest, kept_.data() + replayed_, got);
      replayed_ += got;
      end_ = rest + got;
      if (replayed_ == kept_.size()) {
        std::string().swap(kept_);  // read again whole: the pipe goes on from here
        replayed_ = 0;
      }
      break;
    }
    const ssize_t got = ::read(fd_, block_.get() + rest, block_size_ - rest);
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

bool LineReader::read_line(std::string_view& line) {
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

bool LineReader::read_line_by_character(std::string_view& line) {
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

size_t LineReader::move_plain_lines(PageFileWriter& out, std::string_view prefix, const char* padded_prefix,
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
  // The chunks' masks are scanned a few at a time, ahead of the lines.
  constexpr size_t scan_batch = 16;
  uint64_t masks[scan_batch];
  size_t index = 0, scanned = 0;  // masks[index] is the chunk at base, of `scanned` masks
  const auto scan_from = [&](size_t at) {
    const size_t left = (end_ - at + chunk_size - 1) / chunk_size;  // chunks that start before the end
    scanned = left < scan_batch ? left : scan_batch;
    scan_chunks_(block + at, scanned, extra_stop, masks);
    index = 0;
  };
  size_t base = pos & ~(chunk_size - 1);
  scan_from(base);
  uint64_t mask = masks[0] & (~uint64_t{0} << (pos - base));
  while (moved < max_lines) {
    while (mask == 0) {
      base += chunk_size;
      if (base >= end_ || base - pos >= max_line_length) goto done;
      if (++index == scanned) scan_from(base);
      mask = masks[index];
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

CopyResult LineReader::copy_lines(PageFileWriter& out, std::string_view prefix, size_t max_lines, StopByte stop_byte,
                                  bool expand_tabs) {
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

// The writer's blocks and its thread. The writer fills one block at a time; a whole
// block goes into `queue`, the thread writes the queue's blocks in order and gives
// each back to `spare`. Under `lock`: the queue, the spares, `stopping`.
struct PageFileWriter::Ring {
  struct Full {
    char* data;
    size_t size;
  };
  std::array<std::unique_ptr<char[], BlockFree>, write_ring_blocks> blocks;
  int made = 0;  // blocks allocated so far
  std::mutex lock;
  std::condition_variable queued;    // a block to write, or the end
  std::condition_variable returned;  // a block written
  std::array<Full, write_ring_blocks> queue{};
  size_t queue_head = 0, queue_count = 0;
  std::array<char*, write_ring_blocks> spare{};
  size_t spare_count = 0;
  bool stopping = false;
  std::thread thread;
  bool no_thread = false;  // it could not be started: blocks are written at once
  int fd = -1;
  std::atomic<int> error{0};
  std::atomic<uint64_t> on_disk{0};

  static size_t block_bytes() { return write_block_size + overflow_room; }

  // Writes one block to the file; after an error nothing more is written.
  void write_block(const char* data, size_t size) {
    size_t done = 0;
    while (done < size && error.load(std::memory_order_relaxed) == 0) {
      // A page file is a regular file (anything else is refused before it is opened),
      // so a write never waits for a reader: an exit signal needs no care here.
      const ssize_t put = ::write(fd, data + done, size - done);
      if (put > 0) {
        done += static_cast<size_t>(put);
        on_disk.fetch_add(static_cast<uint64_t>(put), std::memory_order_release);
      } else if (put < 0 && errno == EINTR) {
        continue;
      } else {
        error.store(put < 0 ? errno : ENOSPC);
      }
    }
  }

  void run() {
    for (;;) {
      Full job{};
      {
        std::unique_lock<std::mutex> hold(lock);
        queued.wait(hold, [this] { return queue_count > 0 || stopping; });
        if (queue_count == 0) return;
        job = queue[queue_head];
      }
      write_block(job.data, job.size);
      {
        std::lock_guard<std::mutex> hold(lock);
        queue_head = (queue_head + 1) % write_ring_blocks;
        --queue_count;
        spare[spare_count++] = job.data;
      }
      returned.notify_all();
    }
  }

  // Starts the thread with every signal blocked in it: the signals are the main
  // thread's to take. False when no thread can be had.
  bool start() {
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    try {
      thread = std::thread([this] { run(); });
    } catch (const std::system_error&) {
      no_thread = true;
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return !no_thread;
  }

  // Gives `data` to the thread, or writes it at once without one; the block to fill next.
  char* hand(char* data, size_t size) {
    if (!thread.joinable() && (no_thread || !start())) {
      write_block(data, size);
      return data;
    }
    std::unique_lock<std::mutex> hold(lock);
    queue[(queue_head + queue_count) % write_ring_blocks] = Full{data, size};
    ++queue_count;
    queued.notify_one();
    if (spare_count == 0 && made < write_ring_blocks) {
      try {
        blocks[made].reset(static_cast<char*>(new_block(block_bytes())));
        return blocks[made++].get();
      } catch (const std::bad_alloc&) {
        // The blocks there are will do.
      }
    }
    returned.wait(hold, [this] { return spare_count > 0; });
    return spare[--spare_count];
  }

  // Waits until every block given to the thread is written.
  void drain() {
    std::unique_lock<std::mutex> hold(lock);
    returned.wait(hold, [this] { return queue_count == 0; });
  }

  void stop() {
    if (!thread.joinable()) return;
    {
      std::lock_guard<std::mutex> hold(lock);
      stopping = true;
    }
    queued.notify_one();
    thread.join();
    stopping = false;
  }
};

PageFileWriter::PageFileWriter() = default;
PageFileWriter::~PageFileWriter() { close(); }

bool PageFileWriter::open(const std::string& path, std::string* error) {
  close();
  created_ = false;
  special_kind_ = nullptr;
  if (!ring_) {
    try {
      ring_ = std::make_unique<Ring>();
    } catch (const std::bad_alloc&) {
      set_error(error, ENOMEM);
      return false;
    }
  }
  ring_->error = 0;
  ring_->on_disk = 0;
  if (!ensure_block(ring_->blocks[0], Ring::block_bytes(), error)) return false;
  ring_->made = std::max(ring_->made, 1);
  // Every block made before is spare again: the thread of the last open is stopped.
  ring_->spare_count = 0;
  for (int i = 1; i < ring_->made; ++i) ring_->spare[ring_->spare_count++] = ring_->blocks[i].get();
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
  block_ = ring_->blocks[0].get();
  used_ = 0;
  handed_ = 0;
  start_size_ = static_cast<uint64_t>(st.st_size);
  // The first block ends where the file reaches a multiple of the block size.
  whole_ = write_block_size - static_cast<size_t>(start_size_ % write_block_size);
  fd_ = fd;
  ring_->fd = fd;
  return true;
}

bool PageFileWriter::lock(const std::string& path) {
  if (fd_ < 0) return false;
  if (flock(fd_, LOCK_EX | LOCK_NB) != 0) return errno != EWOULDBLOCK;
  locked_ = true;
  // The run that held the lock before may have taken away the file it made and
  // left empty, which this open then still reaches.
  return identity_of_name(path) == identity();
}

FileIdentity PageFileWriter::identity() const { return identity_of_fd(fd_); }

uint64_t PageFileWriter::on_disk() const { return ring_ ? ring_->on_disk.load(std::memory_order_acquire) : 0; }

bool PageFileWriter::ok() const { return !ring_ || ring_->error.load(std::memory_order_relaxed) == 0; }

int PageFileWriter::write_error() const { return ring_ ? ring_->error.load() : 0; }

std::span<char> PageFileWriter::reserve() {
  if (fd_ < 0 || !ok()) return {};
  return {block_ + used_, whole_ + overflow_room - used_};
}

void PageFileWriter::hand_off() {
  const size_t over = used_ - whole_;
  char* const next = ring_->hand(block_, whole_);
  // Without a thread the block comes straight back: what stands past it moves down.
  if (next == block_)
    std::memmove(next, block_ + whole_, over);
  else
    std::memcpy(next, block_ + whole_, over);
  block_ = next;
  handed_ += whole_;
  used_ = over;
  whole_ = write_block_size;
}

void PageFileWriter::hand_partial() {
  if (used_ == 0) return;
  block_ = ring_->hand(block_, used_);
  handed_ += used_;
  used_ = 0;
  whole_ = write_block_size - static_cast<size_t>((start_size_ + handed_) % write_block_size);
}

void PageFileWriter::put(const char* data, size_t size) {
  while (size > 0) {
    const size_t room = whole_ + overflow_room - used_;
    const size_t take = size < room ? size : room;
    std::memcpy(block_ + used_, data, take);
    used_ += take;
    data += take;
    size -= take;
    if (used_ >= whole_) hand_off();
  }
}

void PageFileWriter::write(std::string_view text) {
  if (fd_ < 0 || !ok()) return;
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p != end) {
    const auto* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
    if (lf == nullptr) {
      put(p, static_cast<size_t>(end - p));
      return;
    }
    const size_t before = static_cast<size_t>(lf - p);
    if (before + 2 <= whole_ + overflow_room - used_) {
      // The usual case, a line that fits the block: copy it and end it with CR LF.
      std::memcpy(block_ + used_, p, before);
      used_ += before;
      block_[used_++] = '\r';
      block_[used_++] = '\n';
      if (used_ >= whole_) hand_off();
    } else {
      put(p, before);
      put("\r\n", 2);
    }
    p = lf + 1;
  }
}

bool PageFileWriter::flush() {
  if (fd_ < 0) return ok();
  hand_partial();
  ring_->drain();
  return ok();
}

bool PageFileWriter::cut_to(uint64_t size) {
  if (fd_ < 0) return false;
  struct stat st {};
  const uint64_t end = start_size_ + size;
  if (fstat(fd_, &st) != 0) return false;
  if (static_cast<uint64_t>(st.st_size) <= end) return true;
  while (ftruncate(fd_, static_cast<off_t>(end)) != 0)
    if (errno != EINTR) return false;
  ring_->on_disk = size;
  return true;
}

bool PageFileWriter::close() {
  if (fd_ < 0) return ok();
  flush();
  ring_->stop();
  // The lock goes with the descriptor.
  if (::close(fd_) != 0 && ok()) ring_->error = errno;
  fd_ = -1;
  ring_->fd = -1;
  locked_ = false;
  return ok();
}

void PageEnds::mark(int odd_pages, int even_pages) {
  ends_.push_back(End{odd_.taken(), even_.taken(), odd_pages, even_pages});
  // Only the last end that both files hold on disk, and those after it, may still be cut back to.
  const auto prune = [this] {
    const uint64_t odd_disk = odd_.on_disk(), even_disk = even_.on_disk();
    while (ends_.size() >= 2 && ends_[1].odd <= odd_disk && ends_[1].even <= even_disk) ends_.pop_front();
  };
  prune();
  // Pages so short that a ring holds thousands of them: both files go out now.
  if (ends_.size() > max_page_ends) {
    odd_.flush();
    even_.flush();
    prune();
  }
}

PageEnds::Kept PageEnds::cut_back() {
  odd_.flush();
  even_.flush();
  const uint64_t odd_disk = odd_.on_disk(), even_disk = even_.on_disk();
  End last = ends_.front();
  for (const End& end : ends_)
    if (end.odd <= odd_disk && end.even <= even_disk) last = end;
  odd_.cut_to(last.odd);
  even_.cut_to(last.even);
  return Kept{last.odd_pages, last.even_pages};
}

}  // namespace pagetwin
