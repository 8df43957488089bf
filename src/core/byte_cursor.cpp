/*
 * Serves reads from one buffered window of the source, kept as buffer_, buffer_start_ and
 * buffered_. Reads here go through peek, which checks the range with need and has fill load the
 * window; bytes then advances pos_. skip and seek move pos_ alone, so the next read reloads only
 * if it falls outside the window. Because the window is mutable, even const calls such as peek can
 * replace it and invalidate a span handed out earlier.
 */
#include "core/byte_cursor.h"

#include <algorithm>

#include "core/error.h"

namespace velmora {
namespace {

// Large enough that reading costs little per byte, small against any picture.
constexpr std::size_t kChunk = std::size_t(64) << 10;

}  // namespace

void ByteCursor::need(std::size_t n) const {
    if (n > remaining())
        throw Error(kStreamReadError);
}

void ByteCursor::fill(std::size_t n) const {
    // With 65536 bytes buffered from position 0, 4 bytes at 65534 would end at 65538, so the
    // window restarts at 65534 and its last two bytes are read again.
    if (pos_ >= buffer_start_ && pos_ - buffer_start_ + n <= buffered_)
        return;
    // Capped at remaining(), so a slice never reads past its own range; need(n) must come first,
    // or wanted could be less than n.
    const std::size_t wanted = std::min(std::max(kChunk, n), remaining());
    if (buffer_.size() < wanted)
        buffer_.resize(wanted);
    // Reset before reading, so that if read_at throws, no stale bytes count as belonging to the
    // new start.
    buffered_ = 0;
    buffer_start_ = pos_;
    // What the source hands out is enough once it covers n: a source that gives little
    // at a time makes small buffers, never a wrong one.
    while (buffered_ < n) {
        const std::size_t got =
            source_->read_at(base_ + pos_ + buffered_, std::span(buffer_).subspan(buffered_, wanted - buffered_));
        if (got == 0)
            break;
        buffered_ += got;
    }
    if (buffered_ < n)
        throw Error(kStreamReadError);  // the file shrank while it was read
}

std::span<const std::uint8_t> ByteCursor::peek(std::size_t n) const {
    need(n);
    fill(n);
    return std::span<const std::uint8_t>(buffer_).subspan(pos_ - buffer_start_, n);
}

std::span<const std::uint8_t> ByteCursor::available() const {
    if (at_end())
        return {};
    fill(1);
    return std::span<const std::uint8_t>(buffer_).subspan(pos_ - buffer_start_, buffered_ - (pos_ - buffer_start_));
}

std::span<const std::uint8_t> ByteCursor::bytes(std::size_t n) {
    auto out = peek(n);
    pos_ += n;
    return out;
}

std::uint16_t ByteCursor::u16le() {
    auto b = bytes(2);
    return std::uint16_t(b[0] | (b[1] << 8));
}

std::uint32_t ByteCursor::u32le() {
    auto b = bytes(4);
    return std::uint32_t(b[0]) | (std::uint32_t(b[1]) << 8) | (std::uint32_t(b[2]) << 16) |
           (std::uint32_t(b[3]) << 24);
}

std::uint16_t ByteCursor::u16be() {
    auto b = bytes(2);
    return std::uint16_t((b[0] << 8) | b[1]);
}

std::uint32_t ByteCursor::u32be() {
    auto b = bytes(4);
    return (std::uint32_t(b[0]) << 24) | (std::uint32_t(b[1]) << 16) | (std::uint32_t(b[2]) << 8) |
           std::uint32_t(b[3]);
}

void ByteCursor::skip(std::size_t n) {
    need(n);
    pos_ += n;
}

void ByteCursor::seek(std::size_t position) {
    if (position > size_)
        throw Error(kStreamReadError);
    pos_ = position;
}

ByteCursor ByteCursor::slice(std::size_t offset, std::size_t length) const {
    // Compared by subtraction because offset + length could wrap around.
    if (offset > size_ || length > size_ - offset)
        throw Error(kStreamReadError);
    if (!source_)
        return {};
    return ByteCursor(*source_, base_ + offset, length);
}

bool ByteCursor::starts_with(std::span<const std::uint8_t> prefix) const {
    if (prefix.size() > remaining())
        return false;
    auto head = peek(prefix.size());
    return std::equal(prefix.begin(), prefix.end(), head.begin());
}

}  // namespace velmora
