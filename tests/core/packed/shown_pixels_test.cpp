// What --inspect shows of a packed file's pixels, format by format: each case a frame's
// bytes and the colours (with alpha) its pixels show.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/byte_sink.h"
#include "core/packed/clip_png.h"
#include "core/packed/packed_reader.h"
#include "core/packed/shown_pixels.h"
#include "support/read_image.h"

namespace velmora {
namespace {

// Takes a colour as written in hex, red first, and returns the pixel word the reader gives, red in
// the low byte and alpha in the top one: rgba(0xFF8000) is 0xFF0080FF.
constexpr std::uint32_t rgba(std::uint32_t rgb, std::uint32_t alpha = 0xFF) {
    return (rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16 | alpha << 24;
}

// One row of the table below. The last two fields have defaults, so a format with neither an alpha
// plane nor a palette leaves them out.
struct ShownCase {
    const char* what;
    PixelFormat format;
    PackLayout pack;
    int width, height;
    // The whole frame: the colour data, then the alpha plane when there is one.
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint32_t> shown;  // row 0, or with pages column 0 from the top
    // When set, one alpha byte per pixel follows the colour data, in pixel order.
    bool alpha_plane = false;
    // Entries are 0xRRGGBB in index order, without alpha.
    std::vector<std::uint32_t> palette = {};
};

TEST(ShownPixels, EachFormatShowsWhatItsBytesHold) {
    using enum PixelFormat;
    // Short fields widen by repeating their top bits: in rgb666, 0x80 holds 32 of 63, which
    // becomes 0x82. Pixels smaller than a byte leave padding at the end: 0x63 in i2 is 01 10 00
    // 11, so three pixels take entries 1, 2 and 0 and the last two bits go unused. In the planes
    // case the first two pixels are clear in the second plane, and there a set bit in the first
    // gives entry 0 and a clear one entry 1; the third, set in both, shows entry 2.
    const ShownCase cases[] = {
        {"rgb565, big-endian bgr",
         Rgb565,
         {.byte_order = ByteOrder::Big, .colour_order = ColourOrder::Bgr},
         1,
         1,
         {0x00, 0x1F},
         {rgba(0xFF0000)}},
        {"argb8565: the word little-endian, then alpha",
         Argb8565,
         {},
         1,
         1,
         {0x00, 0xF8, 0x40},
         {rgba(0xFF0000, 0x40)}},
        {"rgb666: top six bits of each byte", Rgb666, {}, 1, 1, {0xFC, 0x00, 0x80}, {rgba(0xFF0082)}},
        {"rgb888 bgr", Rgb888, {.colour_order = ColourOrder::Bgr}, 1, 1, {0x10, 0x20, 0x30}, {rgba(0x302010)}},
        {"xrgb8888: bytes B, G, R, X", Xrgb8888, {}, 1, 1, {0x01, 0x02, 0x03, 0x00}, {rgba(0x030201)}},
        {"argb8888 big-endian: A, R, G, B",
         Argb8888,
         {.byte_order = ByteOrder::Big},
         1,
         1,
         {0x80, 0x11, 0x22, 0x33},
         {rgba(0x112233, 0x80)}},
        {"rgb444: two pixels in three bytes",
         Rgb444,
         {},
         3,
         1,
         {0xF0, 0x0A, 0xBC, 0x0F, 0x00},
         {rgba(0xFF0000), rgba(0xAABBCC), rgba(0x00FF00)}},
        {"rgb332", Rgb332, {}, 2, 1, {0xE0, 0x03}, {rgba(0xFF0000), rgba(0x0000FF)}},
        {"argb1555 little-endian", Argb1555, {}, 2, 1, {0x00, 0xFC, 0x1F, 0x00}, {rgba(0xFF0000), rgba(0x0000FF, 0)}},
        {"argb4444 big-endian", Argb4444, {.byte_order = ByteOrder::Big}, 1, 1, {0x8F, 0x00}, {rgba(0xFF0000, 0x88)}},
        {"grey4, msb first", Grey4, {}, 3, 1, {0xF3, 0x80}, {rgba(0xFFFFFF), rgba(0x333333), rgba(0x888888)}},
        {"grey2, lsb first", Grey2, {.bit_order = BitOrder::Lsb}, 2, 1, {0x07}, {rgba(0xFFFFFF), rgba(0x555555)}},
        {"mono: lit pixels white", Mono, {}, 9, 1, {0x80, 0x80}, {rgba(0xFFFFFF), 0, 0, 0, 0, 0, 0, 0, rgba(0xFFFFFF)}},
        {"mono inverted: a clear bit is lit", Mono, {.invert = true}, 2, 1, {0x7F}, {rgba(0xFFFFFF), 0}},
        {"mono in pages, bit 0 the top",
         Mono,
         {.bit_order = BitOrder::Lsb, .scan = Scan::Pages},
         1,
         9,
         {0x05, 0x01},
         {rgba(0xFFFFFF), 0, rgba(0xFFFFFF), 0, 0, 0, 0, 0, rgba(0xFFFFFF)}},
        {"mono in pages, bit 7 the top", Mono, {.scan = Scan::Pages}, 1, 2, {0x40}, {0, rgba(0xFFFFFF)}},
        {"al88: grey then alpha", Al88, {}, 1, 1, {0x40, 0x80}, {rgba(0x404040, 0x80)}},
        {"a2: black of that alpha", A2, {}, 2, 1, {0x90}, {rgba(0, 0xAA), rgba(0, 0x55)}},
        {"i2 through the palette",
         I2,
         {},
         3,
         1,
         {0x63},
         {rgba(0x445566), rgba(0x123456), rgba(0x112233)},
         false,
         {0x112233, 0x445566, 0x123456, 0xABCDEF}},
        {"planes: black, white, then red over black",
         Planes,
         {},
         3,
         1,
         {0xA0, 0x20},
         {0, rgba(0xFFFFFF), rgba(0xFF0000)},
         false,
         {0x000000, 0xFFFFFF, 0xFF0000}},
        {"rgb888 with an alpha plane",
         Rgb888,
         {},
         2,
         1,
         {1, 2, 3, 4, 5, 6, 0x00, 0x99},
         {rgba(0x010203, 0), rgba(0x040506, 0x99)},
         true},
        {"i1 inverted, with an alpha plane that is not",
         I1,
         {.invert = true},
         2,
         1,
         {0x40, 0x10, 0x20},
         {rgba(0x0000FF, 0x10), rgba(0x00FF00, 0x20)},
         true,
         {0x00FF00, 0x0000FF}},
    };
    for (const ShownCase& c : cases) {
        PackedLayout layout;
        layout.width = c.width;
        layout.height = c.height;
        layout.format = c.format;
        layout.alpha_plane = c.alpha_plane;
        layout.pack = c.pack;
        layout.palette.colours = c.palette;
        // Checked before any row is read, so a case with too few or too many bytes stops the test
        // here under its own name.
        ASSERT_EQ(packed_frame_shape(layout).bytes(), c.bytes.size()) << c.what;
        const ShownPixels pixels(layout);
        std::vector<std::uint32_t> shown;
        std::vector<std::uint32_t> row(std::size_t(c.width));
        for (int y = 0; y < c.height; ++y) {
            // Each call gets the whole frame and picks its row by y. In pages a byte runs down
            // eight rows, so row 8 of the nine-row case comes from bit 0 of the second byte.
            pixels.row(c.bytes, y, row);
            // A case taller than one row keeps just column 0, which loses nothing while such cases
            // are one pixel wide.
            if (c.height == 1)
                shown = row;
            else
                shown.push_back(row[0]);
        }
        // Opaque black is 0xFF000000: the cases write it as 0 to stay short.
        for (auto& colour : shown)
            if (colour == 0xFF000000u)
                colour = 0;
        // Only the shown side was folded, so a case must write opaque black as 0: rgba(0x000000)
        // would not match. Black of partial alpha, such as 0xAA000000 in the a2 case, is compared
        // as it stands.
        EXPECT_EQ(shown, c.shown) << c.what;
    }
}

// --inspect of a version-2 clip: its animated PNG shows each frame's pixels as ShownPixels
// does, through the palette.
TEST(ShownPixels, AnIndexedClipShowsThroughItsPalette) {
    PackedLayout layout;
    layout.width = 5;
    layout.height = 3;
    layout.format = PixelFormat::I2;
    // Three entries for a two-bit index, which leaves index 3 without a colour.
    layout.palette.colours = {0x000000, 0xFF8000, 0x0080FF};
    PackedWriter writer(layout, {Compression::Rle, true, 2, 0});
    // Five two-bit pixels take ten bits, so each row fills two bytes and the three rows six. 0x1B
    // is 00 01 10 11, and the fifth pixel sits in the top bits of the next byte. The second frame
    // differs in the last row alone, where 0x60 sets its first two pixels to 1 and 2.
    const std::vector<std::uint8_t> first{0x1B, 0x00, 0x40, 0x00, 0x00, 0x80},
        second{0x1B, 0x00, 0x40, 0x00, 0x60, 0x80};
    writer.add({first, 100});
    writer.add({second, 100});
    const auto file = writer.finish();
    PackedFrames frames(file);
    MemorySink sink;
    write_clip_png(frames, sink);
    const Image png = read_png(sink.bytes());
    // The reads below reach column 4, so a wrong width ends the test first.
    ASSERT_EQ(png.width, 5);
    // The first frame: row 0 is 0, 1, 2, 3 (3 has no entry: black), 0.
    EXPECT_EQ(png.at(0, 0), 0xFF000000u);
    // Entries 1 and 2 are each other with red and blue exchanged, so a swapped channel order fails
    // here and on the next line.
    EXPECT_EQ(png.at(1, 0), 0xFF0080FFu);
    EXPECT_EQ(png.at(2, 0), 0xFFFF8000u);
    // Row 1 starts on a fresh byte, 0x40, whose top bits give entry 1. Were rows packed without a
    // gap, this pixel would come from the 0x00 before it.
    EXPECT_EQ(png.at(0, 1), 0xFF0080FFu);
    // The last pixel of the frame: the top bits of the final 0x80 are 10, entry 2.
    EXPECT_EQ(png.at(4, 2), 0xFFFF8000u);
}

}  // namespace
}  // namespace velmora
