#pragma once

#include <QtGlobal>

namespace quorix {

// A buffer of megabytes is faulted in by the system a 4 KiB page at a time as it is first
// written. On a virtual machine a fault can cost some 10 us, more than the work that fills the
// page. This asks for 2 MiB pages instead where the system offers them on request (Linux's
// transparent huge pages); elsewhere, and for smaller buffers, it does nothing. Meant for blocks
// the allocator maps on their own (tuneAllocator), not for ones inside its heap.
void adviseHugePages(const void *buffer, qsizetype bytes);

// Reserves room for size elements, in huge pages where there are any. For a buffer that is then
// filled, or nearly: a huge page is resident whole as soon as any of it is written.
template<typename Buffer> void reserveInHugePages(Buffer &buffer, qsizetype size) {
    buffer.reserve(size);
    adviseHugePages(buffer.constData(), size * qsizetype(sizeof(*buffer.constData())));
}

} // namespace quorix
