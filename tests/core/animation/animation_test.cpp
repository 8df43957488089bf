#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/animation/apng_frames.h"
#include "core/animation/compositor.h"
#include "core/animation/frame_source.h"
#include "core/animation/gif_frames.h"
#include "core/animation/gif_reading.h"
#include "core/animation/pnm_stream.h"
#include "core/animation/timeline.h"
#include "core/animation/webp_frames.h"
#include "core/error.h"
#include "core/open_picture.h"
#include "core/system/files.h"
#include "support/clip_builders.h"
#include "support/temp_dir.h"
#include "support/test_files.h"

namespace velmora {
namespace {

using namespace velmora::testing;

constexpr std::uint32_t R = 0xFF0000FF, G = 0xFF00FF00, B = 0xFFFF0000, W = 0xFFFFFFFF, T = 0;

// A file in memory that the source owns.
class OwnedBytes final : public ByteSource {
public:
    explicit OwnedBytes(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)), view_(bytes_) {}
    std::uint64_t size() const override { return view_.size(); }
    std::size_t read_at(std::uint64_t offset, std::span<std::uint8_t> buffer) const override {
        return view_.read_at(offset, buffer);
    }

private:
    std::vector<std::uint8_t> bytes_;
    MemorySource view_;
};

using Opener = std::unique_ptr<FrameSource> (*)(std::unique_ptr<ByteSource>, const Limits&);

struct Decoded {
    std::vector<std::vector<std::uint32_t>> canvases;
    std::vector<int> delays;
};

Decoded decode_all(FrameSource& source) {
    Decoded decoded;
    while (source.next()) {
        decoded.canvases.push_back(source.canvas().pixels);
        decoded.delays.push_back(source.delay_ms());
    }
    return decoded;
}

Decoded decode_all(Opener open, std::vector<std::uint8_t> bytes) {
    const auto source = open(std::make_unique<OwnedBytes>(std::move(bytes)), Limits{});
    return decode_all(*source);
}

std::string error_of(const std::function<void()>& action) {
    try {
        action();
    } catch (const Error& error) {
        return error.what();
    }
    return "(no error)";
}

std::vector<std::uint32_t> filled(int count, std::uint32_t pixel) { return std::vector<std::uint32_t>(std::size_t(count), pixel); }

TEST(Compositor, BlendsOverWithTheSourceAlphaAndRoundsOnce) {
    struct Case {
        std::uint32_t source, destination, expected;
    };
    const Case cases[] = {
        {R, B, R},                    // opaque source replaces
        {0x000000FF, B, B},           // transparent source leaves the canvas
        {0x800000FF, B, 0xFF7F0080},  // half red over opaque blue
        {0x800000FF, T, 0x800000FF},  // over nothing: the source itself
        {0x80FF0000, 0x8000FF00, 0xC0AA5500},
    };
    for (const Case& c : cases)
        EXPECT_EQ(blend_over(c.source, c.destination), c.expected) << std::hex << c.source << " over " << c.destination;
}

TEST(Compositor, ClipsFramesAndAppliesEachDisposalBeforeTheNextFrame) {
    Compositor compositor(4, 3);
    // Reaches outside at the top-left; cleared before the next frame.
    compositor.begin_frame({-1, -1, 3, 3}, Blend::Replace, Disposal::Clear);
    const auto green = filled(3, G);
    for (int y = 0; y < 3; ++y)
        compositor.row(y, green.data());
    EXPECT_EQ(compositor.canvas().pixels, (std::vector<std::uint32_t>{G, G, T, T, G, G, T, T, T, T, T, T}));
    // Reaches outside at the bottom-right; restored before the next frame.
    compositor.begin_frame({2, 1, 4, 4}, Blend::Over, Disposal::Restore);
    const auto red = filled(4, R);
    for (int y = 0; y < 4; ++y)
        compositor.row(y, red.data());
    EXPECT_EQ(compositor.canvas().pixels, (std::vector<std::uint32_t>{T, T, T, T, T, T, R, R, T, T, R, R}));
    compositor.begin_frame({3, 2, 1, 1}, Blend::Over, Disposal::Keep);
    const auto blue = filled(1, B);
    compositor.row(0, blue.data());
    EXPECT_EQ(compositor.canvas().pixels, (std::vector<std::uint32_t>{T, T, T, T, T, T, T, T, T, T, T, B}));
}

TEST(Compositor, AFrameWhollyOutsideTheCanvasChangesNothing) {
    Compositor compositor(2, 2);
    const auto red = filled(3, R);
    for (const Disposal disposal : {Disposal::Restore, Disposal::Clear, Disposal::Keep}) {
        compositor.begin_frame({-13, 1, 3, 5}, Blend::Replace, disposal);
        for (int y = 0; y < 5; ++y)
            compositor.row(y, red.data());
        EXPECT_EQ(compositor.canvas().pixels, filled(4, T));
    }
}

TEST(Compositor, RefusesEmptyAndHugeCanvasesBeforeAllocating) {
    EXPECT_EQ(error_of([] { Compositor(0, 5); }), "The animation's canvas is empty");
    EXPECT_EQ(error_of([] { Compositor(65535, 65535); }),
              "Animation too large: a canvas of 65535 x 65535 pixels (at most 2097152 in all)");
}

// Four frames over a red canvas: transparency, restore, clear and clipping.
std::vector<GifFrame> gif_frames() {
    return {
        {0, 0, 4, 4, std::vector<std::uint8_t>(16, 0), DISPOSE_DO_NOT, 0},
        {1, 1, 2, 2, {1, 3, 3, 1}, DISPOSE_PREVIOUS, 1, 3},
        {2, 2, 4, 4, std::vector<std::uint8_t>(16, 2), DISPOSE_BACKGROUND, 5},
        {0, 0, 1, 1, {1}, DISPOSE_DO_NOT, 7},
    };
}

TEST(GifFrames, CompositesTransparencyDisposalAndClipping) {
    const Decoded decoded = decode_all(open_gif_frames, make_gif(4, 4, gif_frames()));
    ASSERT_EQ(decoded.canvases.size(), 4u);
    EXPECT_EQ(decoded.canvases[0], filled(16, R));
    EXPECT_EQ(decoded.canvases[1], (std::vector<std::uint32_t>{R, R, R, R, R, G, R, R, R, R, G, R, R, R, R, R}));
    EXPECT_EQ(decoded.canvases[2], (std::vector<std::uint32_t>{R, R, R, R, R, R, R, R, R, R, B, B, R, R, B, B}));
    EXPECT_EQ(decoded.canvases[3], (std::vector<std::uint32_t>{G, R, R, R, R, R, R, R, R, R, T, T, R, R, T, T}));
    // 0 and 1 hundredth are taken as 10.
    EXPECT_EQ(decoded.delays, (std::vector<int>{100, 100, 50, 70}));
}

TEST(GifFrames, InterlacedRowsLandWhereTheyBelong) {
    std::vector<std::uint8_t> indices;
    for (int y = 0; y < 11; ++y)
        indices.insert(indices.end(), {std::uint8_t(y % 4), std::uint8_t((y / 4) % 4)});
    GifFrame frame{0, 0, 2, 11, indices};
    const Decoded plain = decode_all(open_gif_frames, make_gif(2, 11, {frame}));
    frame.interlace = true;
    const Decoded interlaced = decode_all(open_gif_frames, make_gif(2, 11, {frame}));
    EXPECT_EQ(plain.canvases, interlaced.canvases);
}

// Neither the file's colour table nor the image's own: every colour is opaque black, the
// transparent one transparent, as browsers show it.
TEST(GifFrames, AnImageWithoutAnyColourTableIsBlack) {
    auto gif = make_gif(2, 1, {{0, 0, 2, 1, {0, 1}, DISPOSE_DO_NOT, 10, 1}});
    constexpr std::size_t kTableAt = 13, kTableBytes = 3 * 4;
    ASSERT_EQ(gif[10] & 0x87, 0x81);  // a table of 4 colours
    gif[10] &= 0x7F;
    gif.erase(gif.begin() + kTableAt, gif.begin() + kTableAt + kTableBytes);
    const Decoded decoded = decode_all(open_gif_frames, gif);
    ASSERT_EQ(decoded.canvases.size(), 1u);
    EXPECT_EQ(decoded.canvases[0], (std::vector<std::uint32_t>{0xFF000000, T}));
}

TEST(GifFrames, AFileWithoutItsTrailerEndsAfterItsLastWholeImage) {
    const Decoded decoded = decode_all(open_gif_frames, make_gif(4, 4, gif_frames(), false));
    EXPECT_EQ(decoded.canvases.size(), 4u);
}

TEST(GifFrames, ATruncatedFileIsAnErrorNamingTheFrame) {
    const auto whole = make_gif(4, 4, gif_frames());
    const auto single = make_gif(4, 4, {gif_frames()[0]});
    const auto two = make_gif(4, 4, {gif_frames()[0], gif_frames()[1]});
    // Cut inside the third image's data.
    const std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + std::ptrdiff_t(two.size() + 16));
    EXPECT_EQ(error_of([&] { decode_all(open_gif_frames, cut); }).rfind("Frame 3: GIF error: ", 0), 0u);
    (void)single;
    EXPECT_EQ(error_of([] { decode_all(open_gif_frames, {'G', 'I', 'F'}); }).rfind("GIF error: ", 0), 0u);
}

// Twelve frames, so that a second reader decodes every other one from the third on:
// offset, clipped, interlaced, transparent, and one larger than the canvas (which that
// reader leaves to the first). Each canvas is checked against a plain model.
std::vector<GifFrame> many_gif_frames() {
    std::vector<GifFrame> frames;
    for (int k = 0; k < 12; ++k) {
        GifFrame frame{k % 3, k % 2, 3 + k % 3, 2 + k % 3, {}, DISPOSE_DO_NOT, 10};
        if (k == 6)
            frame = {0, 0, 7, 6, {}, DISPOSE_DO_NOT, 10};
        for (int i = 0; i < frame.width * frame.height; ++i)
            frame.indices.push_back(std::uint8_t((i * 7 + k) % 4));
        frame.transparent = k % 2 ? 3 : NO_TRANSPARENT_COLOR;
        frame.interlace = k % 4 == 2;
        frames.push_back(frame);
    }
    return frames;
}

TEST(GifFrames, ImagesDecodedAheadLandInOrderAsTheRest) {
    constexpr int kWidth = 5, kHeight = 4;
    const auto frames = many_gif_frames();
    const Decoded decoded = decode_all(open_gif_frames, make_gif(kWidth, kHeight, frames));
    ASSERT_EQ(decoded.canvases.size(), frames.size());
    std::vector<std::uint32_t> model(kWidth * kHeight, T);
    const std::uint32_t colours[] = {R, G, B, W};
    for (std::size_t k = 0; k < frames.size(); ++k) {
        const GifFrame& frame = frames[k];
        for (int y = 0; y < frame.height; ++y)
            for (int x = 0; x < frame.width; ++x) {
                const int index = frame.indices[std::size_t(y * frame.width + x)];
                const int cx = frame.x + x, cy = frame.y + y;
                if (index != frame.transparent && cx >= 0 && cx < kWidth && cy >= 0 && cy < kHeight)
                    model[std::size_t(cy * kWidth + cx)] = colours[index];
            }
        EXPECT_EQ(decoded.canvases[k], model) << "frame " << k + 1;
    }
}

TEST(GifFrames, AFileCutInAnyLaterFrameIsAnErrorNamingThatFrame) {
    const auto frames = many_gif_frames();
    const auto whole = make_gif(5, 4, frames);
    // Frames 5 and 7 are decoded ahead, 6 and 8 are not; frame 7 is larger than the canvas.
    for (const std::size_t frame : {5u, 6u, 7u, 8u}) {
        const auto before = make_gif(5, 4, {frames.begin(), frames.begin() + std::ptrdiff_t(frame - 1)}, false);
        const auto through = make_gif(5, 4, {frames.begin(), frames.begin() + std::ptrdiff_t(frame)}, false);
        const std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + std::ptrdiff_t((before.size() + through.size()) / 2));
        EXPECT_EQ(error_of([&] { decode_all(open_gif_frames, cut); }).rfind("Frame " + std::to_string(frame) + ": GIF error: ", 0), 0u)
            << error_of([&] { decode_all(open_gif_frames, cut); });
    }
}

// The blocks of a GIF after its header and colour table, each extension and each image
// whole, the trailer left out.
std::vector<std::vector<std::uint8_t>> gif_blocks(const std::vector<std::uint8_t>& gif) {
    std::size_t at = 13 + ((gif[10] & 0x80) ? 3 * (2 << (gif[10] & 7)) : 0);
    std::vector<std::vector<std::uint8_t>> blocks;
    while (gif[at] != 0x3B) {
        std::size_t end = at + 2;  // an extension's introducer and label
        if (gif[at] == 0x2C)
            end = at + 10 + ((gif[at + 9] & 0x80) ? 3 * (2 << (gif[at + 9] & 7)) : 0) + 1;
        while (gif[end] != 0)
            end += 1 + gif[end];
        blocks.emplace_back(gif.begin() + std::ptrdiff_t(at), gif.begin() + std::ptrdiff_t(end + 1));
        at = end + 1;
    }
    return blocks;
}

std::vector<std::uint8_t> with_blocks(const std::vector<std::uint8_t>& gif, const std::vector<std::vector<std::uint8_t>>& blocks) {
    std::vector<std::uint8_t> out(gif.begin(), gif.begin() + std::ptrdiff_t(13 + ((gif[10] & 0x80) ? 3 * (2 << (gif[10] & 7)) : 0)));
    for (const auto& block : blocks)
        out.insert(out.end(), block.begin(), block.end());
    out.push_back(0x3B);
    return out;
}

// Images of no size, which giflib refuses where they are written without data or with a
// colour table the file cuts short, and a file of no image at all: each is a frame that
// draws nothing, as gdk-pixbuf's GIF test suite expects. Among images a second reader
// decodes ahead, they keep both readers counting the same images.
TEST(GifFrames, ImagesOfNoSizeAndFilesOfNoImageAreFramesThatDrawNothing) {
    const Decoded none = decode_all(open_gif_frames, make_gif(3, 2, {}));
    EXPECT_EQ(none.canvases, (std::vector<std::vector<std::uint32_t>>{filled(6, T)}));
    EXPECT_EQ(none.delays, (std::vector<int>{100}));

    const auto whole = make_gif(5, 4, many_gif_frames());
    const Decoded expected = decode_all(open_gif_frames, whole);
    auto blocks = gif_blocks(whole);
    ASSERT_EQ(blocks.size(), 24u);  // a control block and an image for each frame
    // After the fourth image: no data at all; after the ninth: its code size and terminator.
    blocks.insert(blocks.begin() + 18, {0x2C, 1, 0, 1, 0, 3, 0, 0, 0, 0, 2, 0});
    blocks.insert(blocks.begin() + 8, {0x2C, 0, 0, 0, 0, 0, 0, 1, 0, 0});
    const Decoded decoded = decode_all(open_gif_frames, with_blocks(whole, blocks));
    auto canvases = expected.canvases;
    canvases.insert(canvases.begin() + 9, canvases[8]);
    canvases.insert(canvases.begin() + 4, canvases[3]);
    EXPECT_EQ(decoded.canvases, canvases);

    // A colour table the file's end cuts short: the clip ends after that image.
    auto cut = make_gif(5, 4, {many_gif_frames()[0]}, false);
    cut.insert(cut.end(), {0x2C, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x3B});
    const Decoded ended = decode_all(open_gif_frames, cut);
    ASSERT_EQ(ended.canvases.size(), 2u);
    EXPECT_EQ(ended.canvases[1], ended.canvases[0]);
}

// A GIF of one image whose codes start `code_size` + 1 bits wide (a code size of 9 to 11,
// more than giflib reads; browsers read them), over the four colours of kGifColours.
std::vector<std::uint8_t> wide_gif(int width, int height, int code_size, const std::vector<int>& codes,
                                   bool interlace = false) {
    std::vector<std::uint8_t> out = {'G', 'I', 'F', '8', '9', 'a', std::uint8_t(width), std::uint8_t(width >> 8),
                                     std::uint8_t(height), std::uint8_t(height >> 8), 0x81, 0, 0};
    for (const GifColorType& colour : kGifColours)
        out.insert(out.end(), {colour.Red, colour.Green, colour.Blue});
    out.insert(out.end(), {0x2C, 0, 0, 0, 0, std::uint8_t(width), std::uint8_t(width >> 8), std::uint8_t(height),
                           std::uint8_t(height >> 8), std::uint8_t(interlace ? 0x40 : 0), std::uint8_t(code_size)});
    // Each code as wide as the decoder reads it: after each code but the first since a
    // clear code the table gains an entry, and the width grows when the next entry needs
    // another bit, up to 12.
    const int clear = 1 << code_size;
    int bits = code_size + 1, next = clear + 2;
    bool first = true;
    std::vector<std::uint8_t> packed;
    std::uint32_t buffer = 0;
    int buffered = 0;
    for (const int code : codes) {
        buffer |= std::uint32_t(code) << buffered;
        for (buffered += bits; buffered >= 8; buffered -= 8, buffer >>= 8)
            packed.push_back(std::uint8_t(buffer));
        if (code == clear) {
            bits = code_size + 1;
            next = clear + 2;
            first = true;
        } else if (!first && next < 4096 && ++next == 1 << bits && bits < 12) {
            ++bits;
        } else {
            first = false;
        }
    }
    if (buffered > 0)
        packed.push_back(std::uint8_t(buffer));
    for (std::size_t at = 0; at < packed.size(); at += 255) {
        const std::size_t length = std::min<std::size_t>(255, packed.size() - at);
        out.push_back(std::uint8_t(length));
        out.insert(out.end(), packed.begin() + std::ptrdiff_t(at), packed.begin() + std::ptrdiff_t(at + length));
    }
    out.insert(out.end(), {0, 0x3B});
    return out;
}

// Every pixel its own code after one clear code, so that the table fills (80 x 60 codes
// are more than its 4,096 entries) and is used on, full, without another clear code.
// Values past the four colours are opaque black.
TEST(GifFrames, CodesWiderThanGiflibReadsAreDecodedHere) {
    constexpr int kWidth = 80, kHeight = 60;
    const std::uint32_t colours[] = {R, G, B, W};
    for (const int code_size : {9, 10, 11}) {
        SCOPED_TRACE(code_size);
        std::vector<int> values, codes = {1 << code_size};
        std::vector<std::uint32_t> expected;
        for (int i = 0; i < kWidth * kHeight; ++i) {
            values.push_back(i % 5 == 0 ? i * 37 % (1 << code_size) : i % 4);
            expected.push_back(values.back() < 4 ? colours[values.back()] : 0xFF000000);
        }
        codes.insert(codes.end(), values.begin(), values.end());
        codes.push_back((1 << code_size) + 1);
        const Decoded decoded = decode_all(open_gif_frames, wide_gif(kWidth, kHeight, code_size, codes));
        ASSERT_EQ(decoded.canvases.size(), 1u);
        EXPECT_EQ(decoded.canvases[0], expected);

        // Interlaced: the rows in the order of the passes.
        std::vector<int> by_pass = {1 << code_size};
        for (int pass = 0; pass < 4; ++pass)
            for (int y = kGifPassFirst[pass]; y < kHeight; y += kGifPassStep[pass])
                by_pass.insert(by_pass.end(), values.begin() + y * kWidth, values.begin() + (y + 1) * kWidth);
        by_pass.push_back((1 << code_size) + 1);
        EXPECT_EQ(decode_all(open_gif_frames, wide_gif(kWidth, kHeight, code_size, by_pass, true)).canvases[0], expected);
    }
    // Codes of the table's strings, and a code one past its last entry.
    const int clear = 1 << 9;
    const Decoded strings =
        decode_all(open_gif_frames, wide_gif(4, 2, 9, {clear, 3, 1, clear + 2, clear + 4, clear + 3, clear + 1}));
    EXPECT_EQ(strings.canvases[0], (std::vector<std::uint32_t>{W, G, W, G, W, G, W, G}));
    // Faults giflib would name: a code not in the table, data that ends before the image.
    EXPECT_EQ(error_of([&] { decode_all(open_gif_frames, wide_gif(4, 2, 9, {clear, 1, clear + 3, clear + 1})); }),
              "Frame 1: GIF error: Image is defective, decoding aborted");
    EXPECT_EQ(error_of([&] { decode_all(open_gif_frames, wide_gif(4, 2, 9, {clear, 1, 2, clear + 1})); }),
              "Frame 1: GIF error: Image EOF detected before image complete");
    auto cut = wide_gif(80, 60, 9, std::vector<int>(400, 3));
    cut.resize(cut.size() - 100);
    EXPECT_EQ(error_of([&] { decode_all(open_gif_frames, cut); }), "Frame 1: GIF error: Failed to read from given file");
}

std::vector<PngFrame> png_frames() {
    return {
        {0, 0, 3, 2, filled(6, R), 0, 0, 1, 10},
        {1, 0, 2, 2, {0x80FF0000, B, T, 0x80FF0000}, 2, 1, 5, 0},
        {0, 1, 1, 1, {T}, 1, 0, 3, 100},
        {2, 1, 1, 1, {G}, 0, 1, 0, 1},
    };
}

TEST(ApngFrames, CompositesBlendAndDisposalOperations) {
    const Decoded decoded = decode_all(open_apng_frames, make_apng(3, 2, png_frames()));
    ASSERT_EQ(decoded.canvases.size(), 4u);
    const std::uint32_t half_blue_over_red = blend_over(0x80FF0000, R);
    EXPECT_EQ(decoded.canvases[0], filled(6, R));
    EXPECT_EQ(decoded.canvases[1], (std::vector<std::uint32_t>{R, half_blue_over_red, B, R, R, half_blue_over_red}));
    // The second frame is undone; the third replaces with a transparent pixel.
    EXPECT_EQ(decoded.canvases[2], (std::vector<std::uint32_t>{R, R, R, T, R, R}));
    // The third frame's rectangle is cleared.
    EXPECT_EQ(decoded.canvases[3], (std::vector<std::uint32_t>{R, R, R, T, R, G}));
    // A denominator of 0 means hundredths; a delay of 0 shows for 100 ms.
    EXPECT_EQ(decoded.delays, (std::vector<int>{100, 50, 30, 100}));
}

TEST(ApngFrames, ADefaultImageBeforeTheFirstControlChunkIsNoFrame) {
    const auto hidden = filled(6, W);
    const Decoded decoded = decode_all(open_apng_frames, make_apng(3, 2, png_frames(), &hidden));
    ASSERT_EQ(decoded.canvases.size(), 4u);
    EXPECT_EQ(decoded.canvases[0], filled(6, R));
}

// The animation control chunk need only come before the image data: after the first
// frame's control chunk it still makes the file an animation.
TEST(ApngFrames, AnAnimationControlChunkAfterTheFirstFrameControlChunkCounts) {
    const auto in_order = make_apng(3, 2, png_frames());
    // The chunks after the signature; the animation control chunk moved past the first
    // frame control chunk.
    std::vector<std::vector<std::uint8_t>> chunks;
    for (std::size_t at = 8; at < in_order.size();) {
        const std::size_t length = std::size_t(in_order[at]) << 24 | std::size_t(in_order[at + 1]) << 16 |
                                   std::size_t(in_order[at + 2]) << 8 | in_order[at + 3];
        chunks.emplace_back(in_order.begin() + std::ptrdiff_t(at), in_order.begin() + std::ptrdiff_t(at + 12 + length));
        at += 12 + length;
    }
    const auto type_of = [](const std::vector<std::uint8_t>& chunk) { return std::string(chunk.begin() + 4, chunk.begin() + 8); };
    ASSERT_EQ(type_of(chunks[1]), "acTL");
    ASSERT_EQ(type_of(chunks[2]), "fcTL");
    std::swap(chunks[1], chunks[2]);
    std::vector<std::uint8_t> reordered(in_order.begin(), in_order.begin() + 8);
    for (const auto& chunk : chunks)
        reordered.insert(reordered.end(), chunk.begin(), chunk.end());
    const Decoded expected = decode_all(open_apng_frames, in_order);
    const Decoded decoded = decode_all(open_apng_frames, reordered);
    ASSERT_EQ(decoded.canvases.size(), 4u);
    EXPECT_EQ(decoded.canvases, expected.canvases);
    EXPECT_EQ(decoded.delays, expected.delays);
}

TEST(ApngFrames, APngWithoutAnimationChunksIsOneFrame) {
    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> header;
    put_be32(header, 2);
    put_be32(header, 1);
    header.insert(header.end(), {8, 6, 0, 0, 0});
    put_png_chunk(png, "IHDR", header);
    put_png_chunk(png, "IDAT", png_image_data(2, 1, {0x40FFFFFF, G}));
    put_png_chunk(png, "IEND", {});
    const Decoded decoded = decode_all(open_apng_frames, png);
    ASSERT_EQ(decoded.canvases.size(), 1u);
    EXPECT_EQ(decoded.canvases[0], (std::vector<std::uint32_t>{0x40FFFFFF, G}));
    // A still picture shows for no time of its own.
    EXPECT_EQ(decoded.delays, (std::vector<int>{0}));
}

// A frame asking for 10 ms or less shows for 100 ms, whatever the container, as browsers
// show it; 11 ms stays 11.
TEST(ClipDelays, TenMillisecondsOrLessShowFor100InEveryContainer) {
    std::vector<GifFrame> gif;
    for (const int hundredths : {0, 1, 2, 11})
        gif.push_back({0, 0, 1, 1, {0}, DISPOSE_DO_NOT, hundredths});
    EXPECT_EQ(decode_all(open_gif_frames, make_gif(1, 1, gif)).delays, (std::vector<int>{100, 100, 20, 110}));
    std::vector<PngFrame> png;
    for (const auto& [numerator, denominator] : {std::pair{0, 1}, {10, 1000}, {11, 1000}, {1, 100}, {1, 90}})
        png.push_back({0, 0, 1, 1, {R}, 0, 0, numerator, denominator});
    EXPECT_EQ(decode_all(open_apng_frames, make_apng(1, 1, png)).delays, (std::vector<int>{100, 100, 11, 100, 11}));
    std::vector<WebpFrame> webp;
    for (const int ms : {0, 10, 11})
        webp.push_back({0, 0, 1, 1, {R}, false, true, ms});
    EXPECT_EQ(decode_all(open_webp_frames, make_webp(1, 1, webp)).delays, (std::vector<int>{100, 100, 11}));
}

TEST(ApngFrames, TruncatedOrDamagedFilesAreErrorsNamingTheFrame) {
    const auto whole = make_apng(3, 2, png_frames());
    // Cut inside the third frame's data, and after the third frame's last chunk.
    const auto first_fctl_of = [&](int n) {
        std::size_t at = 8;
        for (int seen = 0;; at += 12 + (std::size_t(whole[at]) << 24 | std::size_t(whole[at + 1]) << 16 |
                                        std::size_t(whole[at + 2]) << 8 | whole[at + 3])) {
            if (std::string(whole.begin() + std::ptrdiff_t(at) + 4, whole.begin() + std::ptrdiff_t(at) + 8) == "fcTL" &&
                ++seen == n)
                return at;
        }
    };
    const std::vector<std::uint8_t> inside(whole.begin(), whole.begin() + std::ptrdiff_t(first_fctl_of(3) + 50));
    EXPECT_EQ(error_of([&] { decode_all(open_apng_frames, inside); }), "Frame 3: Stream read error");
    const std::vector<std::uint8_t> boundary(whole.begin(), whole.begin() + std::ptrdiff_t(first_fctl_of(4)));
    EXPECT_EQ(error_of([&] { decode_all(open_apng_frames, boundary); }), "Frame 4: PNG error: the file ends before the frame");
    auto damaged = whole;
    damaged[first_fctl_of(2) + 60] ^= 0x55;
    EXPECT_EQ(error_of([&] { decode_all(open_apng_frames, damaged); }).rfind("Frame 2: ", 0), 0u);
}

std::vector<WebpFrame> webp_frames() {
    return {
        {0, 0, 4, 2, filled(8, R), false, true, 80},
        {2, 0, 2, 2, {0x80FF0000, B, T, 0x80FF0000}, true, true, 0},
        {0, 0, 1, 1, {T}, false, false, 120},
    };
}

TEST(WebpFrames, CompositesBlendAndDisposalFlags) {
    const Decoded decoded = decode_all(open_webp_frames, make_webp(4, 2, webp_frames()));
    ASSERT_EQ(decoded.canvases.size(), 3u);
    const std::uint32_t half_blue_over_red = blend_over(0x80FF0000, R);
    EXPECT_EQ(decoded.canvases[0], filled(8, R));
    EXPECT_EQ(decoded.canvases[1], (std::vector<std::uint32_t>{R, R, half_blue_over_red, B, R, R, R, half_blue_over_red}));
    // The second frame's rectangle cleared; the third replaces without blending.
    EXPECT_EQ(decoded.canvases[2], (std::vector<std::uint32_t>{T, R, T, T, R, R, T, T}));
    EXPECT_EQ(decoded.delays, (std::vector<int>{80, 100, 120}));
}

TEST(WebpFrames, TruncatedFilesAreErrorsNamingTheFrame) {
    const auto whole = make_webp(4, 2, webp_frames());
    const std::vector<std::uint8_t> cut(whole.begin(), whole.end() - 10);
    EXPECT_EQ(error_of([&] { decode_all(open_webp_frames, cut); }), "Frame 3: Stream read error");
    // Cut at a chunk boundary: the RIFF size still says more is to come.
    const auto two = make_webp(4, 2, {webp_frames()[0], webp_frames()[1]});
    std::vector<std::uint8_t> boundary(whole.begin(), whole.begin() + std::ptrdiff_t(two.size()));
    EXPECT_EQ(error_of([&] { decode_all(open_webp_frames, boundary); }), "Frame 3: Stream read error");
}

std::string text(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// A still extended WebP (3 x 2: red, green, blue / white, black, grey) with an EXIF chunk
// after its image that holds the orientation, behind "Exif\0\0" when `app1_prefix`.
// How often each kind of clip asks to be played, 0 for ever, known once it has been read.
// A GIF's looping block counts the repeats after the first play; a GIF without one plays
// once, as browsers play it.
TEST(ClipPlays, EachKindSaysHowOftenItPlays) {
    const auto plays_of = [](Opener open, std::vector<std::uint8_t> bytes) {
        const auto source = open(std::make_unique<OwnedBytes>(std::move(bytes)), Limits{});
        decode_all(*source);
        return std::int64_t(source->plays());
    };
    EXPECT_EQ(plays_of(open_gif_frames, make_gif(4, 4, gif_frames())), 1);
    EXPECT_EQ(plays_of(open_gif_frames, make_gif(4, 4, gif_frames(), true, 0)), 0);
    EXPECT_EQ(plays_of(open_gif_frames, make_gif(4, 4, gif_frames(), true, 2)), 3);
    EXPECT_EQ(plays_of(open_gif_frames, make_gif(4, 4, gif_frames(), true, 65535)), 65536);
    EXPECT_EQ(plays_of(open_apng_frames, make_apng(3, 2, png_frames())), 0);
    EXPECT_EQ(plays_of(open_apng_frames, make_apng(3, 2, png_frames(), nullptr, 4)), 4);
    EXPECT_EQ(plays_of(open_apng_frames, make_apng(3, 2, png_frames(), nullptr, 100000)), 100000);
    EXPECT_EQ(plays_of(open_webp_frames, make_webp(4, 2, webp_frames())), 0);
    EXPECT_EQ(plays_of(open_webp_frames, make_webp(4, 2, webp_frames(), 5)), 5);
}

std::vector<std::uint8_t> webp_with_orientation(int value, bool app1_prefix) {
    std::vector<std::uint8_t> body = {'W', 'E', 'B', 'P'};
    std::vector<std::uint8_t> extended = {0x08, 0, 0, 0};
    put_le24(extended, 2);
    put_le24(extended, 1);
    put_riff_chunk(body, "VP8X", extended);
    const auto image = webp_image_chunk(3, 2, {R, G, B, W, 0xFF000000, 0xFF808080});
    body.insert(body.end(), image.begin(), image.end());
    std::vector<std::uint8_t> exif;
    if (app1_prefix)
        exif = {'E', 'x', 'i', 'f', 0, 0};
    exif.insert(exif.end(), {'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0,
                             std::uint8_t(value), 0, 0, 0, 0, 0, 0, 0});
    put_riff_chunk(body, "EXIF", exif);
    std::vector<std::uint8_t> out = {'R', 'I', 'F', 'F'};
    put_le32(out, std::uint32_t(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// A WebP opened as a still picture (--all-kinds) is turned as its EXIF chunk says, once,
// and only with --orient exif.
TEST(WebpFrames, StillPictureFollowsItsExifOrientationOnlyWhenAsked) {
    const TempDir dir;
    Placement follows;
    follows.follows_exif = true;
    const std::string plain = dir.write("plain.webp", text(webp_with_orientation(1, false)));
    for (const bool app1_prefix : {false, true}) {
        for (const int value : {3, 6, 7}) {
            const auto bytes = webp_with_orientation(value, app1_prefix);
            EXPECT_EQ(webp_exif_orientation(MemorySource(bytes)), value);
            const std::string tagged = dir.write("tagged.webp", text(bytes));
            Placement turned;
            turned.orientation = Orientation::from_exif(value);
            EXPECT_EQ(open_picture_file(tagged, {}, follows, true).painted->pixels,
                      open_picture_file(plain, {}, turned, true).painted->pixels)
                << value;
            EXPECT_EQ(open_picture_file(tagged, {}, {}, true).painted->pixels,
                      open_picture_file(plain, {}, {}, true).painted->pixels)
                << value;
        }
    }
    // 6: a quarter turn clockwise.
    const std::string six = dir.write("six.webp", text(webp_with_orientation(6, false)));
    EXPECT_EQ(open_picture_file(six, {}, follows, true).painted->pixels,
              (std::vector<TColor>{rgb(255, 255, 255), rgb(255, 0, 0), rgb(0, 0, 0), rgb(0, 255, 0),
                                   rgb(128, 128, 128), rgb(0, 0, 255)}));
    // A file without EXIF, or cut inside it, has no orientation.
    EXPECT_EQ(webp_exif_orientation(MemorySource(make_webp(4, 2, webp_frames()))), 0);
    auto cut = webp_with_orientation(6, false);
    cut.resize(cut.size() - 20);
    EXPECT_EQ(webp_exif_orientation(MemorySource(cut)), 0);
}

StreamReader reader_of(const std::string& bytes) {
    return [bytes, at = std::size_t(0)](std::span<std::uint8_t> buffer) mutable {
        // A little at a time, as a pipe hands it over.
        const std::size_t count = std::min({buffer.size(), bytes.size() - at, std::size_t(5)});
        std::copy_n(bytes.begin() + std::ptrdiff_t(at), count, buffer.begin());
        at += count;
        return count;
    };
}

TEST(PnmStream, ReadsBinaryPicturesOneAfterAnother) {
    const std::string stream = std::string("P6\n2 1\n255\n") + std::string("\xFF\x00\x00\x00\x00\xFF", 6) +
                               "P5 # grey\n1 2 65535\n" + std::string("\xFF\xFF\x00\x00", 4) + "P4\n9 1\n\x80\x80";
    const auto source = open_pnm_stream(reader_of(stream));
    const Decoded decoded = decode_all(*source);
    ASSERT_EQ(decoded.canvases.size(), 3u);
    EXPECT_FALSE(source->timed());
    EXPECT_EQ(decoded.canvases[0], (std::vector<std::uint32_t>{R, B}));
    EXPECT_EQ(decoded.canvases[1], (std::vector<std::uint32_t>{W, 0xFF000000}));
    EXPECT_EQ(decoded.canvases[2], (std::vector<std::uint32_t>{0xFF000000, W, W, W, W, W, W, W, 0xFF000000}));
}

TEST(PnmStream, PassesOverWhiteSpaceAfterAPictureAsNetpbmDoes) {
    const std::string one = std::string("P6\n1 1\n255\n") + "abc";
    const std::string two = std::string("P5\n1 1\n255\n") + "\x7F";
    // Longer runs than the test reader's five-byte pieces, and white space at the end.
    for (const std::string& between : {std::string("\n"), std::string(" \t\r\n\v\f \n\n\n\n")}) {
        const auto source = open_pnm_stream(reader_of(one + between + two + between));
        const Decoded decoded = decode_all(*source);
        ASSERT_EQ(decoded.canvases.size(), 2u) << between.size();
        EXPECT_EQ(decoded.canvases[0], std::vector<std::uint32_t>{rgba('a', 'b', 'c')});
        EXPECT_EQ(decoded.canvases[1], std::vector<std::uint32_t>{rgba(0x7F, 0x7F, 0x7F)});
    }
}

TEST(PnmStream, BrokenStreamsAreErrorsNamingThePicture) {
    const std::string one = std::string("P6\n1 1\n255\n") + "abc";
    const auto failure = [](const std::string& stream) {
        return error_of([&] {
            const auto source = open_pnm_stream(reader_of(stream));
            decode_all(*source);
        });
    };
    EXPECT_EQ(failure(one + one + "P6\n1 1\n255\nab"), "Frame 3: Stream read error");
    EXPECT_EQ(failure(one + "P3\n1 1\n255\n0 0 0\n"), "Frame 2: Not a binary PNM picture (P4, P5 or P6)");
    // Only white space lies between pictures: a comment, a stray byte or a NUL does not,
    // and the first picture starts at once.
    for (const std::string& between : {std::string("\n# c\n"), std::string("\nx"), std::string("\0", 1)})
        EXPECT_EQ(failure(one + between + one), "Frame 2: Not a binary PNM picture (P4, P5 or P6)") << between;
    EXPECT_EQ(failure("\n" + one), "Frame 1: Not a binary PNM picture (P4, P5 or P6)");
    EXPECT_EQ(failure(one + "\n\nP6\n1 1\n255\nab"), "Frame 2: Stream read error");
    EXPECT_EQ(failure(""), "Frame 1: The stream holds no picture");
    EXPECT_EQ(failure("P6\n100000 100000\n255\n").rfind("Frame 1: Animation too large", 0), 0u);
}

// Frames told by their delays, each canvas one pixel holding the frame's number; a delay
// of 0 stands for a picture that is no animation.
class ScriptedFrames final : public FrameSource {
public:
    ScriptedFrames(std::vector<int> delays, bool timed = true) : delays_(std::move(delays)), timed_(timed) {
        canvas_.width = canvas_.height = 1;
        canvas_.pixels = {0};
    }
    bool timed() const override { return timed_; }

protected:
    bool decode_next(int& delay_ms) override {
        if (frames() == delays_.size())
            return false;
        delay_ms = delays_[frames()] == 0 ? kNoDelay : delays_[frames()];
        canvas_.pixels[0] = std::uint32_t(frames());
        return true;
    }
    const Canvas& canvas_now() const override { return canvas_; }

private:
    std::vector<int> delays_;
    bool timed_;
    Canvas canvas_;
};

TEST(Timeline, SamplesTheScreenAtTheRateOrTakesEveryFrame) {
    struct Case {
        std::vector<int> delays;
        bool timed;
        std::optional<int> rate;
        std::vector<std::uint32_t> shown;  // the source frame of each output frame
        std::vector<int> output_delays;
        std::vector<bool> changed;
    };
    const Case cases[] = {
        {{100, 20, 250}, true, std::nullopt, {0, 1, 2}, {100, 20, 250}, {true, true, true}},
        // A frame that ends before the next tick is never shown.
        {{110, 20, 240}, true, 10, {0, 0, 2, 2}, {100, 100, 100, 100}, {true, false, true, false}},
        // Ticks at 0, 333 and 667 ms: delays of whole milliseconds adding up to them.
        {{300, 700}, true, 3, {0, 1, 1}, {333, 334, 333}, {true, true, false}},
        {{40, 40, 40}, true, 50, {0, 0, 1, 1, 2, 2}, {20, 20, 20, 20, 20, 20}, {true, false, true, false, true, false}},
        // No duration at all (a still picture): its canvas once.
        {{0}, true, 5, {0}, {200}, {true}},
        // A stream without delays: one output frame per picture, at the rate or 25 a second.
        {{0, 0}, false, 30, {0, 1}, {33, 34}, {true, true}},
        {{0, 0}, false, std::nullopt, {0, 1}, {40, 40}, {true, true}},
    };
    for (const Case& c : cases) {
        ScriptedFrames source(c.delays, c.timed);
        Timeline timeline(source, c.rate);
        std::vector<std::uint32_t> shown;
        std::vector<int> delays;
        std::vector<bool> changed;
        while (timeline.next()) {
            shown.push_back(timeline.canvas().pixels[0]);
            delays.push_back(timeline.delay_ms());
            changed.push_back(timeline.canvas_changed());
        }
        EXPECT_EQ(shown, c.shown) << "rate " << c.rate.value_or(0);
        EXPECT_EQ(delays, c.output_delays) << "rate " << c.rate.value_or(0);
        EXPECT_EQ(changed, c.changed) << "rate " << c.rate.value_or(0);
    }
}

TEST(Timeline, RefusesMoreOutputFramesThanTheLimit) {
    ScriptedFrames source({1000 * 1000 * 10});
    Timeline timeline(source, 1000);
    EXPECT_EQ(error_of([&] {
                  while (timeline.next()) {
                  }
              }),
              "Too many frames: more than 100000");
}

// Clips that once crashed a frame source (found by the fuzz targets): decoded whole or
// refused with a message.
TEST(ClipRegressions, FormerCrashersDecodeOrFailCleanly) {
    for (const char* file : {"gif-long-control-block.gif"}) {
        SCOPED_TRACE(file);
        const std::string message = error_of([&] {
            const auto source = open_frame_source(testdata(std::string("regressions/") + file));
            while (source->next())
                (void)picture_of_canvas(source->canvas());
        });
        EXPECT_TRUE(message == "(no error)" || message.rfind("Frame ", 0) == 0 || message.rfind("GIF error: ", 0) == 0)
            << message;
    }
}

}  // namespace
}  // namespace velmora
