#include "allocator.h"

#include <cstdlib> // tells which C library there is

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace quorix {

void tuneAllocator() {
#ifdef __GLIBC__
    // A page takes a few blocks of many megabytes. glibc would raise its threshold for mapping
    // such blocks on each free and keep the next ones in the heap; a fixed threshold returns
    // them to the system at once, so a lookup's peak stays near what it holds.
    //
    // Smaller blocks, such as the pieces a download comes in, come from the heap, which keeps a
    // few megabytes free instead of handing them back after each piece: memory fetched afresh
    // from the system is faulted in again page by page.
    mallopt(M_MMAP_THRESHOLD, MappedBlockBytes);
    mallopt(M_TRIM_THRESHOLD, 4 * MappedBlockBytes);
#endif
}

} // namespace quorix
