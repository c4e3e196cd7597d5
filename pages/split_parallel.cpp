#include "pages/split_parallel.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/columns.h"
#include "platform/sheet_count.h"
#include "platform/text.h"

namespace pagetwin {

namespace {

// Copies `bytes` to `to`; nothing for none (an empty gutter has no data to copy from).
void put_bytes(char* to, std::string_view bytes) {
  if (!bytes.empty()) std::memcpy(to, bytes.data(), bytes.size());
}

// The input is read in batches of one slice a thread, each thread reading and
// scanning its own slice. A slice's lines are recorded up to a bound: the records
// and the turned pages of the two batches in hand stay a few MiB, whatever the
// input holds.
constexpr size_t slice_bytes = size_t{128} << 10;
constexpr size_t min_slice_bytes = size_t{4} << 10;  // for the next batch, after a slice held more lines than recorded
constexpr size_t slice_lines = size_t{16} << 10;
constexpr size_t scan_chunk = 64;
constexpr size_t scan_chunks = 16;  // scanned at a time

// The threads that turn pages. Each blocks every signal, so that a signal reaches
// the thread that handles it. Two batches may be at work at once, in their slots
// 0 and 1, each in steps that any thread takes as it comes free, so that a thread
// the system runs late holds up no other: first the batch's slices, then, once all
// are done, its join, which tells how many turning steps follow. The older batch's
// steps go first. The caller goes on meanwhile, and waits for a batch's join or its
// last step.
class PageTurners {
 public:
  struct Work {
    size_t slices = 0;
    std::function<void(int slot, size_t slice)> scan;
    std::function<size_t(int slot)> join;
    std::function<void(int slot, size_t turn)> turn;
  };

  PageTurners(int count, const Work& work) : work_(work) {
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    try {
      for (int i = 0; i < count; ++i) threads_.emplace_back([this] { serve(); });
    } catch (const std::system_error&) {
      // Fewer threads than asked: the work is shared by those there are.
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
  }
  ~PageTurners() {
    {
      std::unique_lock<std::mutex> hold(lock_);
      done_.wait(hold, [this] { return !jobs_[0].busy && !jobs_[1].busy; });
      quit_ = true;
    }
    wake_.notify_all();
    for (std::thread& thread : threads_) thread.join();
  }
  PageTurners(const PageTurners&) = delete;
  PageTurners& operator=(const PageTurners&) = delete;

  int count() const { return static_cast<int>(threads_.size()); }

  // Starts the batch in `slot`, which must not be at work.
  void start(int slot) {
    {
      std::lock_guard<std::mutex> hold(lock_);
      jobs_[slot] = Job{};
      jobs_[slot].busy = true;
      jobs_[slot].order = ++started_;
    }
    wake_.notify_all();
  }
  // Until the batch in `slot` is joined: its turning steps are known.
  void wait_joined(int slot) {
    std::unique_lock<std::mutex> hold(lock_);
    done_.wait(hold, [&] { return jobs_[slot].joined || !jobs_[slot].busy; });
  }
  // Until the batch in `slot` is done.
  void wait(int slot) {
    std::unique_lock<std::mutex> hold(lock_);
    done_.wait(hold, [&] { return !jobs_[slot].busy; });
  }
  void wait_all() {
    wait(0);
    wait(1);
  }

 private:
  struct Job {
    size_t next_slice = 0, slices_done = 0;
    size_t next_turn = 0, turns_done = 0, turns = 0;
    bool joined = false;
    bool busy = false;
    uint64_t order = 0;
  };
  bool step_waiting(const Job& job) const {
    return job.busy && (job.next_slice < work_.slices || (job.joined && job.next_turn < job.turns));
  }
  // The slot whose step comes next: the older batch's, where it has one waiting.
  int next_slot() const {
    const int older = jobs_[0].order <= jobs_[1].order ? 0 : 1;
    if (step_waiting(jobs_[older])) return older;
    if (step_waiting(jobs_[1 - older])) return 1 - older;
    return -1;
  }
  void serve() {
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
      int slot = -1;
      wake_.wait(hold, [&] { return quit_ || (slot = next_slot()) >= 0; });
      if (quit_) return;
      Job& job = jobs_[slot];
      if (job.next_slice < work_.slices) {
        const size_t slice = job.next_slice++;
        hold.unlock();
        work_.scan(slot, slice);
        hold.lock();
        if (++job.slices_done < work_.slices) continue;
        hold.unlock();
        const size_t turns = work_.join(slot);
        hold.lock();
        job.turns = turns;
        job.joined = true;
        if (turns == 0) job.busy = false;
        if (turns > 0) wake_.notify_all();
        done_.notify_all();
      } else {
        const size_t turn = job.next_turn++;
        hold.unlock();
        work_.turn(slot, turn);
        hold.lock();
        if (++job.turns_done == job.turns) {
          job.busy = false;
          done_.notify_all();
        }
      }
    }
  }

  const Work& work_;
  std::vector<std::thread> threads_;
  std::mutex lock_;
  std::condition_variable wake_;
  std::condition_variable done_;
  Job jobs_[2];
  uint64_t started_ = 0;
  bool quit_ = false;
};

// What the first pass tells of a line of the batch: where its line feed stands, and
// what the turning must know of its bytes.
struct ScannedLine {
  uint32_t end;      // the line feed's offset in the batch
  uint32_t columns;  // its text's columns where `counted`, else no fewer (unknown_columns: not known)
  uint8_t flags;
};
constexpr uint32_t unknown_columns = UINT32_MAX;
constexpr uint8_t has_tab = 1;   // its columns are counted, and its tabs expanded on odd pages
constexpr uint8_t may_high = 2;  // a byte of 0x80 or above may stand in it: its columns may be fewer than its bytes
constexpr uint8_t dos_end = 4;   // a carriage return stands just before its line feed, which the reader drops
constexpr uint8_t counted = 8;   // `columns` are its text's columns
constexpr uint8_t leads = 16;    // in formfeed pages: its first byte, and only that, is a formfeed, which opens a page
constexpr uint8_t uneven = has_tab | may_high;  // its bytes may not be its columns

// The bytes of a line's text that starts at `begin`, without the line feed and the
// carriage return before it.
inline size_t text_size(const ScannedLine& line, size_t begin) {
  return line.end - begin - ((line.flags & dos_end) != 0 ? 1 : 0);
}
inline std::string_view line_text(const unsigned char* data, const ScannedLine& line, size_t begin) {
  return {reinterpret_cast<const char*>(data) + begin, text_size(line, begin)};
}

// Where a page starts among a batch's lines: a line, or the rest of a long line from
// its byte `skip` on, the pieces before it having gone to the page before.
struct PageStart {
  size_t line = 0;
  size_t skip = 0;
};
inline size_t line_start(const std::vector<ScannedLine>& lines, size_t i) { return i == 0 ? 0 : lines[i - 1].end + 1; }

// The first piece of `text`, a line's rest without its line end, as the reader cuts
// it under `limit` columns: a character at a time, a tab up to its stop from the
// piece's start, the line feed taking a column too. `whole` when the rest and its
// line feed fit, and the rest is then one row; else `bytes` of it make a row and
// the rest opens the next.
struct Piece {
  size_t bytes = 0;
  size_t columns = 0;
  bool whole = false;
};
Piece first_piece(std::string_view text, size_t limit) {
  const auto* const p = reinterpret_cast<const unsigned char*>(text.data());
  Piece piece;
  while (piece.bytes < text.size()) {
    const unsigned char ch = p[piece.bytes];
    const size_t width = ch == '\t' ? tab_width(piece.columns) : 1;
    if (piece.columns + width > limit) return piece;
    piece.bytes += ch < 0x80 ? 1 : character_size(p + piece.bytes, text.size() - piece.bytes);
    piece.columns += width;
  }
  piece.whole = piece.columns + 1 <= limit;
  return piece;
}

// The columns of ASCII `text`, tabs and all.
size_t ascii_columns(std::string_view text) {
  size_t column = 0;
  for (size_t at = 0;;) {
    const void* tab = std::memchr(text.data() + at, '\t', text.size() - at);
    if (tab == nullptr) return column + text.size() - at;
    const auto run = static_cast<size_t>(static_cast<const char*>(tab) - (text.data() + at));
    column += run;
    column += tab_width(column);
    at += run + 1;
  }
}

// The columns of a line's text, as its flags tell how to count them.
size_t text_columns(std::string_view text, uint8_t flags) {
  return (flags & may_high) != 0 ? line_columns(text) : (flags & has_tab) != 0 ? ascii_columns(text) : text.size();
}

// Bit i of highs[c] set where byte 64c + i from p is 0x80 or above.
void high_byte_masks(const unsigned char* p, size_t chunks, uint64_t* highs) {
  for (size_t c = 0; c < chunks; ++c, p += scan_chunk) {
    uint64_t mask = 0;
#if defined(__SSE2__)
    for (size_t i = 0; i < scan_chunk / 16; ++i)
      mask |= static_cast<uint64_t>(static_cast<uint32_t>(
                  _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i)))))
              << (16 * i);
#else
    for (size_t i = 0; i < scan_chunk; ++i) mask |= static_cast<uint64_t>(p[i] >> 7) << i;
#endif
    highs[c] = mask;
  }
}

// The bits from `from` (at most 64) on, and those below `to`.
constexpr uint64_t bits_from(size_t from) { return from >= 64 ? 0 : ~uint64_t{0} << from; }
constexpr uint64_t bits_below(size_t to) { return to >= 64 ? ~uint64_t{0} : (uint64_t{1} << to) - 1; }

// One slice of a batch after the first pass: the bytes read into it, the lines whose
// line feeds stand in it, the flags of its bytes before its first line feed (all of
// them when it has none) and after its last.
struct ScannedSlice {
  size_t got = 0;
  std::vector<ScannedLine> lines;
  uint8_t head = 0, tail = 0;
  bool stop =
      false;  // it holds a Ctrl-Z, a formfeed or a carriage return within a line: no line from there is recorded
  bool capped = false;  // it holds more lines than are recorded
};

// The first pass over the slice of `size` bytes at `begin` of `data`. Nothing past
// the slice is read: a last chunk that the slice fills in part is scanned from a copy,
// and the input's byte after the slice, which another thread may be reading into
// the batch, comes as `after` (-1: none). With `leading_formfeeds` a formfeed that is
// a line's first byte opens a page; `at_line_start` says whether the slice's first
// byte is one.
void scan_slice(const unsigned char* data, size_t begin, size_t size, int after, ChunkScan scan, ScannedSlice& out,
                bool leading_formfeeds = false, bool at_line_start = false) {
  out.lines.clear();
  out.head = out.tail = 0;
  out.stop = out.capped = false;
  uint64_t masks[scan_chunks], highs[scan_chunks];
  alignas(64) unsigned char part[scan_chunk * scan_chunks];
  uint8_t flags = 0;
  bool first = true;
  // The columns of the line in progress, as far as the slice holds it: its tabs'
  // columns beyond their bytes. A line that may hold a byte of 0x80 or above is
  // measured when its columns are wanted.
  size_t line_begin = begin;
  bool line_here = begin == 0;  // the line in progress starts in the slice
  size_t tab_extra = 0;
  const size_t end = begin + size;
  for (size_t base = begin; base < end; base += scan_chunk * scan_chunks) {
    const size_t chunks = std::min(scan_chunks, (end - base + scan_chunk - 1) / scan_chunk);
    const unsigned char* from = data + base;
    if (base + chunks * scan_chunk > end) {
      std::memset(part, 0, sizeof part);
      std::memcpy(part, from, end - base);
      from = part;
    }
    // Where the bytes of 0x80 or above stand, so that each line is told whether it
    // holds one.
    const bool any_high = scan(from, chunks, formfeed, masks);
    if (any_high) high_byte_masks(from, chunks, highs);
    for (size_t c = 0; c < chunks; ++c) {
      const uint64_t high = any_high ? highs[c] : 0;
      size_t after_line_feed = 0;  // the chunk's bits from there on belong to the line in progress
      for (uint64_t mask = masks[c]; mask != 0; mask &= mask - 1) {
        const size_t bit = static_cast<size_t>(std::countr_zero(mask));
        const size_t at = c * scan_chunk + bit;
        if (base + at >= end) break;
        const unsigned char ch = from[at];
        if (ch == '\n') {
          if ((high & bits_from(after_line_feed) & bits_below(bit)) != 0) flags |= may_high;
          after_line_feed = bit + 1;
          if (first) out.head = flags;
          first = false;
          if (out.lines.size() == slice_lines) {
            out.capped = true;
            return;
          }
          // A line's columns where it holds no byte of 0x80 or above; else no more
          // columns than bytes, where it holds no tab.
          uint32_t columns = unknown_columns;
          if (line_here) {
            const size_t bytes = base + at - line_begin - ((flags & dos_end) != 0 ? 1 : 0);
            if ((flags & may_high) == 0) {
              columns = static_cast<uint32_t>(bytes + tab_extra);
              flags |= counted;
            } else if ((flags & has_tab) == 0) {
              columns = static_cast<uint32_t>(bytes);
            }
          }
          out.lines.push_back({static_cast<uint32_t>(base + at), columns, flags});
          flags = 0;
          line_begin = base + at + 1;
          line_here = true;
          tab_extra = 0;
        } else if (ch == '\t') {
          flags |= has_tab;
          if (line_here) tab_extra += tab_width(base + at - line_begin + tab_extra) - 1;
        } else if (ch == '\r' && (base + at + 1 < end ? from[at + 1] == '\n' : after == '\n')) {
          flags |= dos_end;
        } else if (ch == formfeed && leading_formfeeds &&
                   (line_here ? base + at == line_begin : base + at == begin && at_line_start)) {
          flags |= leads;
        } else {
          out.stop = true;
          return;
        }
      }
      if ((high & bits_from(after_line_feed)) != 0) flags |= may_high;
    }
  }
  if (first) out.head = flags;
  out.tail = flags;
}

// Appends `text` with every line feed as CR LF, as a page file's writer takes it.
void append_on_disk(std::string& out, std::string_view text) {
  for (char ch : text) {
    if (ch == '\n') out += '\r';
    out += ch;
  }
}

// How the pages of a run look, the same for every batch.
struct PageForm {
  int page_length = 0;          // of a page of lines
  bool formfeed_pages = false;  // layout 3: a page ends where a line opens the next with a formfeed
  bool numbered = false;
  bool sheet_ends = false;      // every page ends in CR FF
  std::string gutter;           // as it stands on disk
  size_t gutter_columns = 0;    // as the widths count it
  size_t limit[2] = {0, 0};     // a line's columns with its line feed: odd page, even page
  std::string footer_start[2];  // the numbered footer up to its number: odd page, even page
  std::string footer_end;       // after the number
};

// One thread's share of a batch: its pages turned, each page's end in `bytes`, and
// the widths of each page's lines; `whole` of its pages were plain, the rest not turned.
struct TurnedPages {
  std::unique_ptr<char[]> bytes;
  size_t size = 0, capacity = 0;
  std::vector<size_t> ends;
  std::vector<LineWidths> widths;
  std::vector<int> rows;  // of each formfeed page, as printed
  size_t whole = 0;

  // Room for `more` bytes behind the `size` taken.
  char* room(size_t more) {
    if (size + more > capacity) {
      const size_t grown = std::max(capacity * 2, size + more);
      std::unique_ptr<char[]> larger(new char[grown]);
      if (size > 0) std::memcpy(larger.get(), bytes.get(), size);
      bytes = std::move(larger);
      capacity = grown;
    }
    return bytes.get() + size;
  }
  void put(std::string_view text) {
    put_bytes(room(text.size()), text);
    size += text.size();
  }
};

// Writes ASCII `text` to `to` with every tab as the spaces up to its stop; gives the
// bytes written, its columns.
size_t put_ascii_expanded(std::string_view text, char* to) {
  size_t column = 0;
  for (size_t at = 0;;) {
    const void* tab = std::memchr(text.data() + at, '\t', text.size() - at);
    const size_t run =
        tab == nullptr ? text.size() - at : static_cast<size_t>(static_cast<const char*>(tab) - (text.data() + at));
    std::memcpy(to + column, text.data() + at, run);
    column += run;
    if (tab == nullptr) return column;
    const size_t width = tab_width(column);
    std::memset(to + column, ' ', width);
    column += width;
    at += run + 1;
  }
}

// How a formfeed page of `rows` rows ends: a formfeed of its own, which on a page of
// exactly a sheet's rows stands in place of the last line feed (that would end the
// sheet itself), so that the last line ends CR FF.
std::string_view formfeed_page_end(int rows) { return rows == sheet_lines ? "\r\f" : "\f"; }

// The widest footer number.
constexpr size_t footer_number_room = 16;

// Turns pages [first, last) of the batch into `out`. Page k of the batch is odd when
// `first_odd` is and k is even; its number is `first_number` + k; it starts at
// starts[k]; the batch's lines are counted in the input from `line_base` + 1. A long
// ASCII line without a tab comes in pieces of the page's limit, each a row of its own,
// as the reader cuts it.
void turn_pages(const PageForm& form, const unsigned char* data, const std::vector<ScannedLine>& lines,
                const std::vector<PageStart>& starts, size_t first, size_t last, bool first_odd, int first_number,
                int64_t line_base, size_t widest_known, TurnedPages& out) {
  out.size = 0;
  out.ends.clear();
  out.widths.clear();
  out.rows.clear();
  out.whole = 0;
  const auto length = static_cast<size_t>(form.page_length);
  const size_t footer_room = form.footer_start[0].size() + footer_number_room + form.footer_end.size();
  std::string expanded;
  // The widest line before this page, of the pages written before the batch
  // (`widest_known`) and of the share's: a later line no wider changes nothing that
  // the pages' widths tell, added in order.
  size_t widest_before = widest_known, previous_widest = 0;
  for (size_t k = first; k < last; ++k) {
    const bool odd = (k % 2 == 0) == first_odd;
    const size_t limit = form.limit[odd ? 0 : 1];
    const std::string_view gutter = odd ? std::string_view(form.gutter) : std::string_view();
    const size_t gutter_columns = odd ? form.gutter_columns : 0;
    LineWidths widths;
    widest_before = std::max(widest_before, previous_widest);
    // A row as it stands in the page file: behind the gutter, its text as it is, CR LF
    // (or the page's CR FF).
    const auto put_row = [&](std::string_view text, char row_end) {
      char* to = out.room(gutter.size() + text.size() + 2 + footer_room);
      put_bytes(to, gutter);
      put_bytes(to + gutter.size(), text);
      to += gutter.size() + text.size();
      to[0] = '\r';
      to[1] = row_end;
      out.size += gutter.size() + text.size() + 2;
    };
    size_t i = starts[k].line, skip = starts[k].skip;
    // A page of lines ends after its rows; a formfeed page at the line whose formfeed
    // opens the next.
    const size_t next_line = starts[k + 1].line;
    size_t row = 0;
    for (; form.formfeed_pages ? i != next_line : row < length; ++row) {
      const size_t begin = line_start(lines, i);
      const std::string_view text = line_text(data, lines[i], begin);
      const uint8_t flags = lines[i].flags;
      const int64_t number = line_base + static_cast<int64_t>(i) + 1;
      const char row_end = form.sheet_ends && !form.numbered && row + 1 == length ? '\f' : '\n';
      // Most lines fit their row and go as they are: measured only where they may be
      // wider than every line before them.
      const bool opening = skip == 0 && (flags & leads) != 0;  // the formfeed line that opens the page
      if (skip == 0 && lines[i].columns < limit && (!odd || (flags & has_tab) == 0) && !opening) {
        if (gutter_columns + lines[i].columns > std::max(widest_before, widths.widest))
          widths.note(gutter_columns + ((flags & counted) != 0 ? lines[i].columns : text_columns(text, flags)), number);
        ++i;
        put_row(text, row_end);
        continue;
      }
      if ((flags & uneven) == 0 && !opening && (skip > 0 || text.size() + 1 > limit)) {
        // A piece of a long line, or its rest.
        std::string_view piece = text.substr(skip);
        if (piece.size() + 1 > limit) {
          piece = piece.substr(0, limit);
          skip += limit;
        } else {
          skip = 0;
          ++i;
        }
        widths.note(gutter_columns + piece.size(), number);
        put_row(piece, row_end);
        continue;
      }
      // A line whose bytes may not be its columns, whole behind its gutter with its
      // tabs expanded, or a piece of it, or its rest.
      std::string_view row_text = text;
      // A whole line's columns, where the row may be the whole line: a piece is measured as it is cut.
      size_t columns = skip > 0 || opening ? 0 : (flags & counted) != 0 ? lines[i].columns : text_columns(text, flags);
      if (opening) {
        // Cut as the reader reads it, its formfeed a column, which is then left out.
        const Piece cut = first_piece(text, limit);
        row_text = text.substr(1, cut.bytes - 1);
        columns = text_columns(row_text, flags);
        skip = cut.whole ? 0 : cut.bytes;
      } else if (skip > 0 || columns + 1 > limit) {
        const Piece cut = first_piece(text.substr(skip), limit);
        row_text = text.substr(skip, cut.bytes);
        columns = cut.columns;
        skip = cut.whole ? 0 : skip + cut.bytes;
      }
      if (skip == 0) ++i;
      const bool high = (flags & may_high) != 0, tabs = (flags & has_tab) != 0;
      widths.note(gutter_columns + columns, number);
      std::string_view body = row_text;
      if (odd && tabs && high) {
        expanded.clear();
        append_tabs_expanded(row_text, expanded);
        body = expanded;
      }
      const bool expand_here = odd && tabs && !high;
      char* to = out.room(gutter.size() + (expand_here ? columns : body.size()) + 2 + footer_room);
      put_bytes(to, gutter);
      to += gutter.size();
      const size_t body_size = expand_here ? put_ascii_expanded(row_text, to) : body.size();
      if (!expand_here) put_bytes(to, body);
      to += body_size;
      to[0] = '\r';
      to[1] = row_end;
      out.size += gutter.size() + body_size + 2;
    }
    if (form.formfeed_pages) {
      if (row == sheet_lines) out.size -= 2;  // the last line end, which the page's end replaces
      out.put(formfeed_page_end(static_cast<int>(row)));
      out.rows.push_back(static_cast<int>(row));
    }
    if (form.numbered) {
      out.put(form.footer_start[odd ? 0 : 1]);
      char number[footer_number_room];
      const char* const end = std::to_chars(number, number + sizeof number, first_number + static_cast<int>(k)).ptr;
      out.put(std::string_view(number, static_cast<size_t>(end - number)));
      out.put(form.footer_end);
    }
    out.ends.push_back(out.size);
    out.widths.push_back(widths);
    previous_widest = widths.widest;
    ++out.whole;
  }
}

// Adds the widths of later lines to those before them, as noting each line would.
void add_widths(LineWidths& into, const LineWidths& later) {
  if (later.widest > into.widest) {
    into.widest = later.widest;
    into.widest_line = later.widest_line;
  }
}

// Puts bytes as they stand on disk into the page file's buffer.
void write_on_disk(PageFileWriter& file, std::string_view bytes) {
  while (!bytes.empty()) {
    const std::span<char> room = file.reserve();
    if (room.empty()) return;
    const size_t n = std::min(room.size(), bytes.size());
    std::memcpy(room.data(), bytes.data(), n);
    file.commit(n);
    bytes.remove_prefix(n);
  }
}

// Reads up to `size` bytes at `offset`: fewer only at the input's end or on a read
// error, which the page loop then meets again and tells.
size_t read_at(int fd, unsigned char* into, size_t size, int64_t offset) {
  size_t got = 0;
  while (got < size) {
    const ssize_t n = ::pread(fd, into + got, size - got, static_cast<off_t>(offset) + static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  return got;
}

}  // namespace

int page_turning_threads(int asked) {
  if (asked > 0) return std::min(asked, max_page_turning_threads);
  cpu_set_t cores;
  CPU_ZERO(&cores);
  int count = 0;
  if (sched_getaffinity(0, sizeof cores, &cores) == 0) count = CPU_COUNT(&cores);
  if (count <= 0) count = static_cast<int>(std::thread::hardware_concurrency());
  return std::clamp(count, 1, max_page_turning_threads);
}

namespace {

// With `empty_first_page`, the input opens with a formfeed: the page before it is
// empty, and gets its blank sheet once the next page has text.
std::optional<LoopEnd> write_pages_in_parallel(SplitFrame& f, int lines_per_page, bool numbered, bool formfeed_pages,
                                               bool empty_first_page, int threads) {
  if (threads <= 1 || f.request.pipe != nullptr || f.input.is_pipe() || f.input.descriptor() < 0 || lines_per_page <= 0)
    return std::nullopt;
  PageForm form;
  form.page_length = lines_per_page;
  form.formfeed_pages = formfeed_pages;
  form.numbered = numbered;
  form.sheet_ends = f.request.formfeeds;
  append_on_disk(form.gutter, f.gutter);
  form.gutter_columns = f.gutter.size();
  form.limit[0] = std::clamp(f.line_limit(true), min_line_limit, max_line_length);
  form.limit[1] = std::clamp(f.line_limit(false), min_line_limit, max_line_length);
  form.footer_start[0] = "\r\n\r\n" + form.gutter + "Page ";
  form.footer_start[1] = "\r\n\r\nPage ";
  form.footer_end = std::string("\r\n\r\n\r\n\r\n\r\n") + (f.request.formfeeds ? "\r\f" : "\r\n");

  // Two batches: the threads read, scan and turn one while this thread writes the other.
  struct Batch {
    std::unique_ptr<unsigned char[]> data;
    int64_t offset = 0;        // of its first byte, a page's first
    int64_t lines_before = 0;  // of the input before it
    bool first_odd = true;
    int first_number = 1;
    size_t widest_known = 0;  // the widest line of the pages written before it
    size_t slice_size = slice_bytes;
    size_t next_slice_size = slice_bytes;  // for the batch after it
    std::vector<ScannedSlice> slices;
    std::vector<ScannedLine> lines;  // of every slice, up to the first that stopped
    std::vector<PageStart> starts;   // of its pages, and of the page after them
    bool more = false;               // the input goes on past the lines recorded, and may hold more plain pages
    size_t pages = 0;
    size_t turns = 0;  // shares of the pages, each turned on its own
    std::vector<TurnedPages> turned;
  };
  Batch batches[2];
  size_t parts = static_cast<size_t>(threads);
  try {
    for (Batch& batch : batches) {
      batch.data.reset(new unsigned char[parts * slice_bytes]);
      batch.slices.resize(parts);
      for (ScannedSlice& slice : batch.slices) slice.lines.reserve(slice_lines);
      batch.lines.reserve(parts * slice_lines);
      batch.starts.reserve(parts * slice_lines + 1);
      batch.turned.resize(2 * parts);
    }
  } catch (const std::bad_alloc&) {
    return std::nullopt;  // the page loop needs none of it
  }
  const ChunkScan scan = fastest_chunk_scan();
  const int fd = f.input.descriptor();

  PageTurners::Work work;
  work.slices = parts;
  // Each slice is read and scanned on its own.
  work.scan = [&](int slot, size_t p) {
    Batch& b = batches[slot];
    ScannedSlice& slice = b.slices[p];
    const size_t begin = p * b.slice_size;
    slice.got = read_at(fd, b.data.get() + begin, b.slice_size, b.offset + static_cast<int64_t>(begin));
    // A carriage return that ends the slice ends a line where the next slice starts with a line feed.
    unsigned char next = 0;
    const bool cr_at_end = slice.got == b.slice_size && b.data[begin + slice.got - 1] == '\r';
    const int after =
        cr_at_end && read_at(fd, &next, 1, b.offset + static_cast<int64_t>(begin + slice.got)) == 1 ? next : -1;
    // A formfeed that starts the slice opens a page where a line feed stands before it.
    // A batch starts at a page's start, which in formfeed pages is a line's.
    bool at_line_start = p == 0;
    if (form.formfeed_pages && p > 0 && slice.got > 0 && b.data[begin] == formfeed) {
      unsigned char before = 0;
      at_line_start = read_at(fd, &before, 1, b.offset + static_cast<int64_t>(begin) - 1) == 1 && before == '\n';
    }
    scan_slice(b.data.get(), begin, slice.got, after, scan, slice, form.formfeed_pages, at_line_start);
  };
  // The slices' lines, up to the first slice that stopped, and the pages they fill.
  work.join = [&](int slot) -> size_t {
    Batch& b = batches[slot];
    b.lines.clear();
    b.more = true;
    uint8_t carry = 0;  // the flags of the line that runs on from the slice before
    for (ScannedSlice& slice : b.slices) {
      if (!slice.lines.empty()) slice.lines.front().flags |= carry;
      b.lines.insert(b.lines.end(), slice.lines.begin(), slice.lines.end());
      carry = slice.lines.empty() ? static_cast<uint8_t>(carry | slice.head) : slice.tail;
      if (slice.stop || slice.got < b.slice_size) b.more = false;
      if (slice.stop || slice.capped || slice.got < b.slice_size) break;
    }
    // Slices as long as the lines a slice records cover, where a slice held more: the
    // next batch then reads no more than it can use.
    b.next_slice_size = std::min(slice_bytes, b.slice_size * 2);
    for (const ScannedSlice& slice : b.slices)
      if (slice.capped) {
        const size_t covered =
            slice.lines.back().end + 1 - static_cast<size_t>(&slice - b.slices.data()) * b.slice_size;
        b.next_slice_size = std::clamp(covered, min_slice_bytes, slice_bytes);
        break;
      }
    // The pages the lines fill, each page's rows counted as the reader cuts them. A
    // line not measured yet is measured where its bytes could be more columns than
    // its page's limit leaves.
    std::vector<ScannedLine>& lines = b.lines;
    b.starts.clear();
    size_t i = 0, skip = 0;
    for (bool odd = b.first_odd;; odd = !odd) {
      const PageStart start{i, skip};
      const size_t limit = form.limit[odd ? 0 : 1];
      size_t rows = 0;
      bool ended = false;  // by a line that opens the next formfeed page
      for (; (form.formfeed_pages || rows < static_cast<size_t>(lines_per_page)) && i < lines.size(); ++rows) {
        ScannedLine& line = lines[i];
        if (skip == 0 && (line.flags & leads) != 0 && rows > 0) {
          ended = true;
          break;
        }
        if (skip == 0 && line.columns < limit) {  // as most lines: no more columns than fit
          ++i;
          continue;
        }
        const size_t begin = line_start(lines, i);
        size_t piece = 0;  // the bytes of the row, where it is a piece of the line
        if ((line.flags & uneven) == 0) {
          if (text_size(line, begin) - skip + 1 > limit) piece = limit;
        } else {
          const std::string_view text = line_text(b.data.get(), line, begin);
          if ((line.flags & counted) == 0) {
            line.columns = static_cast<uint32_t>(text_columns(text, line.flags));
            line.flags |= counted;
          }
          if (skip > 0 || line.columns + 1 > limit) {
            const Piece cut = first_piece(text.substr(skip), limit);
            if (!cut.whole) piece = cut.bytes;
          }
        }
        if (piece > 0) {
          skip += piece;
        } else {
          ++i;
          skip = 0;
        }
      }
      b.starts.push_back(start);
      if (form.formfeed_pages ? !ended : rows < static_cast<size_t>(lines_per_page)) {
        break;
      }
    }
    b.pages = b.starts.size() - 1;  // the last start opens a page the batch does not hold whole
    b.turns = std::min(b.pages, b.turned.size());
    return b.turns;
  };
  // Each share of the pages is turned on its own.
  work.turn = [&](int slot, size_t t) {
    Batch& b = batches[slot];
    try {
      turn_pages(form, b.data.get(), b.lines, b.starts, b.pages * t / b.turns, b.pages * (t + 1) / b.turns, b.first_odd,
                 b.first_number, b.lines_before, b.widest_known, b.turned[t]);
    } catch (const std::bad_alloc&) {
      b.turned[t].whole = 0;
    }
  };
  std::unique_ptr<PageTurners> turners;
  try {
    turners = std::make_unique<PageTurners>(threads, work);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  if (turners->count() < 2) return std::nullopt;
  // However the writing ends, the threads are done with the batches before they go.
  struct WaitForTurners {
    PageTurners& turners;
    ~WaitForTurners() { turners.wait_all(); }
  } wait_for_turners{*turners};

  batches[0].first_odd = f.next_page_is_odd != empty_first_page;
  batches[0].first_number = f.page_number + (empty_first_page ? 2 : 1);
  batches[0].widest_known = f.input.widths().widest;
  // A formfeed page's end goes out once the next page has started, as the page loop
  // ends it: an end that comes first leaves it out of the page files.
  int rows_before = -1;  // of the formfeed page written but for its end
  turners->start(0);
  for (int at = 0;; at = 1 - at) {
    // Once the batch is joined, the next one starts where its last whole page ends,
    // as it will when every page turns, and is read and scanned while this one turns.
    turners->wait_joined(at);
    Batch& b = batches[at];
    const bool next_started = b.more && b.pages > 0;
    if (next_started) {
      const PageStart& after = b.starts[b.pages];
      Batch& next = batches[1 - at];
      next.offset = b.offset + static_cast<int64_t>(line_start(b.lines, after.line) + after.skip);
      next.lines_before = b.lines_before + static_cast<int64_t>(after.line);
      next.first_odd = (b.pages % 2 == 0) == b.first_odd;
      next.first_number = b.first_number + static_cast<int>(b.pages);
      next.widest_known = f.input.widths().widest;
      next.slice_size = b.next_slice_size;
      turners->start(1 - at);
    }
    turners->wait(at);
    // The pages to write: each share's whole pages, up to the first share that has fewer.
    size_t pages = 0;
    bool all = true;
    for (size_t t = 0; t < b.turns && all; ++t) {
      pages += b.turned[t].whole;
      all = b.turned[t].whole == b.pages * (t + 1) / b.turns - b.pages * t / b.turns;
    }
    // Where the first page not written starts.
    const PageStart& after = b.starts[pages];
    const int64_t next_offset = b.offset + static_cast<int64_t>(line_start(b.lines, after.line) + after.skip);
    const int64_t next_lines = b.lines_before + static_cast<int64_t>(after.line);
    // A share that could not be turned: the next batch started too early, and goes.
    const bool go_on = all && next_started;
    if (next_started && !go_on) turners->wait(1 - at);
    // Written in page order, each page started as the page loop starts it.
    for (size_t p = 0, left = pages; left > 0; ++p) {
      const TurnedPages& part = b.turned[p];
      size_t from = 0;
      for (size_t k = 0; k < part.whole && left > 0; ++k, --left) {
        bool blank_owed = false;
        if (empty_first_page) {
          empty_first_page = false;
          if (auto end = start_page(f)) return end;
          f.page_lengths.note(0, f.page_number);
          f.next_page_is_odd = !f.next_page_is_odd;
          blank_owed = true;
        }
        if (auto end = start_page(f)) return end;
        const bool odd = f.next_page_is_odd;
        if (blank_owed) (odd ? f.even_file : f.odd_file).write("\f");
        size_t page_end = part.ends[k];
        if (form.formfeed_pages) {
          if (rows_before >= 0) {
            write_on_disk(odd ? f.even_file : f.odd_file, formfeed_page_end(rows_before));
            f.page_lengths.note(rows_before, f.page_number - 1);
          }
          rows_before = part.rows[k];
          page_end -= formfeed_page_end(rows_before).size();
        }
        write_on_disk(odd ? f.odd_file : f.even_file, std::string_view(part.bytes.get() + from, page_end - from));
        add_widths(f.input.widths(), part.widths[k]);
        from = part.ends[k];
        f.next_page_is_odd = !odd;
      }
    }
    if (!go_on) {
      f.input.start_at(next_offset, next_lines);
      // The page loop ends the formfeed page written last, as the line that opens the
      // next one comes.
      if (rows_before >= 0) f.formfeed_page_before = {true, rows_before};
      return std::nullopt;
    }
  }
}

}  // namespace

std::optional<LoopEnd> write_plain_pages_in_parallel(SplitFrame& f, int lines_per_page, bool numbered, int threads) {
  return write_pages_in_parallel(f, lines_per_page, numbered, false, false, threads);
}

std::optional<LoopEnd> write_formfeed_pages_in_parallel(SplitFrame& f, int threads) {
  // A page file whose last sheet this run's first page must close first is the page
  // loop's.
  if (f.odd_sheet_open || f.even_sheet_open || f.request.formfeeds || f.input.descriptor() < 0) return std::nullopt;
  unsigned char first = 0;
  const bool opens_with_formfeed = read_at(f.input.descriptor(), &first, 1, 0) == 1 && first == formfeed;
  return write_pages_in_parallel(f, sheet_lines, false, true, opens_with_formfeed, threads);
}

}  // namespace pagetwin
