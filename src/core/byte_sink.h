#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace velmora {

// Where written bytes go: a file (OutputFile) or a buffer in memory.
class ByteSink {
public:
    virtual ~ByteSink() = default;
    // All of the data, or Error("Stream write error").
    virtual void write(std::span<const std::uint8_t> data) = 0;
};

// Bytes kept in memory, in the order they were written.
class MemorySink final : public ByteSink {
public:
    void write(std::span<const std::uint8_t> data) override { bytes_.insert(bytes_.end(), data.begin(), data.end()); }
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }
    std::vector<std::uint8_t> take() { return std::move(bytes_); }

private:
    std::vector<std::uint8_t> bytes_;
};

}  // namespace velmora
