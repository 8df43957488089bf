#include "core/byte_cursor.h"

#include <algorithm>

#include "core/error.h"

namespace velmora {

void ByteCursor::need(std::size_t n) const {
    if (n > remaining())
        throw Error("Stream read error");
}

std::uint8_t ByteCursor::u8() {
    need(1);
    return data_[pos_++];
}

std::uint8_t ByteCursor::peek_u8() const {
    need(1);
    return data_[pos_];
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

std::span<const std::uint8_t> ByteCursor::bytes(std::size_t n) {
    need(n);
    auto out = data_.subspan(pos_, n);
    pos_ += n;
    return out;
}

void ByteCursor::skip(std::size_t n) {
    need(n);
    pos_ += n;
}

void ByteCursor::seek(std::size_t position) {
    if (position > data_.size())
        throw Error("Stream read error");
    pos_ = position;
}

ByteCursor ByteCursor::slice(std::size_t offset, std::size_t length) const {
    if (offset > data_.size() || length > data_.size() - offset)
        throw Error("Stream read error");
    return ByteCursor(data_.subspan(offset, length));
}

bool ByteCursor::starts_with(std::span<const std::uint8_t> prefix) const {
    return prefix.size() <= remaining() && std::equal(prefix.begin(), prefix.end(), data_.begin() + pos_);
}

}  // namespace velmora
