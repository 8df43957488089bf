#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/byte_source.h"

namespace velmora {

// Reads integers and slices from a byte source in order, through a buffer of a few tens
// of KiB, so that a reader walks a file of any size in bounded memory. Every read is
// bounds-checked and throws Error("Stream read error") when the data runs out (or the
// file turns out shorter than it was), so a reader never indexes a file by an offset it
// computed itself. Positions count from the start of the cursor's own range.
class ByteCursor {
public:
    ByteCursor() = default;
    explicit ByteCursor(const ByteSource& source) : ByteCursor(source, 0, source.size()) {}

    std::size_t position() const { return pos_; }
    std::size_t size() const { return size_; }
    std::size_t remaining() const { return size_ - pos_; }
    bool at_end() const { return pos_ == size_; }

    std::uint8_t u8() {
        const std::size_t i = pos_ - buffer_start_;
        if (i < buffered_) {
            ++pos_;
            return buffer_[i];
        }
        return bytes(1)[0];
    }
    std::uint8_t peek_u8() const {
        const std::size_t i = pos_ - buffer_start_;
        return i < buffered_ ? buffer_[i] : peek(1)[0];
    }
    std::uint16_t u16le();
    std::uint32_t u32le();
    std::int16_t i16le() { return std::int16_t(u16le()); }
    std::int32_t i32le() { return std::int32_t(u32le()); }
    std::uint16_t u16be();
    std::uint32_t u32be();

    // The next n bytes, consumed; valid until the cursor next reads. n is what one row
    // or one record needs, never a whole file: the buffer grows to hold it.
    std::span<const std::uint8_t> bytes(std::size_t n);
    // The next n bytes without consuming them, valid as for bytes().
    std::span<const std::uint8_t> peek(std::size_t n) const;
    // What the buffer holds from the current position, at least one byte before the end
    // and none at it; not consumed. For scanning text quickly.
    std::span<const std::uint8_t> available() const;
    void skip(std::size_t n);
    // Moves to an absolute position within the range (the end included).
    void seek(std::size_t position);
    // A cursor over [offset, offset + length) of this cursor's range, independent of it.
    ByteCursor slice(std::size_t offset, std::size_t length) const;
    // A cursor over what is left from the current position.
    ByteCursor rest() const { return slice(pos_, remaining()); }
    // This cursor's whole range as a source of its own, for a reader nested in a file.
    ByteRange range() const { return ByteRange(*source_, base_, size_); }
    bool starts_with(std::span<const std::uint8_t> prefix) const;

private:
    ByteCursor(const ByteSource& source, std::size_t base, std::size_t size)
        : source_(&source), base_(base), size_(size) {}
    void need(std::size_t n) const;
    // Makes the buffer hold at least n bytes from the current position.
    void fill(std::size_t n) const;

    const ByteSource* source_ = nullptr;
    std::size_t base_ = 0;  // where the range starts in the source
    std::size_t size_ = 0;
    std::size_t pos_ = 0;
    mutable std::vector<std::uint8_t> buffer_;
    mutable std::size_t buffer_start_ = 0;  // the position of buffer_[0]
    mutable std::size_t buffered_ = 0;
};

}  // namespace velmora
