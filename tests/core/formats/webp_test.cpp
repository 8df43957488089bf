// WebP files whose images claim more than they hold: a frame far larger than its canvas,
// a still whose image is not its canvas, and stills larger than any clip's canvas, which
// open as pictures under the still picture limits.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/animation/frame_source.h"
#include "core/formats/webp_still.h"
#include "core/open_picture.h"
#include "support/clip_builders.h"
#include "support/error_message.h"
#include "support/temp_dir.h"

namespace velmora {
namespace {

using namespace velmora::testing;

// A lossless image of one colour, written bit by bit: no transform and five prefix codes
// of one symbol each, so that every pixel takes no bits at all and a picture of any size
// is a few bytes ("VP8L" chunk, header and data).
std::vector<std::uint8_t> single_colour_vp8l(int width, int height, std::uint32_t rgba) {
    std::vector<std::uint8_t> data = {0x2F};
    std::uint64_t bits = 0;
    int count = 0;
    const auto put = [&](std::uint32_t value, int length) {
        bits |= std::uint64_t(value) << count;
        count += length;
        while (count >= 8) {
            data.push_back(std::uint8_t(bits));
            bits >>= 8;
            count -= 8;
        }
    };
    put(std::uint32_t(width - 1), 14);
    put(std::uint32_t(height - 1), 14);
    put((rgba >> 24) != 0xFF, 1);  // uses alpha
    put(0, 3);                     // version
    put(0, 1);                     // no transform
    put(0, 1);                     // no colour cache
    put(0, 1);                     // one group of prefix codes
    // Green, red, blue, alpha: a simple code of one 8-bit symbol each; distance: symbol 0.
    for (const int shift : {8, 0, 16, 24}) {
        put(1, 1);
        put(0, 1);
        put(1, 1);
        put((rgba >> shift) & 0xFF, 8);
    }
    put(1, 1);
    put(0, 1);
    put(0, 1);
    put(0, 1);
    put(0, 8);  // the rest of the last byte
    std::vector<std::uint8_t> chunk;
    put_riff_chunk(chunk, "VP8L", data);
    return chunk;
}

std::vector<std::uint8_t> riff(const std::vector<std::uint8_t>& body) {
    // Made at its size and copied into: MinGW's g++ 12 takes inserts into a small new vector
    // for overruns (-Warray-bounds, -Wstringop-overflow: false alarms).
    const auto size = std::uint32_t(body.size() + 4);
    const std::uint8_t header[] = {'R', 'I', 'F', 'F', std::uint8_t(size), std::uint8_t(size >> 8),
                                   std::uint8_t(size >> 16), std::uint8_t(size >> 24), 'W', 'E', 'B', 'P'};
    std::vector<std::uint8_t> out(std::size(header) + body.size());
    std::copy(std::begin(header), std::end(header), out.begin());
    std::copy(body.begin(), body.end(), out.begin() + std::ptrdiff_t(std::size(header)));
    return out;
}

std::vector<std::uint8_t> extended_header(int width, int height, bool animated) {
    std::vector<std::uint8_t> fields = {std::uint8_t(animated ? 0x12 : 0x10), 0, 0, 0};
    put_le24(fields, std::uint32_t(width - 1));
    put_le24(fields, std::uint32_t(height - 1));
    std::vector<std::uint8_t> chunk;
    put_riff_chunk(chunk, "VP8X", fields);
    return chunk;
}

// A 16 x 16 animation whose one frame, at the canvas's corner, is `width` x `height`.
std::vector<std::uint8_t> animation_with_frame(int width, int height, std::uint32_t rgba) {
    std::vector<std::uint8_t> body = extended_header(16, 16, true);
    put_riff_chunk(body, "ANIM", {0, 0, 0, 0, 0, 0});
    std::vector<std::uint8_t> frame;
    put_le24(frame, 0);
    put_le24(frame, 0);
    put_le24(frame, std::uint32_t(width - 1));
    put_le24(frame, std::uint32_t(height - 1));
    put_le24(frame, 100);
    frame.push_back(0x02);  // no blending
    const auto image = single_colour_vp8l(width, height, rgba);
    frame.insert(frame.end(), image.begin(), image.end());
    put_riff_chunk(body, "ANMF", frame);
    return riff(body);
}

std::vector<std::uint8_t> still(int width, int height, std::uint32_t rgba, bool extended, int canvas_width = 0,
                                int canvas_height = 0) {
    std::vector<std::uint8_t> body;
    if (extended)
        body = extended_header(canvas_width ? canvas_width : width, canvas_height ? canvas_height : height, false);
    const auto image = single_colour_vp8l(width, height, rgba);
    body.insert(body.end(), image.begin(), image.end());
    return riff(body);
}

std::string text(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// The frames of a clip, opened as --frames opens them; the error of the first that fails.
std::string clip_error(const TempDir& dir, const std::vector<std::uint8_t>& bytes) {
    const std::string file = dir.write("clip.webp", text(bytes));
    return error_message([&] {
        const auto source = open_frame_source(file);
        while (source->next()) {
        }
    });
}

std::string still_error(const TempDir& dir, const std::vector<std::uint8_t>& bytes) {
    const std::string file = dir.write("still.webp", text(bytes));
    return error_message([&] { open_picture_file(file, {}, {}, true); });
}

constexpr std::uint32_t kTeal = 0xFF808000;

TEST(WebpBounds, SingleColourFixturesAreWhatTheySay) {
    const TempDir dir;
    const std::string file = dir.write("clip.webp", text(animation_with_frame(16, 16, kTeal)));
    const auto source = open_frame_source(file);
    ASSERT_TRUE(source->next());
    EXPECT_EQ(source->canvas().pixels, std::vector<std::uint32_t>(256, kTeal));
    for (const bool extended : {false, true}) {
        const Canvas canvas = decode_webp_still(MemorySource(still(20, 10, 0x80FF0000, extended)), {});
        EXPECT_EQ(canvas.width, 20);
        EXPECT_EQ(canvas.pixels, std::vector<std::uint32_t>(200, 0x80FF0000));
    }
}

// A frame of a few bytes claiming 16384 x 16384 pixels on a 16 x 16 canvas took 1 GB and
// more to decode: it is refused before anything is made, as a clip and as a still.
// libwebp's own demuxer refuses any frame reaching outside its canvas; a frame that does
// by less than a canvas may hold is still clipped, as before.
TEST(WebpBounds, AFrameFarLargerThanItsCanvasIsRefused) {
    const TempDir dir;
    const std::string refused =
        "Frame 1: WebP error: a frame of 16384 x 16384 pixels on a canvas of 16 x 16 (a frame has at most 2097152 pixels)";
    const auto huge = animation_with_frame(16384, 16384, kTeal);
    EXPECT_EQ(clip_error(dir, huge), refused);
    EXPECT_EQ(still_error(dir, huge), refused);
    EXPECT_EQ(clip_error(dir, animation_with_frame(1448, 1448, kTeal)), "");
    EXPECT_EQ(clip_error(dir, animation_with_frame(1449, 1449, kTeal)),
              "Frame 1: WebP error: a frame of 1449 x 1449 pixels on a canvas of 16 x 16 (a frame has at most 2097152 pixels)");

    // A still's image is its canvas: libwebp refuses one of another size, however small.
    for (const int side : {16384, 17}) {
        const auto mismatched = still(side, side, kTeal, true, 16, 16);
        EXPECT_EQ(clip_error(dir, mismatched), "Frame 1: WebP error: bitstream error");
        EXPECT_EQ(still_error(dir, mismatched), "WebP error: bitstream error");
    }
}

// A still WebP larger than a clip's canvas opens with --all-kinds, as a picture of any
// other kind of that size does; what libwebp cannot decode within 64 MiB is refused.
TEST(WebpBounds, AStillOpensUnderTheStillLimits) {
    const TempDir dir;
    const auto large = still(2400, 1200, kTeal, true);
    EXPECT_EQ(clip_error(dir, large), "Animation too large: a canvas of 2400 x 1200 pixels (at most 2097152 in all)");
    const std::string file = dir.write("large.webp", text(large));
    const Picture picture = open_picture_file(file, {}, {}, true);
    EXPECT_EQ(picture.width(), 2400);
    EXPECT_EQ(picture.height(), 1200);
    ASSERT_TRUE(picture.painted);
    for (const TColor pixel : picture.painted->pixels)
        ASSERT_EQ(pixel, rgb(0, 128, 128));

    EXPECT_EQ(still_error(dir, still(16384, 16384, kTeal, false)),
              "WebP error: a 16384 x 16384 lossless picture takes more than 64 MiB to decode");
    EXPECT_EQ(still_error(dir, still(16384, 16384, kTeal, true)),
              "WebP error: a 16384 x 16384 lossless picture takes more than 64 MiB to decode");
}

}  // namespace
}  // namespace velmora
