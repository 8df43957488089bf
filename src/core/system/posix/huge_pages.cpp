/*
 * Asks the kernel to back the whole 2 MiB blocks inside a buffer with huge pages.
 */
#include "core/system/huge_pages.h"

#include <sys/mman.h>

#include <cstdint>

namespace velmora {

void prefer_huge_pages(void* data, std::size_t bytes) {
#ifdef MADV_HUGEPAGE
    constexpr std::uintptr_t kHugePage = std::uintptr_t(1) << 21;
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t end = begin + bytes;
    // Rounds up so nothing before the buffer is advised: 0x201000 becomes 0x400000.
    const std::uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
    if (end > first + kHugePage)
        ::madvise(reinterpret_cast<void*>(first), (end - first) & ~(kHugePage - 1), MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

}  // namespace velmora
