// DOS-style text files on this system. The reader delivers lines as DOS
// text mode did: carriage returns dropped wherever they stand, Ctrl-Z ends the
// input, at most 131 characters a line with the line feed counted and kept. A
// longer line comes in pieces, each given a line feed of its own so that it is a
// line on paper as well; characters and columns are counted as platform/columns.h
// says (a UTF-8 sequence is one character, a tab reaches the next multiple of 8),
// and a piece never ends inside a character. Lines are byte strings with a length:
// a NUL byte is data. The appending writer turns every line feed into CR LF, and
// writes whole blocks at offsets that are multiples of the block size, on a thread of
// its own, from a ring of a few blocks; the page ends of a split's two files are kept
// by PageEnds, which cuts both back to a whole pair of pages at an early end.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace pagetwin {

inline constexpr size_t max_line_length = 131;  // columns, the line feed included
// Bytes of the longest line as read: 131 characters of 4 bytes and a line feed.
inline constexpr size_t max_line_bytes = 4 * max_line_length + 1;
inline constexpr uint8_t ctrl_z = 0x1A;

// Block sizes. The reader's block fits in the level-2 cache, where the line mover
// finds it after the kernel's copy. A writer fills one block while its thread
// writes the others of its ring: the split and the writes overlap, and memory stays
// flat at a ring per file. Blocks of 1 MiB or more split slower here.
inline constexpr size_t read_block_size = size_t{256} << 10;
inline constexpr size_t write_block_size = size_t{256} << 10;
inline constexpr int write_ring_blocks = 4;

// Identity of an open file on this system, so that two spellings of one file compare equal.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool known = false;
  bool operator==(const FileIdentity& other) const {
    return known && other.known && device == other.device && inode == other.inode;
  }
};

FileIdentity identity_of_path(const std::string& path);

// What stands at a name when it is not a regular file, as a message says it: "a
// symbolic link", "a directory", "a FIFO", "a socket", "a device"; null for a
// regular file.
const char* special_file_kind(mode_t mode);

// A file's size and modification time, to tell whether it changed while it was read.
struct FileStamp {
  off_t size = 0;
  int64_t mtime_sec = 0;
  long mtime_nsec = 0;
  bool known = false;
  bool operator==(const FileStamp&) const = default;
};

class PageFileWriter;

// Finds the stop bytes of `chunks` chunks of 64 bytes from p: bit i of masks[k] is set
// when p[64k + i] is a line feed, a carriage return, a Ctrl-Z, a tab or `extra_stop`.
using ChunkScan = void (*)(const unsigned char* p, size_t chunks, char extra_stop, uint64_t* masks);
// The scan that every x86-64 processor runs (SSE2), and the fastest one this
// processor has (AVX2 where it can), which the reader takes.
ChunkScan portable_chunk_scan();
ChunkScan fastest_chunk_scan();

// Frees a block of the reader or the writer, which are page-aligned (see dos_file.cpp).
struct BlockFree {
  void operator()(void* block) const;
};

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
// widest and its line, and the lines wider than `fold_width` and the first of them.
// Lines are the input's own, counted by line feeds from 1.
struct LineWidths {
  size_t fold_width = 0;  // 0: no line folds
  size_t widest = 0;
  int64_t widest_line = 0;
  int64_t folding = 0;
  int64_t first_folding = 0;

  void note(size_t width, int64_t line) {
    if (width > widest) {
      widest = width;
      widest_line = line;
    }
    if (fold_width != 0 && width > fold_width && folding++ == 0) first_folding = line;
  }
};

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

  // The input line that the last line handed out or moved belongs to (a piece of a
  // long line belongs to that line), counted from 1; 0 before the first.
  int64_t line_number() const { return last_line_; }
  // The widths of the lines that copy_lines wrote, and of those noted by its caller;
  // emptied by open() but for `fold_width`.
  LineWidths& widths() { return widths_; }

 private:
  // Reads on behind the bytes not yet taken, which move to the block's start; false
  // when nothing is left.
  bool refill();
  // The line character by character: a tab, a carriage return, a Ctrl-Z, a byte
  // outside ASCII or the block's end came before its line feed.
  bool read_line_by_character(std::string_view& line);
  // Moves plain lines (whole in the block, no carriage return, no Ctrl-Z, no tab, no
  // `extra_stop`) to `out` until max_lines or the first other line; gives the count.
  // `padded_prefix`, when not null, is the prefix in 16 bytes.
  size_t move_plain_lines(PageFileWriter& out, std::string_view prefix, const char* padded_prefix, size_t max_lines,
                          char extra_stop);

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
  size_t replayed_ = 0;      // of kept_, read again since replay()
  int64_t lines_ended_ = 0;  // line feeds read so far
  int64_t last_line_ = 0;
  LineWidths widths_;
  char line_[max_line_bytes];
};

class PageFileWriter {
 public:
  PageFileWriter();
  ~PageFileWriter();  // flushes and closes
  PageFileWriter(const PageFileWriter&) = delete;
  PageFileWriter& operator=(const PageFileWriter&) = delete;

  // Opens for appending; the file is created when it does not exist. Only a
  // regular file is written to: a symbolic link at the name is not followed, and
  // whatever else stands there (a directory, a FIFO, a socket, a device) is refused
  // without being opened; special_kind() then says what it is.
  bool open(const std::string& path, std::string* error = nullptr);
  // Whether this open created the file.
  bool created() const { return created_; }
  bool is_open() const { return fd_ >= 0; }
  FileIdentity identity() const;
  // What stood at the name when the last open refused it for not being a regular file.
  const char* special_kind() const { return special_kind_; }

  // Takes an exclusive lock on the open file, held until it is closed, without
  // waiting. False when another open of the file holds one, or when `path` no
  // longer names the file locked (another run took it away). A file system that
  // has no locks gives true: the lock guards against a second run, it does not
  // stop the first.
  bool lock(const std::string& path);
  bool locked() const { return locked_; }

  // Bytes taken since the open, and bytes of them that reached the file.
  uint64_t taken() const { return handed_ + used_; }
  uint64_t on_disk() const;

  // Appends `text`, each line feed as CR LF. After a write error nothing more is written.
  void write(std::string_view text);
  // Writes out everything taken and waits until it is in the file; false after any
  // write error.
  bool flush();
  bool close();
  bool ok() const;
  int write_error() const;
  // Cuts the file back to where it stood once `size` bytes of this open were in it,
  // when it holds more. Only after flush(), with nothing on its way.
  bool cut_to(uint64_t size);

  // Writing into the buffer directly, for the line mover: reserve() gives the
  // buffer's free room (none when the writer is closed or has failed), the mover
  // writes lines there with their CR LF already made, and commit(n) adds the room's
  // first n bytes to what is written. The fixed-size stores of the mover may touch
  // the block's slack behind the room (see dos_file.cpp).
  std::span<char> reserve();
  void commit(size_t size) {
    used_ += size;
    if (used_ >= whole_) hand_off();
  }

 private:
  struct Ring;  // the blocks and the writing thread, in dos_file.cpp
  void put(const char* data, size_t size);
  // The block holds `whole_` bytes or more: the whole block goes to the thread, and
  // what stands past it opens the next block.
  void hand_off();
  // Gives the thread what the block holds, whole or not.
  void hand_partial();

  int fd_ = -1;
  bool created_ = false;
  bool locked_ = false;
  const char* special_kind_ = nullptr;
  std::unique_ptr<Ring> ring_;
  char* block_ = nullptr;  // the block being filled, one of the ring's
  size_t used_ = 0;
  size_t whole_ = write_block_size;  // the size at which the block is whole: it ends on a multiple of the block size
  uint64_t handed_ = 0;              // bytes of this open given to the thread
  uint64_t start_size_ = 0;          // the file's size at the open
};

// The page ends that a split's two files share, one at each page start, and the
// pages each file held there. At an early end (a signal, Esc, a write error, a
// file-size limit) both files are cut back to the last of them that both hold on
// disk: whole pages, the odd file level with the even one or a page ahead. Only the
// ends that may still be cut back to are kept.
class PageEnds {
 public:
  PageEnds(PageFileWriter& odd, PageFileWriter& even) : odd_(odd), even_(even) {}
  struct Kept {
    int odd_pages = 0;
    int even_pages = 0;
  };
  // What both files have taken so far ends a page; `odd_pages` and `even_pages` are
  // the pages of this split they then hold.
  void mark(int odd_pages, int even_pages);
  // Writes out what both files hold, then cuts both back to the last page end that
  // both have on disk; the pages they keep.
  Kept cut_back();

 private:
  struct End {
    uint64_t odd = 0, even = 0;
    int odd_pages = 0, even_pages = 0;
  };
  PageFileWriter& odd_;
  PageFileWriter& even_;
  std::deque<End> ends_{End{}};
};

}  // namespace pagetwin
