// The blocks that the line reader and the page-file writer stream text through, and
// the sizes they share. A block starts on a page and has slack behind it, which the
// line mover's fixed-size loads and stores may touch.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>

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

// Bytes past each block that the line mover's fixed-size loads and stores may touch:
// a 64-byte chunk loaded at the data's last byte, a line copied as 96 bytes and
// then in 32-byte steps, a prefix stored as 16 bytes.
inline constexpr size_t block_slack = 256;

// Frees a block of the reader or the writer, which are page-aligned (see text_block.cpp).
struct BlockFree {
  void operator()(void* block) const;
};

// A block of `size` bytes and its slack, starting on a page; throws std::bad_alloc.
void* new_block(size_t size);

// Puts the system's words for `err` in `*error`, where there is one.
void set_error(std::string* error, int err);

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

}  // namespace pagetwin
