// The animated PNG writer: what it writes reads back as the frames it was given.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/animation/apng_frames.h"
#include "core/apng_writer.h"
#include "core/byte_source.h"
#include "core/error.h"
#include "core/image_sink.h"

namespace velmora {
namespace {

// Frame k's pixel (x, y) as RGBA bytes: it changes from frame to frame and from row to row.
std::uint32_t pixel(int k, int x, int y) {
    // For the coordinates used here no channel wraps: x stays below 5, y below 4 and k below 4, so
    // red peaks at 163 and blue bottoms out at 50. Alpha falls from 255 to 55 across a row.
    // pixel(1, 2, 1) is red 81, green 70, blue 150, alpha 155.
    return rgba(std::uint8_t(x * 40 + k), std::uint8_t(y * 70), std::uint8_t(200 - k * 50), std::uint8_t(255 - x * 50));
}

// The lambda captures k and alpha by value, so it can be called after rows_of has returned. It
// counts x and y from 0 at the corner of the area being written, which for a region is not the
// canvas corner.
ApngWriter::RowSource rows_of(int k, bool alpha) {
    return [k, alpha](int y, std::span<std::uint8_t> row) {
        // The width comes from the row's size: 15 bytes are five RGB pixels. Shifting by 8 * c
        // takes red first, so three channels simply leave alpha out.
        const std::size_t channels = alpha ? 4 : 3;
        for (std::size_t x = 0; x < row.size() / channels; ++x)
            for (std::size_t c = 0; c < channels; ++c)
                row[x * channels + c] = std::uint8_t(pixel(k, int(x), y) >> (8 * c));
    };
}

// Walks the chunks after the 8-byte PNG signature without checking their CRCs.
std::vector<std::string> chunk_types(const std::vector<std::uint8_t>& png) {
    std::vector<std::string> types;
    // Twelve bytes are the smallest chunk: length, type and CRC with no data. The bound keeps the
    // reads of length and type inside the vector.
    for (std::size_t at = 8; at + 12 <= png.size();) {
        // PNG lengths are big-endian and count the data alone.
        const std::uint32_t length = std::uint32_t(png[at]) << 24 | std::uint32_t(png[at + 1]) << 16 |
                                     std::uint32_t(png[at + 2]) << 8 | png[at + 3];
        types.emplace_back(png.begin() + std::ptrdiff_t(at + 4), png.begin() + std::ptrdiff_t(at + 8));
        // IHDR holds 13 bytes of data, so it moves the offset from 8 to 33.
        at += 12 + length;
    }
    return types;
}

TEST(ApngWriter, FramesReadBackWithTheirDelaysWithEitherFilter) {
    for (const PngRowFilter filter : {PngRowFilter::None, PngRowFilter::Up}) {
        for (const bool alpha : {false, true}) {
            SCOPED_TRACE(std::string(filter == PngRowFilter::Up ? "up" : "none") + (alpha ? " rgba" : " rgb"));
            MemorySink sink;
            // The frame count is fixed up front, which is why the fourth add below must be
            // refused.
            ApngWriter png(sink, {.width = 5, .height = 4, .alpha = alpha, .frames = 3, .filter = filter});
            // The longest delay that fits in milliseconds, and one written in hundredths.
            const int delays[] = {40, 65535, 70000};
            for (int k = 0; k < 3; ++k)
                png.add(delays[k], rows_of(k, alpha));
            // The refused frame must leave the file intact: finish still succeeds and the reader
            // finds exactly three frames.
            EXPECT_THROW(png.add(10, rows_of(3, alpha)), Error);
            png.finish();

            const auto frames = open_apng_frames(std::make_unique<MemorySource>(sink.bytes()));
            for (int k = 0; k < 3; ++k) {
                ASSERT_TRUE(frames->next()) << k;
                EXPECT_EQ(frames->delay_ms(), delays[k]);
                const Canvas& canvas = frames->canvas();
                ASSERT_EQ(canvas.width, 5);
                ASSERT_EQ(canvas.height, 4);
                // Without alpha the writer never receives the alpha byte, so the reader must
                // report the pixel as opaque. The OR puts 255 in the top byte of the expected
                // value.
                for (int y = 0; y < 4; ++y)
                    for (int x = 0; x < 5; ++x)
                        ASSERT_EQ(canvas.pixels[std::size_t(y * 5 + x)], pixel(k, x, y) | (alpha ? 0 : 0xFF000000u))
                            << "frame " << k << " at " << x << ", " << y;
            }
            EXPECT_FALSE(frames->next());
            // The end chunk's check value is the one every PNG ends with.
            const std::vector<std::uint8_t> end(sink.bytes().end() - 12, sink.bytes().end());
            EXPECT_EQ(end, (std::vector<std::uint8_t>{0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82}));
        }
    }
}

TEST(ApngWriter, OneFrameIsAStillPngOnlyWhenAsked) {
    for (const bool still : {false, true}) {
        MemorySink sink;
        ApngWriter png(sink, {.width = 3, .height = 2, .frames = 1, .single_frame_as_still = still});
        png.add(100, rows_of(0, false));
        png.finish();
        // acTL and fcTL are what make a PNG animated; a still must carry neither, though the image
        // data is the same.
        const std::vector<std::string> expected =
            still ? std::vector<std::string>{"IHDR", "IDAT", "IEND"}
                  : std::vector<std::string>{"IHDR", "acTL", "fcTL", "IDAT", "IEND"};
        EXPECT_EQ(chunk_types(sink.bytes()), expected);
    }
}

// A frame of a region replaces that rectangle alone, transparency included (nothing is
// blended over what was there); the first frame is whole, and a region stays inside.
TEST(ApngWriter, ARegionReplacesItsRectangleAlone) {
    for (const PngRowFilter filter : {PngRowFilter::None, PngRowFilter::Up}) {
        MemorySink sink;
        ApngWriter png(sink, {.width = 5, .height = 4, .alpha = true, .frames = 2, .filter = filter});
        // This rectangle fits the canvas, but the first frame has to cover all of it, so it is
        // refused for being first.
        EXPECT_THROW(png.add(10, {1, 1, 2, 2}, rows_of(0, true)), Error);
        png.add(10, rows_of(0, true));
        // Column 4 plus width 2 reaches 6 on a canvas 5 wide; the next call is refused for its
        // empty width.
        EXPECT_THROW(png.add(20, {4, 1, 2, 2}, rows_of(1, true)), Error);
        EXPECT_THROW(png.add(20, {1, 1, 0, 2}, rows_of(1, true)), Error);
        // Rows 2 and 3 end exactly at the bottom edge, which is still allowed. The refused calls
        // above must not have used up the second frame.
        png.add(20, {1, 2, 3, 2}, rows_of(1, true));
        png.finish();

        const auto frames = open_apng_frames(std::make_unique<MemorySource>(sink.bytes()));
        ASSERT_TRUE(frames->next());
        // Only the second canvas is compared, since it shows both the new rectangle and what
        // remains of the first frame.
        ASSERT_TRUE(frames->next());
        EXPECT_EQ(frames->delay_ms(), 20);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x) {
                const bool inside = x >= 1 && x < 4 && y >= 2;
                // Canvas pixel (3, 3) is (2, 1) within the region, so it must equal pixel(1, 2,
                // 1). That has alpha 155, so blending it over the first frame would give a
                // different value.
                const std::uint32_t expected = inside ? pixel(1, x - 1, y - 2) : pixel(0, x, y);
                ASSERT_EQ(frames->canvas().pixels[std::size_t(y * 5 + x)], expected) << x << ", " << y;
            }
        EXPECT_FALSE(frames->next());
    }
}

TEST(ApngWriter, FinishingBeforeEveryFrameIsAnError) {
    MemorySink sink;
    ApngWriter png(sink, {.width = 3, .height = 2, .frames = 2});
    png.add(100, rows_of(0, false));
    // Two frames were declared and one was added.
    EXPECT_THROW(png.finish(), Error);
}

}  // namespace
}  // namespace velmora
