#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace velmora {

// Reads integers and slices from a byte buffer. Every read is bounds-checked and
// throws Error("Stream read error") when the data runs out, so a reader never has
// to index a file buffer by an offset it computed itself.
class ByteCursor {
public:
    ByteCursor() = default;
    explicit ByteCursor(std::span<const std::uint8_t> data) : data_(data) {}

    std::size_t position() const { return pos_; }
    std::size_t size() const { return data_.size(); }
    std::size_t remaining() const { return data_.size() - pos_; }
    bool at_end() const { return pos_ == data_.size(); }
    std::span<const std::uint8_t> data() const { return data_; }

    std::uint8_t u8();
    std::uint8_t peek_u8() const;
    std::uint16_t u16le();
    std::uint32_t u32le();
    std::int16_t i16le() { return std::int16_t(u16le()); }
    std::int32_t i32le() { return std::int32_t(u32le()); }
    std::uint16_t u16be();
    std::uint32_t u32be();

    // The next n bytes, consumed.
    std::span<const std::uint8_t> bytes(std::size_t n);
    void skip(std::size_t n);
    // Moves to an absolute position within the data (the end included).
    void seek(std::size_t position);
    // A cursor over [offset, offset + length) of this cursor's data, independent of it.
    ByteCursor slice(std::size_t offset, std::size_t length) const;
    // A cursor over what is left from the current position.
    ByteCursor rest() const { return slice(pos_, remaining()); }
    bool starts_with(std::span<const std::uint8_t> prefix) const;

private:
    void need(std::size_t n) const;

    std::span<const std::uint8_t> data_;
    std::size_t pos_ = 0;
};

}  // namespace velmora
