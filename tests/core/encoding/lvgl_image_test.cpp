/*
 * Pins down how pixel bytes become LVGL images, from packing through the container to the options
 * that ask for it. Most expected values are literal bytes, while larger packed inputs go through a
 * small decoder kept here, independent of the encoder under test. The image tests take a format
 * from lvgl_format and a shape from shape_of, pass both with the frame's bytes to lvgl_image, and
 * compare what lvgl_bin makes of the result. The last test stays at the command line, where
 * parsing alone must accept or refuse each combination.
 */
#include "core/encoding/lvgl_image.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/options.h"
#include "core/error.h"

namespace velmora {
namespace {

using Bytes = std::vector<std::uint8_t>;

// LVGL's RLE as LVGL's decoder reads it, written from its description.
Bytes rle_unpacked(const Bytes& packed, int block) {
    // The low seven bits of a control byte count blocks. With the top bit set, that many literal
    // blocks follow; without it, one block follows and is repeated. In blocks of 2, 4 AA BB gives
    // AA BB four times, and 82 1 2 3 4 gives the four bytes as they stand.
    Bytes out;
    for (std::size_t at = 0; at < packed.size();) {
        const int control = packed[at++];
        const std::size_t bytes = std::size_t(control & 0x7F) * std::size_t(block);
        if (control & 0x80) {
            EXPECT_LE(at + bytes, packed.size());
            out.insert(out.end(), packed.begin() + std::ptrdiff_t(at), packed.begin() + std::ptrdiff_t(at + bytes));
            at += bytes;
        } else {
            // A count of zero would use up a control byte and a block and give no output, so the
            // encoder must not write one.
            EXPECT_GT(control, 0) << "a run of nothing";
            for (int i = 0; i < control; ++i)
                out.insert(out.end(), packed.begin() + std::ptrdiff_t(at), packed.begin() + std::ptrdiff_t(at) + block);
            at += std::size_t(block);
        }
    }
    return out;
}

TEST(LvglImage, RleCountsWholePixelsAndUnpacksToTheBytes) {
    // Runs and literals of 2-byte pixels, as LVGL writes them.
    EXPECT_EQ(lvgl_rle_pack(Bytes{0xAA, 0xBB, 0xAA, 0xBB, 0xAA, 0xBB, 0xAA, 0xBB, 1, 2, 3, 4}, 2),
              (Bytes{4, 0xAA, 0xBB, 0x82, 1, 2, 3, 4}));
    // A pixel's bytes that repeat across pixels are no run: 0xAB 0xAB 0xAB is one pixel and a half.
    EXPECT_EQ(lvgl_rle_pack(Bytes{0xAB, 0xAB, 0xAB}, 3), (Bytes{0x81, 0xAB, 0xAB, 0xAB}));
    // No input gives no output, not even a control byte.
    EXPECT_TRUE(lvgl_rle_pack(Bytes{}, 1).empty());

    struct Case {
        Bytes bytes;
        int block;
    };
    // 900 equal bytes are 300 pixels in blocks of 3 and 900 in blocks of 1, both beyond the 127
    // that one control byte can count, so the run has to be split.
    Bytes long_run(300 * 3, 7), mixed;
    for (int i = 0; i < 700; ++i)
        mixed.push_back(std::uint8_t(i % 5 == 0 ? i : (i / 7) % 3));
    // Stepping by 37 modulo 256 makes neighbouring 2-byte pixels differ, so these 200 pixels hold
    // no run and need more than one literal control byte.
    Bytes literals(400);
    for (std::size_t i = 0; i < literals.size(); ++i)
        literals[i] = std::uint8_t(i * 37);
    // Each length is a multiple of its block size, so no padding enters the comparison with the
    // unpacked bytes.
    const Case cases[] = {{long_run, 3}, {long_run, 1}, {mixed, 1}, {mixed, 2}, {mixed, 4}, {literals, 2}, {{5, 5}, 1}};
    for (const Case& c : cases) {
        const Bytes packed = lvgl_rle_pack(c.bytes, c.block);
        EXPECT_EQ(rle_unpacked(packed, c.block), c.bytes) << c.bytes.size() << " bytes in blocks of " << c.block;
    }
    // 300 pixels alike: runs of 127, 127 and 46, a control byte and a pixel each.
    EXPECT_EQ(lvgl_rle_pack(long_run, 3).size(), 12u);
}

// The caller gives row_bytes because it depends on the pixel format: 3 pixels of RGB565 take 6.
FrameShape shape_of(int width, int height, std::size_t row_bytes) {
    return {width, height, {{row_bytes, height}}, 1};
}

TEST(LvglImage, BinIsTheTwelveByteHeaderThenTheData) {
    const PixelEncoding rgb565;
    const LvglFormat format = lvgl_format(rgb565, LvglVersion::V9);
    const Bytes frame = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
    const Bytes plain = lvgl_bin(lvgl_image(format, shape_of(3, 1, 6), {}, frame, LvglCompression::None));
    // Magic 0x19, colour format 0x12, 16-bit flags, then width 3, height 1, stride 6 and a
    // reserved field, each 16 bits with the low byte first.
    EXPECT_EQ(plain, (Bytes{0x19, 0x12, 0, 0, 3, 0, 1, 0, 6, 0, 0, 0, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66}));

    // Compressed: the flag, then LVGL's compressed header (method, compressed and
    // decompressed sizes) before the data, which RLE pads to a whole pixel.
    const Bytes odd = {1, 2, 3, 4, 5};
    const Bytes rle = lvgl_bin(lvgl_image(format, shape_of(3, 1, 6), {}, odd, LvglCompression::Rle));
    // Stops the test here if the output is short, as the checks below index up to byte 20 and
    // slice from byte 24: 12 bytes of image header and 12 of compressed header.
    ASSERT_GE(rle.size(), 24u);
    EXPECT_EQ(rle[2], 0x08);
    EXPECT_EQ(rle[12], 1);
    // Comparing only the size's lowest byte is enough, since the packed data here is far below 256
    // bytes.
    EXPECT_EQ(std::size_t(rle[16]), rle.size() - 24);
    // The decompressed size counts the padding: five bytes went in, but three 2-byte pixels come
    // out.
    EXPECT_EQ(rle[20], 6);
    EXPECT_EQ(rle_unpacked(Bytes(rle.begin() + 24, rle.end()), 2), (Bytes{1, 2, 3, 4, 5, 0}));
    EXPECT_EQ(lvgl_bin(lvgl_image(format, shape_of(3, 1, 6), {}, odd, LvglCompression::Lz4))[12], 2);
}

TEST(LvglImage, PalettesAreWhatEachBitPatternShows) {
    PixelEncoding mono;
    mono.format = PixelFormat::Mono;
    const LvglFormat format = lvgl_format(mono, LvglVersion::V9);
    EXPECT_EQ(format.id, 0x07);  // I1
    const Quantiser quantiser(mono.info(), mono.quantise);
    EXPECT_EQ(lvgl_palette(format, quantiser, mono.layout), (Bytes{0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    // Inverted bits: a 1 is dark, and the palette says so, so the image still shows right.
    mono.layout.invert = true;
    EXPECT_EQ(lvgl_palette(format, quantiser, mono.layout), (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0xFF}));

    // An indexed palette in B, G, R, A, filled to the format's entries, the key transparent.
    PixelEncoding i2;
    i2.format = PixelFormat::I2;
    i2.quantise.palette.colours = {0x102030, 0xFF8000};
    i2.quantise.alpha = AlphaOutput::Key;
    i2.quantise.key = 0x00FF00FFu;  // magenta: red in byte 0
    const Quantiser keyed(i2.info(), i2.quantise);
    // Colours are 0xRRGGBB, so 0x102030 is stored as 30 20 10 FF. The key takes the entry after
    // the two colours, with alpha 0, and zeros fill the fourth entry that a 2-bit index can reach.
    EXPECT_EQ(lvgl_palette(lvgl_format(i2, LvglVersion::V9), keyed, i2.layout),
              (Bytes{0x30, 0x20, 0x10, 0xFF, 0x00, 0x80, 0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0x00, 0, 0, 0, 0}));
}

// The LVGL 8 header holds the width in 11 bits, so 2047 is the largest that fits. At two bytes a
// pixel, the accepted row is the refused one less 2 bytes.
TEST(LvglImage, Lvgl8ImagesAreAtMost2047PixelsWide) {
    const LvglFormat format = lvgl_format(PixelEncoding{}, LvglVersion::V8);
    EXPECT_EQ(format.id, 4);  // LV_IMG_CF_TRUE_COLOR
    EXPECT_EQ(format.colour_depth, 16);
    const Bytes row(2048 * 2);
    EXPECT_THROW(lvgl_image(format, shape_of(2048, 1, row.size()), {}, row, LvglCompression::None), Error);
    EXPECT_NO_THROW(lvgl_image(format, shape_of(2047, 1, row.size() - 2), {}, Bytes(row.size() - 2), LvglCompression::None));
}

TEST(LvglImage, WhatLvglHasNotGotIsAUsageErrorNamingBothOptions) {
    struct Case {
        std::vector<std::string> options;
        const char* message;  // the start of the usage error; empty where the options are LVGL's
    };
    // Accepted cases stand beside refused ones to show where the formats part: lvgl8 takes rgb332
    // and a colour key but not a8, while lvgl takes a8 but not rgb332.
    const Case cases[] = {
        {{"--format", "lvgl", "--pixel-format", "rgb666"}, "--format lvgl and --pixel-format rgb666 cannot be combined"},
        {{"--format", "lvgl", "--pixel-format", "planes", "--palette", "bwr"},
         "--format lvgl and --pixel-format planes cannot be combined"},
        {{"--format", "lvgl-bin", "--pixel-format", "rgb332"}, "--format lvgl-bin and --pixel-format rgb332"},
        {{"--format", "lvgl8", "--pixel-format", "rgb332"}, ""},
        {{"--format", "lvgl8", "--pixel-format", "rgb888"}, "--format lvgl8 and --pixel-format rgb888"},
        {{"--format", "lvgl8", "--alpha", "a8"}, "--format lvgl8 and --alpha a8 cannot be combined"},
        {{"--format", "lvgl", "--alpha", "a8"}, ""},
        {{"--format", "lvgl", "--pixel-format", "mono", "--scan", "pages"}, "--format lvgl and --scan pages"},
        {{"--format", "lvgl", "--pixel-format", "a4", "--bit-order", "lsb"}, "--format lvgl and --bit-order lsb"},
        {{"--format", "lvgl", "--colour-order", "bgr"}, "--format lvgl and --colour-order bgr"},
        {{"--format", "lvgl", "--pixel-format", "rgb888", "--colour-order", "rgb"}, "--format lvgl and --colour-order rgb"},
        {{"--format", "lvgl", "--pixel-format", "rgb888"}, ""},
        {{"--format", "lvgl", "--byte-order", "big"}, ""},
        {{"--format", "lvgl", "--pixel-format", "argb8888", "--byte-order", "big"}, "--format lvgl and --byte-order big"},
        {{"--format", "lvgl8", "--pixel-format", "argb8565", "--byte-order", "big"}, ""},
        {{"--format", "lvgl", "--alpha", "key=00FF00"}, "--format lvgl and --alpha key cannot be combined"},
        {{"--format", "lvgl8", "--alpha", "key=00FF00"}, ""},
        {{"--format", "lvgl", "--pixel-format", "grey8", "--alpha", "key=808080"}, "--format lvgl and --alpha key"},
        {{"--format", "lvgl", "--pixel-format", "grey4", "--alpha", "key=00FF00"}, ""},
        {{"--format", "lvgl8", "--compress", "rle"}, "--format lvgl8 and --compress cannot be combined"},
        {{"--format", "lvgl", "--compress", "lz4", "--delta"}, "--format lvgl and --delta cannot be combined"},
        {{"--format", "lvgl-bin", "--compress", "rle"}, ""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = {"a.png", "-o", "a.out"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const cli::ParsedCommandLine parsed = cli::parse_command_line(arguments, false);
        std::string line;
        for (const std::string& option : c.options)
            line += option + " ";
        if (*c.message) {
            EXPECT_EQ(parsed.exit_status, 2) << line;
            // Searching backwards from position 0 can match only at the start, so this tests a
            // prefix and leaves the rest of the message free.
            EXPECT_EQ(parsed.err.rfind(std::string("velmora-convert: ") + c.message, 0), 0u) << line << "\n" << parsed.err;
        } else {
            EXPECT_FALSE(parsed.exit_status) << line << "\n" << parsed.err;
        }
    }
    // LVGL's RGB888 is stored blue first.
    const cli::ParsedCommandLine rgb888 =
        cli::parse_command_line({"a.png", "-o", "a.c", "--format", "lvgl", "--pixel-format", "rgb888"}, false);
    // The order is set without being asked for, whereas an explicit --colour-order rgb is refused
    // above.
    EXPECT_EQ(rgb888.options.encoding.pixels.layout.colour_order, ColourOrder::Bgr);
    // One .bin holds one image.
    const cli::ParsedCommandLine clip =
        cli::parse_command_line({"--frames", "a.gif", "-o", "a.bin", "--format", "lvgl-bin"}, false);
    EXPECT_EQ(clip.exit_status, 2);
    // With -d the frames go to a directory instead of one file, so the same format is accepted,
    // compressed too.
    EXPECT_FALSE(cli::parse_command_line({"--frames", "a.gif", "-d", "out", "--format", "lvgl-bin", "--compress", "rle"},
                                         false)
                     .exit_status);
}

}  // namespace
}  // namespace velmora
