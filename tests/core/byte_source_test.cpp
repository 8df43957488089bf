// Readers take their bytes in pieces from a byte source; what they make must not depend
// on how the pieces fall.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/byte_cursor.h"
#include "core/byte_source.h"
#include "core/error.h"
#include "core/registry.h"
#include "support/error_message.h"
#include "support/test_files.h"

namespace velmora {
namespace {

using testing::error_message;

// Hands out at most `most` bytes per read, as a slow file or pipe might.
class TrickleSource final : public ByteSource {
public:
    TrickleSource(std::span<const std::uint8_t> bytes, std::size_t most) : memory_(bytes), most_(most) {}
    std::uint64_t size() const override { return memory_.size(); }
    std::size_t read_at(std::uint64_t offset, std::span<std::uint8_t> buffer) const override {
        return memory_.read_at(offset, buffer.first(std::min(buffer.size(), most_)));
    }

private:
    MemorySource memory_;
    std::size_t most_;
};

// States `stated` bytes but holds fewer: a file that shrank after it was opened.
class ShrunkSource final : public ByteSource {
public:
    ShrunkSource(std::span<const std::uint8_t> bytes, std::uint64_t stated) : memory_(bytes), stated_(stated) {}
    std::uint64_t size() const override { return stated_; }
    std::size_t read_at(std::uint64_t offset, std::span<std::uint8_t> buffer) const override {
        return memory_.read_at(offset, buffer);
    }

private:
    MemorySource memory_;
    std::uint64_t stated_;
};

// Every image of a reader's decode in one string (sizes, kinds and pixels), or its error.
std::string outcome(const KindEntry& entry, const ByteSource& file) {
    try {
        std::string all;
        for (const Image& image : read_images(entry, file)) {
            all += std::to_string(image.width) + "x" + std::to_string(image.height) + "/" +
                   std::to_string(image.bits_per_pixel) + (image.has_alpha ? "a" : "") + ":";
            all.append(reinterpret_cast<const char*>(image.pixels.data()), image.pixels.size() * 4);
            all.append(reinterpret_cast<const char*>(image.mask.data()), image.mask.size());
        }
        return all;
    } catch (const Error& e) {
        return std::string("error: ") + e.what();
    }
}

// Every corpus file of every kind (pictures, damaged files, icons holding PNG, JPEG
// 2000 and DIB images) decodes the same from a source of one to three bytes a read as
// from one that hands out everything at once: same images or same message.
TEST(ByteSource, EveryReaderGivesTheSameResultHoweverTheBytesArrive) {
    std::size_t files = 0;
    std::vector<Kind> kinds_seen;
    for (const auto& item : std::filesystem::recursive_directory_iterator(VELMORA_TESTDATA_DIR)) {
        if (!item.is_regular_file())
            continue;
        const KindEntry* entry = find_kind(file_extension(item.path().string()));
        if (!entry)
            continue;
        const auto bytes = testing::read_bytes(item.path().string());
        if (bytes.empty())
            continue;
        const std::string whole = outcome(*entry, MemorySource(bytes));
        const std::size_t most = 1 + files % 3;
        EXPECT_EQ(outcome(*entry, TrickleSource(bytes, most)), whole) << item.path() << " by " << most;
        ++files;
        if (std::find(kinds_seen.begin(), kinds_seen.end(), entry->kind) == kinds_seen.end())
            kinds_seen.push_back(entry->kind);
    }
    EXPECT_GT(files, 300u);
    EXPECT_EQ(kinds_seen.size(), picture_kinds().size());
}

TEST(ByteCursor, ReadsAcrossItsBufferAndRefusesWhatIsNotThere) {
    std::vector<std::uint8_t> bytes(200000);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = std::uint8_t(i * 131 + (i >> 8));
    const TrickleSource source(bytes, 7);
    ByteCursor cursor(source);
    // Integers that straddle the buffer's end, a long run and a jump back.
    cursor.seek((64 << 10) - 2);
    EXPECT_EQ(cursor.u32le(), std::uint32_t(bytes[65534] | bytes[65535] << 8 | bytes[65536] << 16 |
                                            std::uint32_t(bytes[65537]) << 24));
    const auto run = cursor.bytes(100000);
    EXPECT_TRUE(std::equal(run.begin(), run.end(), bytes.begin() + 65538));
    cursor.seek(3);
    EXPECT_EQ(cursor.u8(), bytes[3]);
    EXPECT_EQ(cursor.position(), 4u);

    ByteCursor slice = cursor.slice(150000, 10);
    EXPECT_EQ(slice.size(), 10u);
    EXPECT_EQ(slice.u16be(), std::uint16_t(bytes[150000] << 8 | bytes[150001]));
    slice.skip(8);
    EXPECT_TRUE(slice.at_end());
    EXPECT_EQ(error_message([&] { slice.u8(); }), kStreamReadError);
    EXPECT_EQ(error_message([&] { cursor.slice(199995, 6); }), kStreamReadError);
    EXPECT_EQ(error_message([&] { cursor.seek(200001); }), kStreamReadError);

    // A range of a cursor is a source of its own: what a nested reader gets.
    const ByteRange range = cursor.slice(1000, 50).range();
    EXPECT_EQ(range.size(), 50u);
    std::vector<std::uint8_t> got(60);
    EXPECT_EQ(read_fully(range, 0, got), 50u);
    EXPECT_TRUE(std::equal(got.begin(), got.begin() + 50, bytes.begin() + 1000));
}

// A file that shrinks while it is read ends in the same message as one that was short.
TEST(ByteCursor, DataThatEndsBeforeItsStatedSizeIsAReadError) {
    const std::vector<std::uint8_t> bytes(1000, 0x42);
    const ShrunkSource source(bytes, 5000);
    ByteCursor cursor(source);
    EXPECT_EQ(cursor.bytes(1000).size(), 1000u);
    EXPECT_EQ(error_message([&] { cursor.u8(); }), kStreamReadError);
    ByteCursor late(source);
    late.seek(999);
    EXPECT_EQ(error_message([&] { late.u16le(); }), kStreamReadError);
}

}  // namespace
}  // namespace velmora
