/*
 * Finds the orientation by walking the first TIFF directory through a ByteCursor, after stripping
 * the Exif prefix for a JPEG segment. Offsets and counts from the data need no checks here, since
 * a read or seek out of range throws Error, which ends as 0.
 */
#include "core/exif.h"

#include <algorithm>
#include <array>

#include "core/byte_cursor.h"
#include "core/error.h"

namespace velmora {
namespace {

constexpr std::uint16_t kOrientationTag = 0x0112;
constexpr std::uint16_t kShortType = 3;

}  // namespace

int exif_orientation(std::span<const std::uint8_t> tiff) {
    try {
        const MemorySource source(tiff);
        ByteCursor cursor(source);
        const auto order = cursor.bytes(2);
        const bool big = order[0] == 'M' && order[1] == 'M';
        if (!big && !(order[0] == 'I' && order[1] == 'I'))
            return 0;
        auto u16 = [&] { return big ? cursor.u16be() : cursor.u16le(); };
        auto u32 = [&] { return big ? cursor.u32be() : cursor.u32le(); };
        if (u16() != 42)
            return 0;
        // The directory offset counts from the TIFF header, which is the cursor's position 0.
        cursor.seek(u32());
        const std::uint16_t entries = u16();
        for (std::uint16_t i = 0; i < entries; ++i) {
            const std::uint16_t tag = u16();
            const std::uint16_t type = u16();
            const std::uint32_t count = u32();
            if (tag == kOrientationTag) {
                // A short value fills the first two bytes of the four-byte value field in either
                // byte order. The first orientation entry settles the result, even when it is
                // invalid.
                const int value = u16();
                return type == kShortType && count == 1 && value >= 1 && value <= 8 ? value : 0;
            }
            cursor.skip(4);
        }
    } catch (const Error&) {
    }
    return 0;
}

int exif_orientation_of_app1(std::span<const std::uint8_t> segment) {
    constexpr std::array<std::uint8_t, 6> kExif = {'E', 'x', 'i', 'f', 0, 0};
    if (segment.size() < kExif.size() || !std::equal(kExif.begin(), kExif.end(), segment.begin()))
        return 0;
    return exif_orientation(segment.subspan(kExif.size()));
}

}  // namespace velmora
