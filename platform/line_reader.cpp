#include "platform/line_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cerrno>
#include <cstring>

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
constexpr size_t chunk_size = 64;
constexpr size_t prefix_store = 16;  // a prefix up to this long is stored as this many bytes

// Bit i is set when p[i] ends a plain line's fast move: a line feed, a carriage
// return, a Ctrl-Z, a tab (whose columns need counting) or `extra_stop` (a line
// feed when no other byte is wanted). Reads 64 bytes; their bytes OR'ed together go
// into `any`, when given.
inline uint64_t stop_mask(const unsigned char* p, char extra_stop, unsigned char* any = nullptr) {
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i z = _mm_set1_epi8(static_cast<char>(ctrl_z));
  const __m128i tab = _mm_set1_epi8('\t');
  const __m128i extra = _mm_set1_epi8(extra_stop);
  uint64_t mask = 0;
  __m128i all = _mm_setzero_si128();
  for (int i = 0; i < 4; ++i) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
    const __m128i hit = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)),
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, z), _mm_cmpeq_epi8(v, tab)), _mm_cmpeq_epi8(v, extra)));
    mask |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(hit))) << (16 * i);
    all = _mm_or_si128(all, v);
  }
  if (any != nullptr && _mm_movemask_epi8(all) != 0) *any |= 0x80;
  return mask;
#else
  uint64_t mask = 0;
  for (size_t i = 0; i < chunk_size; ++i) {
    const unsigned char ch = p[i];
    if (ch == '\n' || ch == '\r' || ch == ctrl_z || ch == '\t' || ch == static_cast<unsigned char>(extra_stop))
      mask |= uint64_t{1} << i;
    if (any != nullptr) *any |= ch;
  }
  return mask;
#endif
}

// The stop masks of `chunks` chunks of 64 bytes from p, one to an element of `masks`;
// whether a byte of 0x80 or above stands among them.
bool scan_chunks_portable(const unsigned char* p, size_t chunks, char extra_stop, uint64_t* masks) {
  unsigned char any = 0;
  for (size_t i = 0; i < chunks; ++i) masks[i] = stop_mask(p + i * chunk_size, extra_stop, &any);
  return any >= 0x80;
}

#if defined(__x86_64__) || defined(__i386__)
// The same in 32-byte steps, for a processor that has AVX2: half the instructions.
[[gnu::target("avx2")]] bool scan_chunks_avx2(const unsigned char* p, size_t chunks, char extra_stop, uint64_t* masks) {
  const __m256i lf = _mm256_set1_epi8('\n');
  const __m256i cr = _mm256_set1_epi8('\r');
  const __m256i z = _mm256_set1_epi8(static_cast<char>(ctrl_z));
  const __m256i tab = _mm256_set1_epi8('\t');
  const __m256i extra = _mm256_set1_epi8(extra_stop);
  __m256i all = _mm256_setzero_si256();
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
    all = _mm256_or_si256(all, _mm256_or_si256(low, high));
  }
  return _mm256_movemask_epi8(all) != 0;
}
#endif

// Whether p[0, size) is all ASCII, so that its bytes are its characters.
inline bool all_ascii(const unsigned char* p, size_t size) {
  unsigned char any = 0;
  for (size_t i = 0; i < size; ++i) any |= p[i];
  return any < 0x80;
}

// Whether a byte of 0x80 or above stands in p[0, size), looked for 16 bytes at a
// time; reads up to 15 bytes past p + size.
inline bool any_high(const unsigned char* p, size_t size) {
#if defined(__SSE2__)
  size_t at = 0;
  for (; at + 16 <= size; at += 16)
    if (_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at))) != 0) return true;
  if (at == size) return false;
  const auto rest = static_cast<uint32_t>(_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at))));
  return (rest & ((uint32_t{1} << (size - at)) - 1)) != 0;
#else
  return !all_ascii(p, size);
#endif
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

// A line with a tab, for the line mover: `line` starts a line of at most
// `available` bytes in the block, whose first tab is at `first_tab`. When a line feed
// ends it within `limit` columns, with no carriage return, Ctrl-Z or `extra_stop`
// before it, it is written to `to` (`room` bytes, and slack behind them) with its
// tabs kept or, with `expand_tabs`, as the spaces up to their stops, and its line
// feed as CR LF; gives its bytes with the line feed, its columns without it in
// `columns` and the bytes written in `written`. 0: it is left for read_line.
[[gnu::noinline]] size_t move_tab_line(const unsigned char* line, [[maybe_unused]] size_t first_tab, size_t available,
                                       size_t limit, char extra_stop, bool expand_tabs, char* to, size_t room,
                                       size_t* columns, size_t* written) {
  size_t tabs_at[max_line_length + 16];
  size_t tab_count = 0;
  const size_t span = std::min(available, limit);
  size_t stop = span;
#if defined(__SSE2__)
  // 16 bytes at a time: the first byte that ends the line, the tabs before it and
  // whether a byte of 0x80 or above stands there. The block's slack takes the loads
  // past its end.
  uint32_t highs = 0;
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i z = _mm_set1_epi8(static_cast<char>(ctrl_z));
  const __m128i tab = _mm_set1_epi8('\t');
  const __m128i extra = _mm_set1_epi8(extra_stop);
  for (size_t at = 0; at < span; at += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + at));
    const auto ends = static_cast<uint32_t>(
        _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)),
                                       _mm_or_si128(_mm_cmpeq_epi8(v, z), _mm_cmpeq_epi8(v, extra)))));
    auto tabs = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, tab)));
    auto high = static_cast<uint32_t>(_mm_movemask_epi8(v));
    if (ends != 0) {
      const auto first = static_cast<size_t>(std::countr_zero(ends));
      const uint32_t before = (uint32_t{1} << first) - 1;
      tabs &= before;
      high &= before;
      stop = std::min(span, at + first);
    }
    highs |= high;
    for (; tabs != 0; tabs &= tabs - 1) tabs_at[tab_count++] = at + static_cast<size_t>(std::countr_zero(tabs));
    if (ends != 0) break;
  }
  if (stop == span || line[stop] != '\n') return 0;
  const bool high = highs != 0;
#else
  unsigned char any = 0;
  for (size_t i = 0; i < first_tab; ++i) any |= line[i];
  for (stop = first_tab;; ++stop) {
    if (stop == span) return 0;
    const unsigned char ch = line[stop];
    if (ch == '\n') break;
    if (ch == '\r' || ch == ctrl_z || ch == static_cast<unsigned char>(extra_stop)) return 0;
    if (ch == '\t') tabs_at[tab_count++] = stop;
    any |= ch;
  }
  const bool high = any >= 0x80;
#endif
  const auto text = [line](size_t from, size_t until) {
    return std::string_view(reinterpret_cast<const char*>(line + from), until - from);
  };
  // Each tab reaches the next stop from the columns of the text before it.
  unsigned char tab_widths[max_line_length];
  size_t column = 0, from = 0, size = stop + 2;  // with its CR LF
  for (size_t i = 0; i < tab_count; ++i) {
    column += high ? line_columns(text(from, tabs_at[i])) : tabs_at[i] - from;
    const size_t width = tab_width(column);
    tab_widths[i] = static_cast<unsigned char>(width);
    column += width;
    size += width - 1;
    from = tabs_at[i] + 1;
  }
  column += high ? line_columns(text(from, stop)) : stop - from;
  if (column + 1 > limit) return 0;  // a piece: read_line cuts it
  if (!expand_tabs) {
    std::memcpy(to, line, stop);
    to[stop] = '\r';
    to[stop + 1] = '\n';
    *written = stop + 2;
  } else {
    if (size > room) return 0;
    // The text between tabs in copies over-long by design, as the mover's, and each
    // tab as the spaces up to its stop.
    from = 0;
    for (size_t i = 0;; ++i) {
      const size_t until = i < tab_count ? tabs_at[i] : stop;
      for (size_t k = 0; k < until - from; k += 32) std::memcpy(to + k, line + from + k, 32);
      to += until - from;
      if (i == tab_count) break;
      std::memcpy(to, "        ", tab_stop);
      to += tab_widths[i];
      from = until + 1;
    }
    to[0] = '\r';
    to[1] = '\n';
    *written = size;
  }
  *columns = column;
  return stop + 1;
}

}  // namespace

ChunkScan portable_chunk_scan() { return scan_chunks_portable; }

ChunkScan fastest_chunk_scan() {
#if defined(__x86_64__) || defined(__i386__)
  if (__builtin_cpu_supports("avx2")) return scan_chunks_avx2;
#endif
  return scan_chunks_portable;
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
  block_offset_ = 0;
  control_z_at_ = -1;
  at_end_ = false;
  read_error_ = 0;
  lines_ended_ = last_line_ = 0;
  forget_given_back();
  widths_ = LineWidths{};
  return true;
}

void LineReader::replay() {
  keeping_ = false;
  replayed_ = 0;
  pos_ = end_ = 0;
  block_offset_ = 0;
  control_z_at_ = -1;
  at_end_ = false;
  lines_ended_ = last_line_ = 0;
  forget_given_back();
  widths_ = LineWidths{};
}

void LineReader::forget_given_back() {
  given_back_.clear();
  given_back_pos_ = 0;
  last_was_piece_ = false;
}

void LineReader::set_line_limit(size_t columns) {
  limit_ = std::clamp<size_t>(columns, min_line_limit, max_line_length);
}

void LineReader::read_again(std::string_view& line) {
  if (last_limit_ == limit_ || line.empty()) return;
  // A whole line that the limit now set leaves whole comes again as it is.
  if (!last_was_piece_ && line_columns(line) <= limit_) {
    last_limit_ = limit_;
    return;
  }
  if (last_was_piece_)
    line.remove_suffix(1);  // the piece's own line feed
  else if (line.back() == '\n')
    --lines_ended_;  // it is counted again when read again
  // Before what is not yet handed out of an earlier give-back.
  given_back_ = std::string(line) + given_back_.substr(given_back_pos_);
  given_back_pos_ = 0;
  if (!read_line(line)) line = {};
}

void LineReader::start_at(int64_t offset, int64_t lines) {
  if (fd_ < 0 || pipe_) return;
  if (lseek(fd_, offset, SEEK_SET) < 0) {
    read_error_ = errno;
    at_end_ = true;
  }
  pos_ = end_ = 0;
  block_offset_ = offset;
  lines_ended_ = last_line_ = lines;
  forget_given_back();
}

void LineReader::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

FileIdentity LineReader::identity() const { return identity_of_descriptor(fd_); }

FileStamp LineReader::stamp() const {
  struct stat st {};
  if (fd_ < 0 || fstat(fd_, &st) != 0) return {};
  return FileStamp{st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec, true};
}

std::optional<ControlZCut> control_z_cut_at(int fd, int64_t at, long line) {
  // On the stack: a large block from the heap would raise the allocator's threshold
  // for mapping blocks of their own, and the reader's and writer's blocks would then
  // stay in the heap after each file of a batch.
  std::array<char, size_t{64} << 10> block;
  ControlZCut cut{line, 0};
  bool text_after = false;
  for (off_t offset = at + 1;;) {
    const ssize_t got = ::pread(fd, block.data(), block.size(), offset);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    const std::string_view rest(block.data(), static_cast<size_t>(got));
    text_after = text_after || rest.find_first_not_of("\x1A\r\n \t") != std::string_view::npos;
    cut.bytes_left_out += got;
    offset += got;
  }
  if (!text_after) return std::nullopt;
  return cut;
}

std::optional<ControlZCut> LineReader::control_z_cut() const {
  if (control_z_at_ < 0 || pipe_ || fd_ < 0) return std::nullopt;
  return control_z_cut_at(fd_, control_z_at_, control_z_line_);
}

bool LineReader::refill() {
  const size_t rest = end_ - pos_;
  block_offset_ += static_cast<int64_t>(pos_);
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

bool LineReader::next_line_starts_without(char byte) {
  if (given_back_pos_ < given_back_.size()) return given_back_[given_back_pos_] != byte;
  if (pos_ == end_ && !refill()) return false;
  const unsigned char ch = block_[pos_];
  return ch != static_cast<unsigned char>(byte) && ch != '\r' && ch != ctrl_z;
}

bool LineReader::read_line(std::string_view& line) {
  last_limit_ = limit_;
  last_was_piece_ = false;
  if (given_back_pos_ < given_back_.size()) return read_line_by_character(line);
  if (pos_ == end_ && !refill()) {
    line = {};
    return false;
  }
  // Fast paths: one scan of up to `limit_` bytes finds the first line feed, carriage
  // return, Ctrl-Z or tab. A line feed with none of the others before it ends a line
  // of at most that many bytes, so of at most that many characters, taken as it is
  // and not copied when it lies whole in the block.
  const unsigned char* const begin = block_.get() + pos_;
  const size_t available = end_ - pos_;
  const size_t limit = limit_;
  const size_t span = available < limit ? available : limit;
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
  // A piece of `limit` ASCII characters that the line goes on after, given its line feed.
  if (first == limit && available > limit && begin[limit] != '\r' && begin[limit] != ctrl_z &&
      all_ascii(begin, limit)) {
    std::memcpy(line_, begin, limit);
    line_[limit] = '\n';
    pos_ += limit;
    line = std::string_view(line_, limit + 1);
    last_line_ = lines_ended_ + 1;
    last_was_piece_ = true;
    return true;
  }
  return read_line_by_character(line);
}

bool LineReader::read_line_by_character(std::string_view& line) {
  size_t n = 0;       // bytes gathered in line_
  size_t column = 0;  // columns they take
  bool piece = false;
  for (;;) {
    // What was given back comes first: whole characters, with no carriage return and
    // no Ctrl-Z, since it was handed out before.
    const bool given = given_back_pos_ < given_back_.size();
    if (!given) {
      // A character is read whole: the block's last bytes move to its start first.
      if (end_ - pos_ < max_character_size && !at_end_) refill();
      if (pos_ == end_) break;
    }
    const unsigned char* const p =
        given ? reinterpret_cast<const unsigned char*>(given_back_.data()) + given_back_pos_ : block_.get() + pos_;
    const size_t available = given ? given_back_.size() - given_back_pos_ : end_ - pos_;
    const unsigned char ch = *p;
    if (ch == '\r') {
      ++pos_;
      continue;
    }
    if (ch == ctrl_z) {
      control_z_at_ = block_offset_ + static_cast<int64_t>(pos_);
      control_z_line_ = static_cast<long>(lines_ended_ + 1);
      at_end_ = true;
      pos_ = end_;
      break;
    }
    const size_t size = ch < 0x80 ? 1 : character_size(p, available);
    const size_t width = ch == '\t' ? tab_width(column) : 1;
    if (column + width > limit_) {
      piece = true;
      break;
    }
    std::memcpy(line_ + n, p, size);
    n += size;
    (given ? given_back_pos_ : pos_) += size;
    column += width;
    if (ch == '\n') break;
  }
  if (given_back_pos_ == given_back_.size() && given_back_pos_ != 0) {
    given_back_.clear();
    given_back_pos_ = 0;
  }
  last_line_ = lines_ended_ + 1;
  last_was_piece_ = piece;
  if (piece)
    line_[n++] = '\n';
  else if (n != 0 && line_[n - 1] == '\n')
    ++lines_ended_;
  line = std::string_view(line_, n);
  return n != 0;
}

size_t LineReader::move_plain_lines(PageFileWriter& out, std::string_view prefix, const char* padded_prefix,
                                    size_t max_lines, char extra_stop, bool expand_tabs) {
  // The stop bytes of one 64-byte chunk of the block at a time, found in one pass,
  // instead of a search for each line; a line that is not plain (a carriage return,
  // a Ctrl-Z or the stop byte before its line feed, more bytes or, with its tabs,
  // more columns than the limit, the end of the block before its line feed, no room
  // in the writer's block) is left for read_line. A line of at most 131 bytes has at
  // most 131 characters; only its tabs make it wider.
  const std::span<char> room = out.reserve();
  if (room.empty()) return 0;
  const unsigned char* const block = block_.get();
  // Members in locals: the lines' byte stores could alias them, and they would then
  // be loaded and stored again for every line.
  const size_t end = end_;
  int64_t lines_ended = lines_ended_;
  LineWidths widths = widths_;
  const int64_t lines_before = lines_ended, lines_limit = lines_ended + static_cast<int64_t>(max_lines);
  const size_t prefix_size = prefix.size();
  const size_t limit = limit_;
  // While no more of the room is used than this, the longest plain line fits behind
  // its prefix with its CR LF.
  const size_t line_room = prefix_size + max_line_length + 1;
  const size_t used_limit = room.size() > line_room ? room.size() - line_room : 0;
  size_t pos = pos_;
  size_t used = 0;  // of the room
  // The chunks' masks are scanned a few at a time, ahead of the lines.
  constexpr size_t scan_batch = 16;
  uint64_t masks[scan_batch];
  size_t index = 0, scanned = 0;  // masks[index] is the chunk at base, of `scanned` masks
  // Where the masks scanned last start, and whether bytes of 0x80 or above stand in
  // them and in those before: a line with such a byte, whose bytes may not be its
  // columns, is measured character by character.
  size_t batch_start = 0;
  bool batch_high = false, high_before = false;
  const auto scan_from = [&](size_t at) {
    const size_t left = (end - at + chunk_size - 1) / chunk_size;  // chunks that start before the end
    scanned = left < scan_batch ? left : scan_batch;
    high_before = batch_high;
    batch_high = scan_chunks_(block + at, scanned, extra_stop, masks);
    batch_start = at;
    index = 0;
  };
  size_t base = pos & ~(chunk_size - 1);
  scan_from(base);
  uint64_t mask = masks[0] & (~uint64_t{0} << (pos - base));
  while (lines_ended < lines_limit && used <= used_limit) {
    while (mask == 0) {
      base += chunk_size;
      if (base >= end || base - pos >= limit) goto done;
      if (++index == scanned) scan_from(base);
      mask = masks[index];
    }
    {
      const size_t stop = base + static_cast<size_t>(std::countr_zero(mask));
      if (block[stop] != '\n') [[unlikely]] {
        // A line with a tab goes on its own, and the masks again from its end.
        if (block[stop] != '\t' || extra_stop == '\t') break;
        char* to = room.data() + used;
        if (padded_prefix != nullptr)
          std::memcpy(to, padded_prefix, prefix_store);
        else
          std::memcpy(to, prefix.data(), prefix_size);
        size_t columns = 0, written = 0;
        const size_t take = move_tab_line(block + pos, stop - pos, end - pos, limit, extra_stop, expand_tabs,
                                          to + prefix_size, room.size() - used - prefix_size, &columns, &written);
        if (take == 0) break;
        used += prefix_size + written;
        widths.note(prefix_size + columns, ++lines_ended);
        pos += take;
        const size_t next_base = pos & ~(chunk_size - 1);
        index += (next_base - base) / chunk_size;
        base = next_base;
        if (index >= scanned) {
          if (base >= end) goto done;
          scan_from(base);
        }
        mask = masks[index] & (~uint64_t{0} << (pos - base));
        continue;
      }
      const size_t take = stop - pos + 1;
      if (take > limit) break;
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
      // A line in chunks with bytes of 0x80 or above is looked through for them.
      const bool high = (batch_high || (high_before && pos < batch_start)) && any_high(block + pos, take - 1);
      const size_t columns =
          high ? line_columns(std::string_view(reinterpret_cast<const char*>(block + pos), take - 1)) : take - 1;
      widths.note(prefix_size + columns, ++lines_ended);
      pos = stop + 1;
      mask &= mask - 1;
    }
  }
done:
  const auto moved = static_cast<size_t>(lines_ended - lines_before);
  pos_ = pos;
  lines_ended_ = lines_ended;
  widths_ = widths;
  if (moved != 0) {
    last_line_ = lines_ended_;
    last_limit_ = limit;
    last_was_piece_ = false;
  }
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
    if (movable && pos_ < end_ && given_back_.empty()) {
      result.moved += move_plain_lines(out, prefix, short_prefix ? padded : nullptr, max_lines - result.moved,
                                       extra_stop, expand_tabs);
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
    // A line with a tab reaches this write when the fast move left it: a piece, a
    // carriage return in it, the block's end.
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

}  // namespace pagetwin
