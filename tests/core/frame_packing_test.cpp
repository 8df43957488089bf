#include <gtest/gtest.h>

#include <spng.h>

#include <array>
#include <random>

#include "core/dither.h"
#include "core/encoding/box_frame.h"
#include "core/encoding/c_source.h"
#include "core/error.h"
#include "core/frame_export.h"
#include "core/frame_preview.h"
#include "core/image_box.h"
#include "support/error_message.h"
#include "support/frame_words.h"

namespace velmora {
namespace {

// A box painted with a width x height picture of the kind, every pixel from colour_at.
template <typename ColourAt>
std::unique_ptr<ImageBox> painted_box(Kind kind, int width, int height, ColourAt colour_at) {
    Image image = Image::blank(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.at(x, y) = colour_at(x, y) | 0xFF000000u;
    Picture picture = picture_from_images(kind, {image});
    auto box = std::make_unique<ImageBox>();
    box->set_picture(std::move(picture));
    box->paint();
    return box;
}

FrameWords words_for(ImageBox& box, Dither dither, Size area, ColourOrder order = ColourOrder::Rgb) {
    PixelEncoding encoding;
    encoding.quantise.dither = dither;
    encoding.layout.colour_order = order;
    return box_words(box, encoding, Rect{0, 0, area.width, area.height}).words;
}

const PixelFormatInfo& rgb565() { return pixel_format_info(PixelFormat::Rgb565); }

// A colour's RGB565 word through the quantiser and the packer.
std::uint16_t word_of(TColor colour, ColourOrder order) {
    const Quantiser quantiser(rgb565(), {});
    std::uint32_t code = 0;
    quantiser.codes(std::span(&colour, 1), std::span(&code, 1));
    const Packer packer(rgb565(), PackLayout{.colour_order = order}, 1, 1);
    std::uint8_t bytes[2];
    packer.pack_row(0, std::span(&code, 1), bytes);
    return std::uint16_t(bytes[0] | bytes[1] << 8);
}

// What the display shows of a word.
TColor shown_of(std::uint16_t word, ColourOrder order) {
    const std::uint8_t bytes[2] = {std::uint8_t(word), std::uint8_t(word >> 8)};
    const Packer packer(rgb565(), PackLayout{.colour_order = order}, 1, 1);
    std::uint32_t code = 0;
    packer.unpack_row(bytes, 0, std::span(&code, 1));
    return Quantiser(rgb565(), {}).shown(code) & 0xFFFFFF;
}

// Codes of a dithered block of RGB565 as red, green and blue levels.
struct Levels {
    int red, green, blue;
};
std::vector<Levels> dithered_levels(const std::vector<TColor>& colours, int width, int height, Dither dither) {
    QuantiseOptions options;
    options.dither = dither;
    std::vector<Levels> levels;
    for (const std::uint32_t code : Quantiser(rgb565(), options).dithered(colours, width, height))
        levels.push_back({int(code >> 16 & 0xFF), int(code >> 8 & 0xFF), int(code & 0xFF)});
    return levels;
}

// What the display shows of a red (5 bits) or green (6 bits) level, asked of the station once.
int widened_level(int level, int bits) {
    static const auto table = [] {
        std::array<std::array<int, 64>, 2> shown{};
        for (int l = 0; l < 64; ++l) {
            shown[0][std::size_t(l)] = int(shown_of(std::uint16_t((l & 31) << 11), ColourOrder::Rgb) & 0xFF);
            shown[1][std::size_t(l)] = int(shown_of(std::uint16_t(l << 5), ColourOrder::Rgb) >> 8 & 0xFF);
        }
        return shown;
    }();
    return table[bits == 5 ? 0 : 1][std::size_t(level)];
}

std::uint16_t word_at(const FrameWords& words, int x, int y) { return words[std::size_t(y) * kFrameWidth + std::size_t(x)]; }

// Worked values: a colour's word in each colour order, and its two bytes in the file in
// each byte order.
TEST(FramePacking, WorkedValuesInEveryOrder) {
    struct Case {
        TColor colour;
        std::uint16_t rgb_word, bgr_word;
    } cases[] = {
        {rgb(0, 0, 0), 0x0000, 0x0000},       {rgb(255, 255, 255), 0xFFFF, 0xFFFF},
        {kInvalidColor, 0xFFFF, 0xFFFF},       {rgb(255, 0, 0), 0xF800, 0x001F},
        {rgb(0, 255, 0), 0x07E0, 0x07E0},      {rgb(0, 0, 255), 0x001F, 0xF800},
        {rgb(128, 128, 128), 0x8410, 0x8410},  {rgb(192, 192, 192), 0xC618, 0xC618},
        {rgb(7, 3, 7), 0x0000, 0x0000},        {rgb(255, 128, 8), 0xFC01, 0x0C1F},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(word_of(c.colour, ColourOrder::Rgb), ColorToRGB565(c.colour));
        EXPECT_EQ(word_of(c.colour, ColourOrder::Rgb), c.rgb_word) << std::hex << c.colour;
        EXPECT_EQ(word_of(c.colour, ColourOrder::Bgr), c.bgr_word) << std::hex << c.colour;
        EXPECT_EQ(shown_of(c.bgr_word, ColourOrder::Bgr), shown_of(c.rgb_word, ColourOrder::Rgb));
        for (const ByteOrder order : {ByteOrder::Little, ByteOrder::Big}) {
            const Packer packer(rgb565(), PackLayout{.byte_order = order}, 1, 1);
            const std::uint32_t code = std::uint32_t(c.rgb_word >> 11) << 16 | std::uint32_t(c.rgb_word >> 5 & 0x3F) << 8 |
                                       (c.rgb_word & 0x1F);
            std::uint8_t bytes[2];
            packer.pack_row(0, std::span(&code, 1), bytes);
            EXPECT_EQ(bytes[0], order == ByteOrder::Little ? c.rgb_word & 0xFF : c.rgb_word >> 8);
            EXPECT_EQ(bytes[1], order == ByteOrder::Little ? c.rgb_word >> 8 : c.rgb_word & 0xFF);
            std::uint32_t back = 0;
            packer.unpack_row(bytes, 0, std::span(&back, 1));
            EXPECT_EQ(back, code);
        }
    }
}

// What the display shows for a level, and where the truncation lands against rounding.
TEST(FramePacking, LevelsWidenByBitReplication) {
    struct Case {
        int level, bits, shown;
    } cases[] = {
        {0, 5, 0},    {1, 5, 8},     {15, 5, 123}, {16, 5, 132}, {30, 5, 247}, {31, 5, 255},
        {0, 6, 0},    {1, 6, 4},     {31, 6, 125}, {32, 6, 130}, {62, 6, 251}, {63, 6, 255},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(widened_level(c.level, c.bits), c.shown) << c.level << "/" << c.bits;
        const std::uint8_t shown = std::uint8_t(c.shown);
        const std::uint16_t word = word_of(c.bits == 5 ? rgb(shown, 0, 0) : rgb(0, shown, 0), ColourOrder::Rgb);
        EXPECT_EQ(c.bits == 5 ? word >> 11 : word >> 5, c.level) << "shown values pack back exactly";
    }
    // 248 packs to level 31 (shown 255): truncation can show a brighter value than given.
    EXPECT_EQ(word_of(rgb(248, 0, 0), ColourOrder::Rgb) >> 11, 31);
    EXPECT_EQ(shown_of(0xF800, ColourOrder::Rgb), rgb(255, 0, 0));
    EXPECT_EQ(shown_of(0xF800, ColourOrder::Bgr), rgb(0, 0, 255));
    EXPECT_EQ(shown_of(0x8410, ColourOrder::Rgb), rgb(132, 130, 132));
}

// A picture of colours the display shows exactly gives the plain frame under every dither.
TEST(FramePacking, ExactlyShownColoursAreNotDithered) {
    std::mt19937 random(7);
    std::vector<TColor> colours;
    for (int i = 0; i < 256; ++i)
        colours.push_back(shown_of(std::uint16_t(random()), ColourOrder::Rgb));
    colours.push_back(rgb(0, 0, 0));
    colours.push_back(rgb(255, 255, 255));
    auto box = painted_box(Kind::PortableNetworkGraphic, 150, 200,
                           [&](int x, int y) { return colours[std::size_t(x * 7 + y * 13) % colours.size()]; });
    const Size area = picture_area(false, 150, 200);
    const FrameWords plain = words_for(*box, Dither::None, area);
    for (const Dither dither : {Dither::FloydSteinberg, Dither::Ordered})
        EXPECT_EQ(words_for(*box, dither, area), plain);
}

// On a flat picture, the widened frame averaged over any 8 x 8 area comes within 1 of
// the picture's value in each channel; plain packing is off by up to 7 (3 for green).
TEST(FramePacking, DitheredFlatColoursAverageToTheColour) {
    constexpr int kSide = 64;
    for (int value = 0; value < 256; ++value) {
        const TColor colour = rgb(std::uint8_t(value), std::uint8_t(255 - value), std::uint8_t(value ^ 0x55));
        std::vector<TColor> flat(kSide * kSide, colour);
        for (const Dither dither : {Dither::FloydSteinberg, Dither::Ordered}) {
            const auto levels = dithered_levels(flat, kSide, kSide, dither);
            double worst = 0;
            for (int top = 0; top + 8 <= kSide; ++top)
                for (int left = 0; left + 8 <= kSide; ++left) {
                    int sum[3] = {};
                    for (int y = top; y < top + 8; ++y)
                        for (int x = left; x < left + 8; ++x) {
                            const Levels l = levels[std::size_t(y * kSide + x)];
                            sum[0] += widened_level(l.red, 5);
                            sum[1] += widened_level(l.green, 6);
                            sum[2] += widened_level(l.blue, 5);
                        }
                    const int wanted[3] = {value, 255 - value, value ^ 0x55};
                    for (int c = 0; c < 3; ++c)
                        worst = std::max(worst, std::abs(sum[c] / 64.0 - wanted[c]));
                }
            EXPECT_LE(worst, 1.0) << "value " << value << (dither == Dither::Ordered ? " ordered" : " floyd-steinberg");
        }
    }
}

// Ordered dithering, worked by hand: a flat red value v between the shown levels 0 and 8
// lights level 1 where the Bayer index t has (2t + 1) x 8 < 128 v, so in every 8 x 8 block
// 16 of 64 pixels for v = 2, 32 for v = 4 and 56 for v = 7 (shown average 2, 4 and 7).
TEST(FramePacking, OrderedDitherWorkedValues) {
    struct Case {
        std::uint8_t red;
        int lit;
    } cases[] = {{0, 0}, {1, 8}, {2, 16}, {4, 32}, {7, 56}, {8, 64}};
    for (const auto& c : cases) {
        const std::vector<TColor> flat(16 * 16, rgb(c.red, 0, 0));
        const auto levels = dithered_levels(flat, 16, 16, Dither::Ordered);
        for (int top = 0; top < 16; top += 8)
            for (int left = 0; left < 16; left += 8) {
                int lit = 0;
                for (int y = top; y < top + 8; ++y)
                    for (int x = left; x < left + 8; ++x)
                        lit += levels[std::size_t(y * 16 + x)].red;
                EXPECT_EQ(lit, c.lit) << int(c.red);
            }
    }
}

// Dithering stays inside the picture: the background around a small picture, and the
// white columns, are the plain frame's words; and the same picture dithers alike wherever
// it is dithered from.
TEST(FramePacking, DitheringChangesOnlyThePicturesOwnPixels) {
    auto box = painted_box(Kind::PortableNetworkGraphic, 100, 60,
                           [](int x, int y) { return rgb(std::uint8_t(x * 2), std::uint8_t(y * 3), 77); });
    const Size area = picture_area(false, 100, 60);
    ASSERT_EQ(area, (Size{100, 60}));
    const FrameWords plain = words_for(*box, Dither::None, area);
    for (const Dither dither : {Dither::FloydSteinberg, Dither::Ordered}) {
        for (const ColourOrder order : {ColourOrder::Rgb, ColourOrder::Bgr}) {
            const FrameWords plain_in_order = words_for(*box, Dither::None, area, order);
            const FrameWords dithered = words_for(*box, dither, area, order);
            int changed = 0;
            for (int y = 0; y < kFrameHeight; ++y)
                for (int x = 0; x < kFrameWidth; ++x) {
                    if (x < 100 && y < 60)
                        changed += word_at(dithered, x, y) != word_at(plain_in_order, x, y);
                    else
                        ASSERT_EQ(word_at(dithered, x, y), word_at(plain_in_order, x, y)) << x << "," << y;
                }
            EXPECT_GT(changed, 1000);
        }
    }
    EXPECT_EQ(word_at(plain, 100, 0), ColorToRGB565(kWindowBackground));
    EXPECT_EQ(word_at(plain, 239, 219), 0xFFFF);
}

// A bitmap is read from its own pixels: what lies past its edges is never dithered, and a
// large one is dithered over the whole box, not over its shrunk preview.
TEST(FramePacking, TheAreaOfEachKind) {
    EXPECT_EQ(picture_area(true, 400, 300), (Size{176, 220}));
    EXPECT_EQ(picture_area(true, 20, 30), (Size{20, 30}));
    EXPECT_EQ(picture_area(false, 400, 300), (Size{176, 132}));
    EXPECT_EQ(picture_area(false, 20, 30), (Size{20, 30}));
    EXPECT_EQ(picture_area(false, 0, 30), (Size{0, 0}));
}

TEST(FramePacking, CIdentifiersFromFileNames) {
    struct Case {
        const char* file;
        const char* name;
    } cases[] = {
        {"sky.h", "sky"},           {"out/Sky Line.h", "Sky_Line"}, {"2024-logo.h", "frame_2024_logo"},
        {"frame", "frame"},         {"a.b.h", "a_b"},                {"int.h", "frame_int"},
        {"_x.h", "frame__x"},       {".h", "frame__h"},              {"Grün.h", "Gr__n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c_identifier_for(c.file), c.name) << c.file;
}

TEST(FramePacking, WrongSizedFramesAreRefusedWithTheirSize) {
    EXPECT_EQ(testing::error_message([] { check_frame_size(1234567, kFrameBytes, "x.rgb565"); }),
              "\"x.rgb565\" holds 1,234,567 bytes; a frame holds 105,600");
    EXPECT_EQ(testing::error_message([] { check_frame_size(0, kFrameBytes, "e"); }), "\"e\" holds 0 bytes; a frame holds 105,600");
    EXPECT_NO_THROW(check_frame_size(105600, kFrameBytes, "f"));
}

// The preview decodes to the widened words, in the colour order the frame was made in.
TEST(FramePacking, PreviewShowsTheWidenedWords) {
    FrameWords words(kFrameBytes / 2, 0xFFFF);
    words[0] = 0xF800;
    words[1] = 0x8410;
    words[kFrameWidth * 219 + 239] = 0x0001;
    for (const ColourOrder order : {ColourOrder::Rgb, ColourOrder::Bgr}) {
        std::vector<std::uint8_t> bytes;
        for (const std::uint16_t word : words)
            bytes.insert(bytes.end(), {std::uint8_t(word), std::uint8_t(word >> 8)});
        const Packer packer(rgb565(), PackLayout{.colour_order = order}, kFrameWidth, kFrameHeight);
        const Quantiser quantiser(rgb565(), {});
        const auto png = FramePreview(quantiser, packer).png(bytes);
        spng_ctx* context = spng_ctx_new(0);
        ASSERT_EQ(spng_set_png_buffer(context, png.data(), png.size()), 0);
        spng_ihdr header{};
        ASSERT_EQ(spng_get_ihdr(context, &header), 0);
        EXPECT_EQ(header.width, 240u);
        EXPECT_EQ(header.height, 220u);
        std::vector<std::uint8_t> pixels(240 * 220 * 3);
        ASSERT_EQ(spng_decode_image(context, pixels.data(), pixels.size(), SPNG_FMT_RGB8, 0), 0);
        spng_ctx_free(context);
        for (const std::size_t at : {std::size_t(0), std::size_t(1), words.size() - 1, std::size_t(500)}) {
            std::uint8_t red, green, blue;
            ColorToBytes(shown_of(words[at], order), red, green, blue);
            EXPECT_EQ(pixels[at * 3], red) << at;
            EXPECT_EQ(pixels[at * 3 + 1], green) << at;
            EXPECT_EQ(pixels[at * 3 + 2], blue) << at;
        }
        EXPECT_EQ(pixels[0], order == ColourOrder::Rgb ? 255 : 0);
        EXPECT_EQ(pixels[240 * 220 * 3 - 1], order == ColourOrder::Rgb ? 8 : 0);
    }
}

}  // namespace
}  // namespace velmora
