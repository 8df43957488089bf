#include <gtest/gtest.h>

#include <random>

#include "core/image_box.h"
#include "core/painting.h"

namespace velmora {
namespace {

Picture picture_of(Kind kind, const Image& image) { return picture_from_images(kind, {image}); }

Image filled(int width, int height, std::uint32_t pixel, bool has_alpha = false) {
    Image image;
    image.width = width;
    image.height = height;
    image.pixels.assign(std::size_t(width) * std::size_t(height), pixel);
    image.has_alpha = has_alpha;
    return image;
}

// Paints the picture into a box and hands it back for reads on the window surface.
std::unique_ptr<ImageBox> painted(Picture picture) {
    auto box = std::make_unique<ImageBox>();
    box->set_picture(std::move(picture));
    box->paint();
    return box;
}

TEST(DestinationSize, ShrinksToFitKeepingTheAspectRatioAndNeverEnlarges) {
    struct Case {
        int picture_width, picture_height, width, height;
    } cases[] = {
        {100, 100, 100, 100}, {176, 220, 176, 220}, {177, 220, 176, 218}, {176, 221, 175, 220},
        {240, 220, 176, 161}, {220, 240, 176, 192}, {352, 440, 176, 220}, {640, 480, 176, 132},
        {480, 640, 165, 220}, {1920, 1080, 176, 99}, {100, 300, 73, 220}, {2000, 5, 176, 0},
        {0, 0, 0, 0},         {0, 300, 176, 220},   {300, 0, 176, 220},   {1, 65535, 0, 220},
        {65535, 65535, 176, 176},
    };
    for (const auto& c : cases)
        EXPECT_EQ(destination_size(c.picture_width, c.picture_height), (Size{c.width, c.height}))
            << c.picture_width << " x " << c.picture_height;
}

TEST(AreaAverage, WeighsEachSourcePixelByTheAreaItCovers) {
    // 2 x 2 -> 1: a plain average, rounded once at the end (25.5 -> 26).
    Image square = filled(2, 2, 0);
    square.pixels = {rgba(10, 0, 0), rgba(20, 0, 0), rgba(30, 0, 0), rgba(42, 0, 0)};
    EXPECT_EQ(shrink_area_average(square, 1, 1), std::vector<TColor>{rgb(26, 0, 0)});

    // 3 -> 2: each destination pixel covers one source pixel whole and half of the middle one.
    Image row = filled(3, 1, 0);
    row.pixels = {rgba(0, 3, 255), rgba(90, 6, 0), rgba(255, 9, 30)};
    EXPECT_EQ(shrink_area_average(row, 2, 1), (std::vector<TColor>{rgb(30, 4, 170), rgb(200, 8, 20)}));

    // Alpha takes no part.
    Image see_through = filled(2, 1, rgba(100, 100, 100, 0), true);
    EXPECT_EQ(shrink_area_average(see_through, 1, 1), std::vector<TColor>{rgb(100, 100, 100)});

    // White stays white however many rows of it one destination pixel takes (no sum overflows).
    EXPECT_EQ(shrink_area_average(filled(3, 2000, 0xFFFFFFFFu), 1, 2), std::vector<TColor>(2, rgb(255, 255, 255)));
    // Nor a row at the widest whose columns are summed in lanes of one word.
    EXPECT_EQ(shrink_area_average(filled(8224, 1, 0xFFFFFFFFu), 1200, 1), std::vector<TColor>(1200, rgb(255, 255, 255)));
}

// The same average computed in two dimensions at once from exact overlap areas.
std::vector<TColor> reference_average(const Image& image, int width, int height) {
    std::vector<TColor> out;
    const std::int64_t sw = image.width, sh = image.height;
    for (std::int64_t k = 0; k < height; ++k) {
        for (std::int64_t j = 0; j < width; ++j) {
            std::uint64_t sums[3] = {0, 0, 0};
            for (std::int64_t y = 0; y < sh; ++y) {
                const std::int64_t dy = std::min((k + 1) * sh, (y + 1) * height) - std::max(k * sh, y * height);
                if (dy <= 0)
                    continue;
                for (std::int64_t x = 0; x < sw; ++x) {
                    const std::int64_t dx = std::min((j + 1) * sw, (x + 1) * width) - std::max(j * sw, x * width);
                    if (dx <= 0)
                        continue;
                    for (int c = 0; c < 3; ++c)
                        sums[c] += std::uint64_t(dx * dy) * ((image.at(int(x), int(y)) >> (8 * c)) & 0xFF);
                }
            }
            const std::uint64_t total = std::uint64_t(sw * sh);
            TColor color = 0;
            for (int c = 0; c < 3; ++c)
                color |= TColor((sums[c] + total / 2) / total) << (8 * c);
            out.push_back(color);
        }
    }
    return out;
}

TEST(AreaAverage, MatchesATwoDimensionalAreaSumOnRandomPictures) {
    std::mt19937 random(7);
    struct Case {
        int sw, sh, dw, dh;
    } cases[] = {{37, 23, 5, 7}, {177, 220, 176, 218}, {50, 3, 17, 2}, {9, 9, 9, 4}, {640, 480, 176, 132}, {300, 200, 176, 117},
                 {1000, 2, 57, 1}, {4000, 3, 176, 1}, {480, 270, 176, 99}, {8224, 2, 1200, 1}, {8225, 2, 1200, 1},
                 // many source rows to one destination row, up to more than fit in 16 bits
                 {700, 900, 30, 40}, {1200, 800, 176, 117}, {20, 2000, 3, 5}};
    for (const auto& c : cases) {
        Image image = filled(c.sw, c.sh, 0);
        for (auto& pixel : image.pixels)
            pixel = random() | 0xFF000000u;
        const std::vector<TColor> expected = reference_average(image, c.dw, c.dh);
        EXPECT_EQ(shrink_area_average(image, c.dw, c.dh), expected) << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh;

        // The rows shared out between shrinks, as the decoders of one picture share them
        // (a destination row may take source rows from two of them), then merged in turn.
        const Size size{c.dw, c.dh};
        AreaShrink first(c.sw, c.sh, size), second(c.sw, c.sh, size), third(c.sw, c.sh, size), unused(c.sw, c.sh, size);
        for (int y = c.sh - 1; y >= 0; --y) {
            AreaShrink& shrink = y < c.sh / 3 ? first : y < 2 * c.sh / 3 ? third : second;
            shrink.add_row(y, &image.pixels[std::size_t(y) * std::size_t(c.sw)]);
        }
        second.merge(std::move(third));
        second.merge(std::move(unused));
        first.merge(std::move(second));
        EXPECT_EQ(first.result(), expected) << "merged, " << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh;
    }
}

TEST(BlendRule, BlendsOnlyWhenAlphaHasAPartialValueOrBothExtremes) {
    struct Case {
        bool has_alpha;
        std::vector<std::uint8_t> alphas;
        bool blends;
    } cases[] = {
        {true, {0, 0, 0}, false},   {true, {255, 255}, false}, {true, {0, 255}, true},
        {true, {255, 0, 0}, true},  {true, {128}, true},       {true, {255, 1}, true},
        {true, {0, 254}, true},     {true, {255, 254, 255}, true}, {false, {0, 255, 7}, false},
    };
    for (const auto& c : cases) {
        Image image = filled(int(c.alphas.size()), 1, 0, c.has_alpha);
        for (std::size_t i = 0; i < c.alphas.size(); ++i)
            image.pixels[i] = rgba(1, 2, 3, c.alphas[i]);
        EXPECT_EQ(blends_with_alpha(image), c.blends) << ::testing::PrintToString(c.alphas);
    }
}

TEST(Painting, DrawsAFittingPictureAtItsOwnSizeWithTheBackgroundAround) {
    Image image = filled(100, 80, rgba(10, 20, 30));
    image.at(99, 79) = rgba(200, 100, 50);
    auto box = painted(picture_of(Kind::PortableNetworkGraphic, image));
    const Surface& canvas = box->Canvas();
    EXPECT_EQ(canvas.Pixels(0, 0), rgb(10, 20, 30));
    EXPECT_EQ(canvas.Pixels(99, 79), rgb(200, 100, 50));
    for (auto [x, y] : {std::pair{100, 0}, {0, 80}, {100, 79}, {175, 219}})
        EXPECT_EQ(canvas.Pixels(x, y), kWindowBackground) << x << "," << y;
    for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {176, 0}, {0, 220}})
        EXPECT_EQ(canvas.Pixels(x, y), kInvalidColor) << x << "," << y;
}

TEST(Painting, LeavesOnlyTheBackgroundForEmptyAndFlatPictures) {
    Picture no_image;
    no_image.kind = Kind::JpegImage;
    for (Picture picture : {no_image, picture_of(Kind::JpegImage, filled(2000, 5, rgba(0, 0, 0)))}) {
        auto box = painted(picture);
        for (TColor pixel : box->framebuffer().pixels())
            ASSERT_EQ(pixel, kWindowBackground);
    }
}

TEST(Painting, ShrinksOpaquePicturesByAveraging) {
    // Red on even-even pixels, blue elsewhere: each destination pixel averages one red
    // and three blue pixels. The alpha is all 255, so the picture counts as opaque.
    Image image = filled(352, 440, rgba(0, 0, 255), true);
    for (int y = 0; y < 440; y += 2)
        for (int x = 0; x < 352; x += 2)
            image.at(x, y) = rgba(255, 0, 0);
    auto box = painted(picture_of(Kind::PortableNetworkGraphic, image));
    EXPECT_EQ(box->Canvas().Pixels(0, 0), rgb(64, 0, 191));
    EXPECT_EQ(box->Canvas().Pixels(175, 219), rgb(64, 0, 191));

    // 640 x 480 goes to 176 x 132: rows from 132 on are background.
    auto wide = painted(picture_of(Kind::JpegImage, filled(640, 480, rgba(1, 2, 3))));
    EXPECT_EQ(wide->Canvas().Pixels(175, 131), rgb(1, 2, 3));
    EXPECT_EQ(wide->Canvas().Pixels(0, 132), kWindowBackground);
}

TEST(Painting, BlendsPremultipliedColoursOverTheBackground) {
    Image image = filled(3, 1, 0, true);
    image.pixels = {rgba(200, 100, 0, 128), rgba(9, 9, 9, 0), rgba(1, 2, 3, 255)};
    auto box = painted(picture_of(Kind::PortableNetworkGraphic, image));
    // 200 x 128 / 255 = 100 (truncated) plus 240 x 127 / 255 = 120 (rounded), and so on.
    EXPECT_EQ(box->Canvas().Pixels(0, 0), rgb(220, 170, 120));
    EXPECT_EQ(box->Canvas().Pixels(1, 0), kWindowBackground);
    EXPECT_EQ(box->Canvas().Pixels(2, 0), rgb(1, 2, 3));

    // Alpha all 0: drawn opaque with its stored colours, not left invisible.
    auto invisible = painted(picture_of(Kind::PortableNetworkGraphic, filled(4, 4, rgba(10, 20, 30, 0), true)));
    EXPECT_EQ(invisible->Canvas().Pixels(3, 3), rgb(10, 20, 30));
}

TEST(Painting, StretchesABlendedPictureWithoutAveraging) {
    // Opaque red on even-even pixels, half-transparent blue elsewhere: a 2:1 shrink
    // without averaging keeps exactly the even-even pixels.
    Image image = filled(352, 440, rgba(0, 0, 255, 128), true);
    for (int y = 0; y < 440; y += 2)
        for (int x = 0; x < 352; x += 2)
            image.at(x, y) = rgba(255, 0, 0);
    auto box = painted(picture_of(Kind::PortableNetworkGraphic, image));
    for (auto [x, y] : {std::pair{0, 0}, {1, 1}, {175, 219}, {100, 37}})
        EXPECT_EQ(box->Canvas().Pixels(x, y), rgb(255, 0, 0)) << x << "," << y;
}

TEST(Painting, MasksOnlyIconCursorAndIcnsPictures) {
    Image image = filled(4, 4, rgba(5, 6, 7));
    image.mask.assign(16, 0);
    image.mask[0] = image.mask[15] = 1;
    for (Kind kind : {Kind::Icon, Kind::CursorImage, Kind::IcnsIcon}) {
        auto box = painted(picture_of(kind, image));
        EXPECT_EQ(box->Canvas().Pixels(0, 0), kWindowBackground);
        EXPECT_EQ(box->Canvas().Pixels(3, 3), kWindowBackground);
        EXPECT_EQ(box->Canvas().Pixels(1, 0), rgb(5, 6, 7));
    }
    auto png = painted(picture_of(Kind::PortableNetworkGraphic, image));
    EXPECT_EQ(png->Canvas().Pixels(0, 0), rgb(5, 6, 7));

    // A masked pixel that is also transparent in the alpha channel still leaves the background.
    Image blended = filled(2, 1, rgba(0, 0, 0, 255), true);
    blended.pixels[1] = rgba(50, 50, 50, 100);
    blended.mask = {1, 0};
    auto icon = painted(picture_of(Kind::Icon, blended));
    EXPECT_EQ(icon->Canvas().Pixels(0, 0), kWindowBackground);
}

TEST(Painting, AveragesMaskedPixelsAsBackgroundWhenShrinking) {
    // Every odd column masked: each destination pixel averages two black pixels and two
    // of background, (0 + 0 + 240 + 240) / 4 = 120.
    Image image = filled(352, 440, rgba(0, 0, 0));
    image.mask.assign(image.pixels.size(), 0);
    for (int y = 0; y < 440; ++y)
        for (int x = 1; x < 352; x += 2)
            image.mask[std::size_t(y) * 352 + std::size_t(x)] = 1;
    auto box = painted(picture_of(Kind::IcnsIcon, image));
    EXPECT_EQ(box->Canvas().Pixels(10, 10), rgb(120, 120, 120));
}

TEST(Painting, BlendsAMaskedPictureOfAlpha0And255AsThePictureAlone) {
    // Odd columns of alpha 0, masked as an icon reader masks them, even ones opaque red:
    // the mask must not make the picture look opaque to the blend rule, so it is stretched
    // (every shown pixel an even column's red) as the picture alone is, not averaged.
    Image image = filled(352, 440, rgba(255, 0, 0), true);
    image.mask.assign(image.pixels.size(), 0);
    for (int y = 0; y < 440; ++y)
        for (int x = 1; x < 352; x += 2) {
            image.at(x, y) = rgba(0, 0, 255, 0);
            image.mask[std::size_t(y) * 352 + std::size_t(x)] = 1;
        }
    auto alone = painted(picture_of(Kind::PortableNetworkGraphic, image));
    for (Kind kind : {Kind::Icon, Kind::IcnsIcon}) {
        auto icon = painted(picture_of(kind, image));
        EXPECT_EQ(icon->Canvas().Pixels(10, 10), rgb(255, 0, 0));
        for (int y = 0; y < 220; y += 7)
            for (int x = 0; x < 240; x += 5)
                ASSERT_EQ(icon->Canvas().Pixels(x, y), alone->Canvas().Pixels(x, y)) << x << "," << y;
    }
}

}  // namespace
}  // namespace velmora
