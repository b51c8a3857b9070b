#pragma once

#include <cstddef>

namespace quorix {

// Blocks from this size on are mapped on their own and go back to the system when freed; smaller
// ones come from the heap, which keeps a few megabytes free for the next ones.
constexpr std::size_t MappedBlockBytes = 1024 * 1024;

// Sets up the C library's allocator for what a lookup allocates; call once, first thing in
// main(). Only glibc's takes settings; elsewhere it does nothing.
void tuneAllocator();

} // namespace quorix
