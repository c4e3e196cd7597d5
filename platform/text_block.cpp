#include "platform/text_block.h"

#include <cstdlib>
#include <cstring>

namespace pagetwin {

namespace {
constexpr size_t block_alignment = 4096;
}  // namespace

// The kernel's copies between the page cache and a block run several times faster
// when the block lies on a page as the cache does.
void* new_block(size_t size) {
  const size_t whole = (size + block_slack + block_alignment - 1) / block_alignment * block_alignment;
  void* block = std::aligned_alloc(block_alignment, whole);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

void BlockFree::operator()(void* block) const { std::free(block); }

void set_error(std::string* error, int err) {
  if (error != nullptr) *error = std::strerror(err);
}

}  // namespace pagetwin
