#pragma once
#include <cstddef>

// Memory for many objects of a few sizes made at once, such as the objects
// of a book being loaded. Blocks are carved from chunks of 2 MB that the
// system may back with large pages, so that filling a chunk costs one
// page fault instead of one for every 4 kB; a released block is kept for
// the next block of its size. Chunks stay with the process for reuse.
// Thread-safe. Under the address sanitizer every block is a plain
// allocation, so that the sanitizer sees each one.
namespace platform::blockpool {

// Sizes above this are plain allocations.
constexpr std::size_t kMaxPooledSize = 4096;

// A block of at least `size` bytes aligned for any object; raises
// std::bad_alloc when there is no memory.
void* Allocate(std::size_t size);
// Gives back a block from Allocate with the same size.
void Release(void* block, std::size_t size) noexcept;

} // namespace platform::blockpool
