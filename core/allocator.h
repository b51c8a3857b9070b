#pragma once

namespace quorix {

// Sets up the C library's allocator for what a lookup allocates; call once, first thing in
// main(). Only glibc's takes settings; elsewhere it does nothing.
void tuneAllocator();

} // namespace quorix
