#include "core/image.h"

#include <sys/mman.h>

#include <cstdint>

namespace velmora {
namespace {

// Asks for huge pages under a large pixel buffer where the system offers them on
// request: touching a few hundred megabytes page by page costs more than decoding.
void prefer_huge_pages(std::vector<std::uint32_t>& pixels) {
#ifdef MADV_HUGEPAGE
    constexpr std::uintptr_t kHugePage = std::uintptr_t(1) << 21;
    const auto begin = reinterpret_cast<std::uintptr_t>(pixels.data());
    const std::uintptr_t end = begin + pixels.capacity() * sizeof(std::uint32_t);
    const std::uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
    if (end > first + kHugePage)
        ::madvise(reinterpret_cast<void*>(first), (end - first) & ~(kHugePage - 1), MADV_HUGEPAGE);
#else
    (void)pixels;
#endif
}

}  // namespace

Image Image::blank(int width, int height, const Limits& limits) {
    check_picture_size(width, height, limits);
    Image image;
    image.width = width;
    image.height = height;
    image.pixels.reserve(std::size_t(width) * std::size_t(height));
    prefer_huge_pages(image.pixels);
    image.pixels.assign(std::size_t(width) * std::size_t(height), rgba(0, 0, 0));
    return image;
}

}  // namespace velmora
