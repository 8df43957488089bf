/*
 * Implements reading at an offset for memory and for a window of another source, plus a loop that
 * turns short reads into a full one. A ByteRange shifts each offset and forwards the read to its
 * base, so ranges can nest.
 */
#include "core/byte_source.h"

#include <algorithm>
#include <cstring>

namespace velmora {

std::size_t read_fully(const ByteSource& source, std::uint64_t offset, std::span<std::uint8_t> buffer) {
    std::size_t done = 0;
    while (done < buffer.size()) {
        const std::size_t got = source.read_at(offset + done, buffer.subspan(done));
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

std::size_t MemorySource::read_at(std::uint64_t offset, std::span<std::uint8_t> buffer) const {
    if (offset >= bytes_.size())
        return 0;
    const std::size_t n = std::min<std::uint64_t>(buffer.size(), bytes_.size() - offset);
    std::memcpy(buffer.data(), bytes_.data() + offset, n);
    return n;
}

// offset_ is clamped first so that the subtraction for length_ cannot wrap: offset 120 in a
// 100-byte base gives offset_ 100 and length_ 0.
ByteRange::ByteRange(const ByteSource& base, std::uint64_t offset, std::uint64_t length)
    : base_(base),
      offset_(std::min(offset, base.size())),
      length_(std::min(length, base.size() - offset_)) {}

std::size_t ByteRange::read_at(std::uint64_t offset, std::span<std::uint8_t> buffer) const {
    if (offset >= length_)
        return 0;
    const std::size_t n = std::min<std::uint64_t>(buffer.size(), length_ - offset);
    return base_.read_at(offset_ + offset, buffer.first(n));
}

}  // namespace velmora
