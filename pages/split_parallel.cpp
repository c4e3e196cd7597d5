#include "pages/split_parallel.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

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
#include "platform/text.h"

namespace pagetwin {

namespace {

// The input is read in batches of this many bytes, of at most this many lines: the
// lines' records and the turned pages stay a few MiB, whatever the input holds.
constexpr size_t batch_bytes = size_t{1} << 20;
constexpr size_t batch_lines = size_t{1} << 15;
constexpr size_t scan_chunk = 64;
constexpr size_t scan_chunks = 16;  // scanned at a time: bytes of 0x80 and above are told for 1 KiB

// The threads besides the caller that turn pages. Each blocks every signal, so that
// a signal reaches the thread that handles it; a job runs on all of them and the
// caller at once, and run() returns when every part has.
class PageTurners {
 public:
  explicit PageTurners(int helpers) {
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    try {
      for (int i = 0; i < helpers; ++i) threads_.emplace_back([this, i] { serve(i + 1); });
    } catch (const std::system_error&) {
      // Fewer threads than asked: the job is shared by those there are.
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
  }
  ~PageTurners() {
    {
      std::lock_guard<std::mutex> hold(lock_);
      quit_ = true;
    }
    work_.notify_all();
    for (std::thread& thread : threads_) thread.join();
  }
  PageTurners(const PageTurners&) = delete;
  PageTurners& operator=(const PageTurners&) = delete;

  // The parts a job has: the caller's and one for each thread.
  int parts() const { return static_cast<int>(threads_.size()) + 1; }

  // Runs job(0) here and job(i) on thread i, and waits for them all.
  void run(const std::function<void(int)>& job) {
    {
      std::lock_guard<std::mutex> hold(lock_);
      job_ = &job;
      ++generation_;
      running_ = static_cast<int>(threads_.size());
    }
    work_.notify_all();
    job(0);
    std::unique_lock<std::mutex> hold(lock_);
    done_.wait(hold, [this] { return running_ == 0; });
    job_ = nullptr;
  }

 private:
  void serve(int part) {
    unsigned seen = 0;
    for (;;) {
      const std::function<void(int)>* job = nullptr;
      {
        std::unique_lock<std::mutex> hold(lock_);
        work_.wait(hold, [&] { return quit_ || generation_ != seen; });
        if (quit_) return;
        seen = generation_;
        job = job_;
      }
      (*job)(part);
      {
        std::lock_guard<std::mutex> hold(lock_);
        --running_;
      }
      done_.notify_one();
    }
  }

  std::vector<std::thread> threads_;
  std::mutex lock_;
  std::condition_variable work_;
  std::condition_variable done_;
  const std::function<void(int)>* job_ = nullptr;
  unsigned generation_ = 0;
  int running_ = 0;
  bool quit_ = false;
};

// What the first pass tells of a line of the batch: where its line feed stands, and
// what the turning must know of its bytes.
struct ScannedLine {
  uint32_t end;  // the line feed's offset in the batch
  uint8_t flags;
};
constexpr uint8_t has_tab = 1;   // its columns are counted, and its tabs expanded on odd pages
constexpr uint8_t may_high = 2;  // a byte of 0x80 or above may stand in it: its columns may be fewer than its bytes

// The first pass over `size` bytes of `data` (readable a chunk past them): the lines
// up to the first carriage return, Ctrl-Z or formfeed, or the batch's end, at most
// batch_lines. True when it stopped at such a byte, which the page loop must see.
bool scan_lines(const unsigned char* data, size_t size, ChunkScan scan, std::vector<ScannedLine>& lines) {
  lines.clear();
  uint64_t masks[scan_chunks];
  uint8_t flags = 0;
  for (size_t base = 0; base < size; base += scan_chunk * scan_chunks) {
    const size_t chunks = std::min(scan_chunks, (size - base + scan_chunk - 1) / scan_chunk);
    const bool high = scan(data + base, chunks, formfeed, masks);
    if (high) flags |= may_high;
    for (size_t c = 0; c < chunks; ++c) {
      for (uint64_t mask = masks[c]; mask != 0; mask &= mask - 1) {
        const size_t at = base + c * scan_chunk + static_cast<size_t>(std::countr_zero(mask));
        if (at >= size) return false;
        const unsigned char ch = data[at];
        if (ch == '\n') {
          lines.push_back({static_cast<uint32_t>(at), flags});
          if (lines.size() == batch_lines) return false;
          flags = high ? may_high : 0;
        } else if (ch == '\t') {
          flags |= has_tab;
        } else {
          return true;
        }
      }
    }
  }
  return false;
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
  int page_length = 0;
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
  std::string bytes;
  std::vector<size_t> ends;
  std::vector<LineWidths> widths;
  size_t whole = 0;
};

// Turns pages [first, last) of the batch into `out`. Page k of the batch is odd when
// `first_odd` is and k is even; its number is `first_number` + k; its lines are the
// batch's lines from k * page_length, counted in the input from `line_base` + 1.
void turn_pages(const PageForm& form, const unsigned char* data, const std::vector<ScannedLine>& lines, size_t first,
                size_t last, bool first_odd, int first_number, int64_t line_base, size_t fold_width, TurnedPages& out) {
  out.bytes.clear();
  out.ends.clear();
  out.widths.clear();
  out.whole = 0;
  const auto length = static_cast<size_t>(form.page_length);
  std::string expanded;
  for (size_t k = first; k < last; ++k) {
    const bool odd = (k % 2 == 0) == first_odd;
    const size_t limit = form.limit[odd ? 0 : 1];
    const size_t page_start = out.bytes.size();
    LineWidths widths{fold_width};
    for (size_t i = k * length; i < (k + 1) * length; ++i) {
      const size_t begin = i == 0 ? 0 : lines[i - 1].end + 1;
      const std::string_view text(reinterpret_cast<const char*>(data) + begin, lines[i].end - begin);
      size_t columns = text.size();
      if ((lines[i].flags & has_tab) != 0 || ((lines[i].flags & may_high) != 0 && columns + 1 > limit))
        columns = line_columns(text);
      if (columns + 1 > limit) {  // the reader cuts it: the page loop turns this page
        out.bytes.resize(page_start);
        return;
      }
      widths.note((odd ? form.gutter_columns : 0) + ((lines[i].flags & may_high) != 0 ? line_columns(text) : columns),
                  line_base + static_cast<int64_t>(i) + 1);
      if (odd) {
        out.bytes += form.gutter;
        if ((lines[i].flags & has_tab) != 0) {
          expanded.clear();
          append_tabs_expanded(text, expanded);
          out.bytes += expanded;
        } else {
          out.bytes += text;
        }
      } else {
        out.bytes += text;
      }
      out.bytes += form.sheet_ends && !form.numbered && i + 1 == (k + 1) * length ? "\r\f" : "\r\n";
    }
    if (form.numbered) {
      out.bytes += form.footer_start[odd ? 0 : 1];
      char number[16];
      const char* const end = std::to_chars(number, number + sizeof number, first_number + static_cast<int>(k)).ptr;
      out.bytes.append(number, static_cast<size_t>(end - number));
      out.bytes += form.footer_end;
    }
    out.ends.push_back(out.bytes.size());
    out.widths.push_back(widths);
    ++out.whole;
  }
}

// Adds the widths of later lines to those before them, as noting each line would.
void add_widths(LineWidths& into, const LineWidths& later) {
  if (later.widest > into.widest) {
    into.widest = later.widest;
    into.widest_line = later.widest_line;
  }
  if (later.folding > 0) {
    if (into.folding == 0) into.first_folding = later.first_folding;
    into.folding += later.folding;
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

std::optional<LoopEnd> write_plain_pages_in_parallel(SplitFrame& f, int lines_per_page, bool numbered, int threads) {
  if (threads <= 1 || f.request.pipe != nullptr || f.input.is_pipe() || f.input.descriptor() < 0 || lines_per_page <= 0)
    return std::nullopt;
  PageForm form;
  form.page_length = lines_per_page;
  form.numbered = numbered;
  form.sheet_ends = f.request.formfeeds;
  append_on_disk(form.gutter, f.gutter);
  form.gutter_columns = f.gutter.size();
  form.limit[0] = std::clamp(f.line_limit(true), min_line_limit, max_line_length);
  form.limit[1] = std::clamp(f.line_limit(false), min_line_limit, max_line_length);
  form.footer_start[0] = "\r\n\r\n" + form.gutter + "Page ";
  form.footer_start[1] = "\r\n\r\nPage ";
  form.footer_end = std::string("\r\n\r\n\r\n\r\n\r\n") + (f.request.formfeeds ? "\r\f" : "\r\n");

  std::unique_ptr<unsigned char[]> batch;
  std::vector<ScannedLine> lines;
  std::vector<TurnedPages> turned;
  std::unique_ptr<PageTurners> turners;
  try {
    batch.reset(new unsigned char[batch_bytes + scan_chunk * scan_chunks]);
    lines.reserve(batch_lines);
    turners = std::make_unique<PageTurners>(threads - 1);
    turned.resize(static_cast<size_t>(turners->parts()));
  } catch (const std::bad_alloc&) {
    return std::nullopt;  // the page loop needs none of it
  }
  if (turners->parts() < 2) return std::nullopt;
  const ChunkScan scan = fastest_chunk_scan();
  const size_t fold_width = f.input.widths().fold_width;
  const int fd = f.input.descriptor();
  int64_t offset = 0;  // of the next page's first byte
  int64_t lines_before = 0;
  for (bool more = true; more;) {
    const size_t got = read_at(fd, batch.get(), batch_bytes, offset);
    std::memset(batch.get() + got, 0, scan_chunk * scan_chunks);
    const bool stopped = scan_lines(batch.get(), got, scan, lines);
    // The batch ended inside a page: the next batch starts with that page.
    more = !stopped && (got == batch_bytes || lines.size() == batch_lines);
    const size_t pages = lines.size() / static_cast<size_t>(lines_per_page);
    if (pages == 0) break;
    const bool first_odd = f.next_page_is_odd;
    const int first_number = f.page_number + 1;
    const auto parts = static_cast<size_t>(turners->parts());
    bool turned_all = true;
    try {
      const std::function<void(int)> job = [&](int part) {
        const auto p = static_cast<size_t>(part);
        try {
          turn_pages(form, batch.get(), lines, pages * p / parts, pages * (p + 1) / parts, first_odd, first_number,
                     lines_before, fold_width, turned[p]);
        } catch (const std::bad_alloc&) {
          turned[p].whole = 0;
          turned[p].ends.clear();
        }
      };
      turners->run(job);
    } catch (const std::bad_alloc&) {
      break;
    }
    // Written in page order, each page started as the page loop starts it.
    size_t written = 0;
    for (size_t p = 0; p < parts && turned_all; ++p) {
      const TurnedPages& part = turned[p];
      size_t from = 0;
      for (size_t k = 0; k < part.whole; ++k) {
        if (auto end = start_page(f)) return end;
        const bool odd = f.next_page_is_odd;
        write_on_disk(odd ? f.odd_file : f.even_file, std::string_view(part.bytes).substr(from, part.ends[k] - from));
        add_widths(f.input.widths(), part.widths[k]);
        from = part.ends[k];
        f.next_page_is_odd = !odd;
        ++written;
      }
      turned_all = part.whole == pages * (p + 1) / parts - pages * p / parts;
    }
    if (written > 0) {
      const size_t last_line = written * static_cast<size_t>(lines_per_page) - 1;
      offset += static_cast<int64_t>(lines[last_line].end) + 1;
      lines_before += static_cast<int64_t>(last_line) + 1;
    }
    if (!turned_all) break;
  }
  f.input.start_at(offset, lines_before);
  return std::nullopt;
}

}  // namespace pagetwin
