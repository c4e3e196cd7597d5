// The page-file writer: appends to one page file, every line feed as CR LF, and
// writes whole blocks at offsets that are multiples of the block size, on a thread of
// its own, from a ring of a few blocks. PageEnds keeps the page ends of a split's two
// files and cuts both back to a whole pair of pages at an early end.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/file_identity.h"
#include "platform/text_block.h"

namespace pagetwin {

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
  // when it holds more. Only after flush(), with nothing on its way. Gives 0, or
  // the error that kept the file from being cut.
  int cut_to(uint64_t size);

  // Writing into the buffer directly, for the line mover: reserve() gives the
  // buffer's free room (none when the writer is closed or has failed), the mover
  // writes lines there with their CR LF already made, and commit(n) adds the room's
  // first n bytes to what is written. The fixed-size stores of the mover may touch
  // the block's slack behind the room (see text_block.h).
  std::span<char> reserve();
  void commit(size_t size) {
    used_ += size;
    if (used_ >= whole_) hand_off();
  }

 private:
  struct Ring;  // the blocks and the writing thread, in page_file_writer.cpp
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
    // Why a file could not be cut back (an errno value), which may then end inside
    // a page; 0 when both were.
    int cut_error = 0;
  };
  // What both files have taken so far ends a page; `odd_pages` and `even_pages` are
  // the pages of this split they then hold.
  void mark(int odd_pages, int even_pages);
  // Writes out what both files hold, then cuts both back to the last page end that
  // both have on disk; the pages they keep, and whether the cut could be made.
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
