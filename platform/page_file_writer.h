// The page-file writer: appends to one page file, every line feed as CR LF, and
// writes whole blocks at offsets that are multiples of the block size, on a thread of
// its own, from a ring of a few blocks.
#pragma once

#include <cstdint>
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

}  // namespace pagetwin
