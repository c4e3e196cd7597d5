// The line reader: DOS-style text files on this system, read line by line as DOS
// text mode read them: carriage returns dropped wherever they stand, Ctrl-Z ends the
// input, at most 131 characters a line with the line feed counted and kept (fewer
// where a gutter is to stand before the line: see set_line_limit). A longer line
// comes in pieces, each given a line feed of its own so that it is a line on paper
// as well; characters and columns are counted as platform/columns.h
// says (a UTF-8 sequence is one character, a tab reaches the next multiple of 8),
// and a piece never ends inside a character. Lines are byte strings with a length:
// a NUL byte is data. The reader moves lines straight into a page file's writer (copy_lines), scanning
// 64 bytes at a time for the bytes that end a plain line.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_identity.h"
#include "platform/page_file_writer.h"
#include "platform/text_block.h"

namespace pagetwin {

// Finds the stop bytes of `chunks` chunks of 64 bytes from p: bit i of masks[k] is set
// when p[64k + i] is a line feed, a carriage return, a Ctrl-Z, a tab or `extra_stop`.
// True when a byte of 0x80 or above stands in the chunks.
using ChunkScan = bool (*)(const unsigned char* p, size_t chunks, char extra_stop, uint64_t* masks);
// The scan that every x86-64 processor runs (SSE2), and the fastest one this
// processor has (AVX2 where it can), which the reader takes.
ChunkScan portable_chunk_scan();
ChunkScan fastest_chunk_scan();

// The byte at which copy_lines stops, at the line that holds it; any byte but a line
// feed, or no_stop_byte.
using StopByte = std::optional<char>;
inline constexpr StopByte no_stop_byte = std::nullopt;

// What copy_lines did: the lines it moved, and whether it stopped at a line holding
// the stop byte, which it left unwritten in `held` (valid until the next read).
struct CopyResult {
  size_t moved = 0;
  bool held = false;
  std::string_view held_line;
};

// The widths of the lines written from the input, in columns with whatever stands
// before them and without their line feed, so that advice can fit every line: the
// widest and its line. Lines are the input's own, counted by line feeds from 1.
struct LineWidths {
  size_t widest = 0;
  int64_t widest_line = 0;

  void note(size_t width, int64_t line) {
    if (width > widest) {
      widest = width;
      widest_line = line;
    }
  }
};

// Where a Ctrl-Z ends the input's text early: its line (counted by line feeds from
// 1) and the bytes after it that are left out.
struct ControlZCut {
  long line = 0;
  long long bytes_left_out = 0;
};

// The cut a Ctrl-Z at offset `at` of the file open on `fd`, in line `line`, makes:
// empty when only Ctrl-Z bytes, carriage returns, line feeds and blanks follow it.
std::optional<ControlZCut> control_z_cut_at(int fd, int64_t at, long line);

// The narrowest piece a line limit makes.
inline constexpr size_t min_line_limit = 8;

class LineReader {
 public:
  // `block_size` is for tests that put lines across the block's edge (at least 4 KiB).
  explicit LineReader(size_t block_size = read_block_size);
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // Opens a regular file for reading, or a pipe that a shell names; anything else (a
  // directory, a FIFO in a directory, a device) is refused.
  bool open(const std::string& path, std::string* error = nullptr);
  void close();
  bool is_open() const { return fd_ >= 0; }
  // A pipe cannot be opened again: what is read from it is kept until replay(), which
  // starts the input again from its first byte, then goes on with the pipe.
  bool is_pipe() const { return pipe_; }
  void replay();

  // The next line, valid until the next call; false at the end of the input (end of
  // file, a Ctrl-Z, or a read error: see failed()).
  bool read_line(std::string_view& line);
  bool failed() const { return read_error_ != 0; }
  int read_error() const { return read_error_; }
  FileIdentity identity() const;
  // The open input's size and modification time as they are now.
  FileStamp stamp() const;

  // Moves up to `max_lines` lines to `out`, each behind `prefix`, exactly as
  // read_line() followed by out.write(prefix) and out.write(line) would, with
  // `expand_tabs` every tab written as the spaces up to its stop; it stops before
  // writing a line that holds `stop_byte` and hands that line back. Fewer lines and
  // no held line: the input has ended.
  CopyResult copy_lines(PageFileWriter& out, std::string_view prefix, size_t max_lines, StopByte stop_byte,
                        bool expand_tabs = false);

  // The columns of a piece: a line of fewer columns comes whole with its line feed, a
  // longer one in pieces of this many, each given a line feed of its own. 131 unless
  // set (and never more), so that a line behind a gutter fits a 136-column row.
  void set_line_limit(size_t columns);
  size_t line_limit() const { return limit_; }
  // When the line limit changed since the last line was handed out: `line`, that
  // line or the rest of it from some character on, is handed back and read again
  // under the limit now set, as if it had been read so from the first. The line
  // feed that made the last line a piece is not part of the input and is dropped.
  void read_again(std::string_view& line);

  // Whether the next line starts with a byte that the reader hands out as it stands
  // and that is not `byte`: false at the input's end, and where the next byte is
  // `byte`, a carriage return or a Ctrl-Z. Reads on when the block is used up.
  bool next_line_starts_without(char byte);

  // For a pass that reads the input on its own before the reader hands out any line:
  // the open file's descriptor, to read with pread, and start_at(), after which the
  // reader goes on from byte `offset` as if it had handed out `lines` whole lines
  // before it.
  int descriptor() const { return fd_; }
  void start_at(int64_t offset, int64_t lines);

  // The input line that the last line handed out or moved belongs to (a piece of a
  // long line belongs to that line), counted from 1; 0 before the first.
  int64_t line_number() const { return last_line_; }
  // When a Ctrl-Z ended the input of a file and more than Ctrl-Z bytes, carriage
  // returns, line feeds and blanks follow it: where it stands and what it leaves out,
  // from the bytes after it, read while the file is open. Empty otherwise, and for a
  // pipe, whose rest may never end.
  std::optional<ControlZCut> control_z_cut() const;
  // The widths of the lines that copy_lines wrote, and of those noted by its caller;
  // emptied by open().
  LineWidths& widths() { return widths_; }

 private:
  // Reads on behind the bytes not yet taken, which move to the block's start; false
  // when nothing is left.
  bool refill();
  // The line character by character: a tab, a carriage return, a Ctrl-Z, a byte
  // outside ASCII or the block's end came before its line feed.
  bool read_line_by_character(std::string_view& line);
  void forget_given_back();
  // Moves plain lines (whole in the block and within the line limit, no carriage
  // return, no Ctrl-Z, no `extra_stop`) to `out`, with `expand_tabs` their tabs as
  // spaces, until max_lines or the first other line; gives the count.
  // `padded_prefix`, when not null, is the prefix in 16 bytes.
  size_t move_plain_lines(PageFileWriter& out, std::string_view prefix, const char* padded_prefix, size_t max_lines,
                          char extra_stop, bool expand_tabs);

  int fd_ = -1;
  size_t block_size_;
  ChunkScan scan_chunks_;  // chosen for the processor when the reader is made
  std::unique_ptr<unsigned char[], BlockFree> block_;
  size_t pos_ = 0;
  size_t end_ = 0;
  bool at_end_ = false;
  int read_error_ = 0;
  bool pipe_ = false;
  bool keeping_ = false;  // what is read from the pipe goes into kept_ too
  std::string kept_;
  size_t replayed_ = 0;        // of kept_, read again since replay()
  int64_t block_offset_ = 0;   // of block_[0] in the input
  int64_t control_z_at_ = -1;  // the offset of the Ctrl-Z that ended the input
  long control_z_line_ = 0;
  int64_t lines_ended_ = 0;  // line feeds read so far
  int64_t last_line_ = 0;
  size_t limit_ = max_line_length;       // the columns of a piece
  size_t last_limit_ = max_line_length;  // the limit the last line was read under
  bool last_was_piece_ = false;          // the last line's line feed was the reader's own
  std::string given_back_;               // read before the block's next byte: see read_again
  size_t given_back_pos_ = 0;
  LineWidths widths_;
  char line_[max_line_bytes];
};

}  // namespace pagetwin
