#include "hugepages.h"

#ifdef Q_OS_LINUX
#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace quorix {

void adviseHugePages(const void *buffer, qsizetype bytes) {
#ifdef Q_OS_LINUX
    constexpr qsizetype HugePageBytes = 2 * 1024 * 1024;
    if (bytes < HugePageBytes)
        return;
    const auto pageMask = ~std::uintptr_t(sysconf(_SC_PAGESIZE) - 1);
    const auto start = reinterpret_cast<std::uintptr_t>(buffer) & pageMask;
    const auto end = reinterpret_cast<std::uintptr_t>(buffer) + std::uintptr_t(bytes);
    // Only advice: where it is refused, the pages simply stay small.
    madvise(reinterpret_cast<void *>(start), end - start, MADV_HUGEPAGE);
#else
    Q_UNUSED(buffer);
    Q_UNUSED(bytes);
#endif
}

} // namespace quorix
