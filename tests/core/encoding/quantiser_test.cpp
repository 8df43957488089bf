#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/encoding/box_frame.h"
#include "core/encoding/quantiser.h"
#include "core/image_box.h"
#include "core/picture.h"

namespace velmora {
namespace {

int red_of(TColor c) { return int(c & 0xFF); }
int green_of(TColor c) { return int(c >> 8 & 0xFF); }
int blue_of(TColor c) { return int(c >> 16 & 0xFF); }
int alpha_of(TColor c) { return int(c >> 24); }
int grey_of(TColor c) { return (19595 * red_of(c) + 38470 * green_of(c) + 7471 * blue_of(c) + 32768) >> 16; }

const char* name_of(Dither dither) {
    switch (dither) {
    case Dither::None: return "none";
    case Dither::FloydSteinberg: return "floyd-steinberg";
    case Dither::Ordered: return "ordered";
    case Dither::Atkinson: return "atkinson";
    }
    return "";
}

// A format kind, the flat colours it is dithered on, and what of a colour it shows: the
// channels, the grey or the alpha.
struct FormatKind {
    PixelFormat format;
    Palette palette;
    int step;  // the widest step between two shown values
    std::function<TColor(int value)> colour;
    std::function<std::vector<int>(TColor)> measured;
};

std::vector<FormatKind> kinds() {
    const auto channels = [](TColor c) { return std::vector<int>{red_of(c), green_of(c), blue_of(c)}; };
    const auto grey = [](TColor c) { return std::vector<int>{grey_of(c)}; };
    const auto grey_colour = [](int v) { return rgb(std::uint8_t(v), std::uint8_t(v), std::uint8_t(v)); };
    return {
        {PixelFormat::Rgb332, {}, 85, [](int v) { return rgb(std::uint8_t(v), std::uint8_t(255 - v), std::uint8_t(v ^ 0x55)); }, channels},
        {PixelFormat::Grey2, {}, 85, [](int v) { return rgb(std::uint8_t(v), std::uint8_t(v / 2), 200); }, grey},
        {PixelFormat::Mono, {}, 255, grey_colour, grey},
        {PixelFormat::I4, named_palette("grey4"), 85, grey_colour, grey},
        {PixelFormat::A4, {}, 17, [](int v) { return TColor(v) << 24 | 0x123456; }, [](TColor c) { return std::vector<int>{alpha_of(c)}; }},
    };
}

// On a flat picture the shown colours averaged over the block come near the colour: within
// the ordered pattern's quantum (a 64th of a step) and a half for the ordered pattern and
// error diffusion. Atkinson passes on 6/8 of the error, so a colour less than an eighth of
// a step from a level settles on that level: it comes within an eighth of a step.
TEST(Quantiser, DitheredFlatColoursAverageToTheColourInEveryKind) {
    constexpr int kSide = 64;
    for (const FormatKind& kind : kinds()) {
        const PixelFormatInfo& info = pixel_format_info(kind.format);
        for (const Dither dither : {Dither::FloydSteinberg, Dither::Ordered, Dither::Atkinson}) {
            QuantiseOptions options;
            options.dither = dither;
            options.palette = kind.palette;
            const Quantiser quantiser(info, options);
            const double bound = dither == Dither::Atkinson ? kind.step / 8.0 : kind.step / 64.0 + 0.5;
            for (int value = 0; value < 256; value += 3) {
                const TColor colour = kind.colour(value) | (kind.format == PixelFormat::A4 ? 0 : 0xFF000000u);
                const std::vector<TColor> flat(kSide * kSide, colour);
                const std::vector<std::uint32_t> codes = quantiser.dithered(flat, kSide, kSide);
                const std::vector<int> wanted = kind.measured(colour);
                std::vector<double> sum(wanted.size());
                for (const std::uint32_t code : codes) {
                    const std::vector<int> shown = kind.measured(quantiser.shown(code));
                    for (std::size_t c = 0; c < sum.size(); ++c)
                        sum[c] += shown[c];
                }
                for (std::size_t c = 0; c < sum.size(); ++c) {
                    EXPECT_LE(std::abs(sum[c] / (kSide * kSide) - wanted[c]), bound)
                        << info.name << " " << name_of(dither) << " value " << value << " channel " << c;
                }
            }
        }
    }
}

// A colour the format shows exactly is its code under every dither.
TEST(Quantiser, ExactlyShownColoursAreNotDitheredInEveryKind) {
    for (const FormatKind& kind : kinds()) {
        const PixelFormatInfo& info = pixel_format_info(kind.format);
        for (const Dither dither : {Dither::FloydSteinberg, Dither::Ordered, Dither::Atkinson}) {
            QuantiseOptions options;
            options.dither = dither;
            options.palette = kind.palette;
            const Quantiser quantiser(info, options);
            for (int value = 0; value < 256; value += 5) {
                const TColor colour = kind.colour(value) | (kind.format == PixelFormat::A4 ? 0 : 0xFF000000u);
                std::uint32_t code = 0;
                quantiser.codes(std::span(&colour, 1), std::span(&code, 1));
                const TColor shown = quantiser.shown(code);
                const std::vector<std::uint32_t> codes = quantiser.dithered(std::vector<TColor>(16 * 16, shown), 16, 16);
                EXPECT_EQ(std::count(codes.begin(), codes.end(), code), 16 * 16)
                    << info.name << " " << name_of(dither) << " value " << value;
            }
        }
    }
}

// Dithering changes only the picture's own pixels: the background around a small picture
// and the white columns are the undithered frame's codes in every kind.
TEST(Quantiser, DitheringStaysInsideThePictureInEveryKind) {
    Image image = Image::blank(100, 60);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 100; ++x)
            image.at(x, y) = rgb(std::uint8_t(x * 2), std::uint8_t(y * 3), std::uint8_t(77 + x)) | 0xFF000000u;
    ImageBox box;
    box.set_picture(picture_from_images(Kind::PortableNetworkGraphic, {image}));
    box.paint();
    const Rect area{0, 0, 100, 60};
    for (const FormatKind& kind : kinds()) {
        PixelEncoding plain;
        plain.format = kind.format;
        plain.quantise.palette = kind.palette;
        const BoxFrame undithered(box, plain, area);
        std::vector<std::uint32_t> expected(kFrameWidth), codes(kFrameWidth);
        for (const Dither dither : {Dither::FloydSteinberg, Dither::Ordered, Dither::Atkinson}) {
            PixelEncoding encoding = plain;
            encoding.quantise.dither = dither;
            const BoxFrame frame(box, encoding, area);
            int changed = 0;
            for (int y = 0; y < kFrameHeight; ++y) {
                undithered.codes(y, expected);
                frame.codes(y, codes);
                for (int x = 0; x < kFrameWidth; ++x) {
                    if (x < 100 && y < 60)
                        changed += codes[std::size_t(x)] != expected[std::size_t(x)];
                    else
                        ASSERT_EQ(codes[std::size_t(x)], expected[std::size_t(x)])
                            << pixel_format_info(kind.format).name << " " << name_of(dither) << " " << x << "," << y;
                }
            }
            // An alpha format sees an opaque picture: nothing to dither.
            if (kind.format != PixelFormat::A4) {
                EXPECT_GT(changed, 100) << pixel_format_info(kind.format).name << " " << name_of(dither);
            }
        }
    }
}

// Error diffusion neither takes error from what transparency hides nor sends error into it:
// beside a hidden area the picture dithers as it does alone.
TEST(Quantiser, HiddenPixelsPassNoError) {
    struct Case {
        PixelFormat format;
        AlphaOutput alpha;
        Palette palette;
    } cases[] = {
        {PixelFormat::Rgb332, AlphaOutput::A8, {}},
        {PixelFormat::Rgb565, AlphaOutput::Key, {}},
        {PixelFormat::I4, AlphaOutput::Key, named_palette("acep7")},
        {PixelFormat::Argb4444, AlphaOutput::None, {}},
    };
    constexpr int kHidden = 12, kShown = 20, kHeight = 16;
    std::vector<TColor> block, alone;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kHidden + kShown; ++x) {
            if (x < kHidden) {
                block.push_back(rgb(255, 0, 0) & 0xFFFFFFu);
                continue;
            }
            const TColor colour = rgb(std::uint8_t(x * 9), std::uint8_t(100 + y * 5), std::uint8_t(77)) | 0xFF000000u;
            block.push_back(colour);
            alone.push_back(colour);
        }
    for (const Case& c : cases) {
        for (const Dither dither : {Dither::FloydSteinberg, Dither::Atkinson}) {
            QuantiseOptions options;
            options.dither = dither;
            options.alpha = c.alpha;
            options.key = rgb(255, 0, 255);
            options.palette = c.palette;
            const Quantiser quantiser(pixel_format_info(c.format), options);
            const auto together = quantiser.dithered(block, kHidden + kShown, kHeight);
            const auto by_itself = quantiser.dithered(alone, kShown, kHeight);
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kShown; ++x)
                    ASSERT_EQ(together[std::size_t(y * (kHidden + kShown) + kHidden + x)], by_itself[std::size_t(y * kShown + x)])
                        << pixel_format_info(c.format).name << " " << name_of(dither) << " " << x << "," << y;
        }
    }
}

}  // namespace
}  // namespace velmora
