#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace velmora {

// Bytes that a reader takes in pieces, at any offset: a file, a buffer in memory or a
// range of either. Readers never need the whole of it at once.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual std::uint64_t size() const = 0;
    // Copies bytes from `offset` into the buffer and returns how many: fewer than asked
    // for at the end of the data (0 at or past it), and possibly anywhere for a source
    // that hands out little at a time. Throws Error("Stream read error") when the bytes
    // cannot be read. Safe to call from several threads at once.
    virtual std::size_t read_at(std::uint64_t offset, std::span<std::uint8_t> buffer) const = 0;
};

// As many bytes as the source holds from `offset`, up to the buffer's size, however
// few each read_at hands out: fewer only where the data ends.
std::size_t read_fully(const ByteSource& source, std::uint64_t offset, std::span<std::uint8_t> buffer);

// Bytes held in memory by someone else, for as long as the source is used.
class MemorySource final : public ByteSource {
public:
    explicit MemorySource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::uint64_t size() const override { return bytes_.size(); }
    std::size_t read_at(std::uint64_t offset, std::span<std::uint8_t> buffer) const override;

private:
    std::span<const std::uint8_t> bytes_;
};

// `length` bytes of another source from `offset`, cut where that source ends: an image
// inside an icon file.
class ByteRange final : public ByteSource {
public:
    ByteRange(const ByteSource& base, std::uint64_t offset, std::uint64_t length);
    std::uint64_t size() const override { return length_; }
    std::size_t read_at(std::uint64_t offset, std::span<std::uint8_t> buffer) const override;

private:
    const ByteSource& base_;
    std::uint64_t offset_;
    std::uint64_t length_;
};

}  // namespace velmora
