/*
 * Tests the steps that bring a picture into its target: orientation, fitted size, anchored offset,
 * painting row by row, and packing kept alpha into frame words. The geometry is held to small
 * tables worked out by hand, while the painter is also compared with a second route to the same
 * pixels. Images come from a seeded generator, some with their pixels then replaced by chosen
 * ones, and pass through paint or pack, whose results are compared by value. The helpers keep no
 * state between calls, so a failing case can be repeated alone.
 */
#include <gtest/gtest.h>

#include <random>

#include "support/frame_words.h"
#include "core/image_box.h"
#include "core/painting.h"
#include "core/placement.h"

namespace velmora {
namespace {

// The exhaustive painter test loops over this list, so a fit left out of it is not compared there.
constexpr Fit kFits[] = {Fit::Contain, Fit::Cover, Fit::Stretch, Fit::None};

// Four quarter turns, each plain and mirrored, give eight orientations; the first, {0, false},
// leaves the picture as it is.
std::vector<Orientation> all_orientations() {
    std::vector<Orientation> all;
    for (int turns = 0; turns < 4; ++turns)
        for (bool mirrored : {false, true})
            all.push_back({turns, mirrored});
    return all;
}

// Pixels are drawn row by row from a generator seeded anew in each call, so equal arguments give
// equal images. The flag binary_alpha counts only together with has_alpha and limits alpha to 0 or
// 255.
Image random_image(int width, int height, std::uint32_t seed, bool has_alpha, bool binary_alpha = false) {
    std::mt19937 random(seed);
    Image image;
    image.width = width;
    image.height = height;
    image.has_alpha = has_alpha;
    for (int i = 0; i < width * height; ++i) {
        // The low 24 bits hold the colour and the top byte the alpha, which stays 255 for an image
        // without alpha.
        std::uint32_t pixel = random() & 0x00FFFFFFu;
        std::uint32_t alpha = 0xFF;
        if (has_alpha)
            alpha = binary_alpha ? (random() % 2 ? 0xFF : 0) : random() & 0xFF;
        image.pixels.push_back(pixel | alpha << 24);
    }
    return image;
}

// The image as if a reader had delivered it turned.
Image turned_image(const Image& image, Orientation orientation) {
    Image turned = image;
    // The sides passed here are those before the turn, so the swap has to come afterwards: a 37 x
    // 23 image turned by a quarter becomes 23 x 37 with the same number of pixels.
    turned.pixels = oriented(image.pixels, image.width, image.height, orientation);
    if (orientation.swaps_sides())
        std::swap(turned.width, turned.height);
    return turned;
}

// Feeds the rows from top to bottom and finishes once the last one is in. With scattered set, each
// row arrives in two passes of step 2, the odd columns before the even ones, so a result that
// relied on pixels coming from left to right would differ.
PaintedImage paint(const Image& image, const Placement& placement, bool scattered = false) {
    ImagePainter painter({image.width, image.height, image.has_alpha}, false, placement);
    for (int y = 0; y < image.height; ++y) {
        // Both factors are widened before they are multiplied, so the index is not computed in
        // int. The pointer borrows from the image, which outlives the painter here.
        const std::uint32_t* row = &image.pixels[std::size_t(y) * std::size_t(image.width)];
        if (!scattered) {
            painter.row(y, row, nullptr);
        } else {
            painter.scattered(y, 1, 2, row, nullptr);
            painter.scattered(y, 0, 2, row, nullptr);
        }
    }
    return painter.finish();
}

// The checks do not stop at the first mismatch, so size, offset and pixels are each reported. The
// pixels are compared inside EXPECT_TRUE, which keeps the contents of both vectors out of the
// failure message.
void expect_same(const PaintedImage& a, const PaintedImage& b, const std::string& what) {
    EXPECT_EQ(a.size, b.size) << what;
    EXPECT_EQ(a.left, b.left) << what;
    EXPECT_EQ(a.top, b.top) << what;
    EXPECT_TRUE(a.pixels == b.pixels) << what;
}

TEST(Orientation, ComposesAndInvertsAsItsMapsDo) {
    // Unequal sides make a mix-up of width and height visible, which a square would hide.
    const int width = 5, height = 3;
    for (const Orientation a : all_orientations()) {
        for (const Orientation b : all_orientations()) {
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    int one_x = x, one_y = y;
                    a.map(width, height, one_x, one_y);
                    // The second map works in the picture that the first one produced: after a
                    // quarter turn of 5 x 3 its sides are 3 x 5.
                    const int middle_width = a.swaps_sides() ? height : width;
                    const int middle_height = a.swaps_sides() ? width : height;
                    b.map(middle_width, middle_height, one_x, one_y);
                    int both_x = x, both_y = y;
                    // The composed orientation takes the original sides, because it stands for
                    // both steps at once.
                    a.then(b).map(width, height, both_x, both_y);
                    EXPECT_EQ(std::pair(one_x, one_y), std::pair(both_x, both_y));
                }
        }
        int x = 4, y = 1;
        a.map(width, height, x, y);
        // The inverse starts from the turned picture, so it is given the turned sides and must
        // lead back to (4, 1).
        a.inverse().map(a.swaps_sides() ? height : width, a.swaps_sides() ? width : height, x, y);
        EXPECT_EQ(std::pair(x, y), std::pair(4, 1));
    }
}

TEST(Orientation, ExifValuesTurnThePictureUpright) {
    // A 2 x 1 picture [A B]: where A (0, 0) and B (1, 0) go.
    struct Case {
        int exif;
        int a_x, a_y, b_x, b_y;
    } cases[] = {
        {1, 0, 0, 1, 0}, {2, 1, 0, 0, 0}, {3, 1, 0, 0, 0}, {4, 0, 0, 1, 0},
        {5, 0, 0, 0, 1}, {6, 0, 0, 0, 1}, {7, 0, 1, 0, 0}, {8, 0, 1, 0, 0},
    };
    // Value 6 keeps A at (0, 0) and sends B to (0, 1), turning the row into a column. A single row
    // does not change when flipped top to bottom, so values 1 and 4 expect the same places, as do
    // 2 and 3, 5 and 6, and 7 and 8.
    for (const auto& c : cases) {
        const Orientation o = Orientation::from_exif(c.exif);
        int ax = 0, ay = 0, bx = 1, by = 0;
        o.map(2, 1, ax, ay);
        o.map(2, 1, bx, by);
        EXPECT_EQ((std::tuple(ax, ay, bx, by)), (std::tuple(c.a_x, c.a_y, c.b_x, c.b_y))) << "exif " << c.exif;
    }
    // Flipping top to bottom is a mirror and a half turn; 90 then 270 is no turn.
    EXPECT_EQ(Orientation::turned(90).then(Orientation::turned(270)), Orientation{});
    // Exif defines the values 1 to 8; one outside them counts as upright.
    EXPECT_EQ(Orientation::from_exif(9), Orientation{});
}

// Contain takes the smaller of the two scales and Cover the larger. For 4000 x 3000 into 240 x 220
// they are 0.06 and 0.0733, which gives 240 x 180 or 293 x 220. Neither enlarges: 300 x 100 would
// have to grow 2.2 times to cover the height, so it keeps its size. Stretch takes the target's
// sides and None the picture's.
TEST(FittedSize, EachFitByItsFormula) {
    struct Case {
        int width, height;
        Size target;
        Fit fit;
        Size fitted;
    } cases[] = {
        {4000, 3000, {240, 220}, Fit::Contain, {240, 180}},
        {4000, 3000, {240, 220}, Fit::Cover, {293, 220}},   // 4000 x 220 / 3000
        {3000, 4000, {240, 220}, Fit::Cover, {240, 320}},
        {100, 50, {240, 220}, Fit::Cover, {100, 50}},       // never enlarged
        {300, 100, {240, 220}, Fit::Cover, {300, 100}},     // covering would enlarge it
        {640, 480, {100, 100}, Fit::Cover, {133, 100}},
        {10, 10, {240, 220}, Fit::Stretch, {240, 220}},
        {5000, 7, {240, 220}, Fit::None, {5000, 7}},
        {100, 100, {176, 220}, Fit::Contain, {100, 100}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fitted_size(c.width, c.height, c.target, c.fit), c.fitted) << c.width << " x " << c.height;
}

// The offset is the target's side less the picture's: nothing of it at the near edge, half at the
// centre, all at the far edge. Here 10 - 5 = 5 halves to 2 and 10 - 4 = 6 to 3. Top and Left
// centre along the other axis.
TEST(AnchoredOffset, CentredOffsetsRoundDown) {
    const Size target{10, 10};
    EXPECT_EQ(anchored_offset({5, 4}, target, Anchor::TopLeft), (Size{0, 0}));
    EXPECT_EQ(anchored_offset({5, 4}, target, Anchor::Centre), (Size{2, 3}));
    EXPECT_EQ(anchored_offset({5, 4}, target, Anchor::BottomRight), (Size{5, 6}));
    EXPECT_EQ(anchored_offset({5, 4}, target, Anchor::Top), (Size{2, 0}));
    EXPECT_EQ(anchored_offset({5, 4}, target, Anchor::Left), (Size{0, 3}));
    // Larger than the target: -2.5 rounds down to -3, the cut part toward the top-left.
    EXPECT_EQ(anchored_offset({15, 13}, target, Anchor::Centre), (Size{-3, -2}));
    // A negative offset is the part cut off: with the far edges flush, five columns go at the left
    // and three rows at the top.
    EXPECT_EQ(anchored_offset({15, 13}, target, Anchor::BottomRight), (Size{-5, -3}));
}

// The promise that lets a turned picture be painted in bounded memory: painting it
// unturned and turning the painted part gives exactly what painting the turned picture
// would, for every fit, anchor and kind of painting (area average, copy, blended stretch,
// kept alpha), rows whole or scattered.
TEST(ImagePainter, TurningThePaintedPartEqualsPaintingTheTurnedPicture) {
    // The 37 x 23 pictures exceed each target on both sides, while 9 x 6 and 7 x 5 fit whole into
    // some and are wider than the 5 x 12 one, so shrinking, copying and growing all occur.
    struct Source {
        int width, height;
        bool has_alpha, binary_alpha;
    } sources[] = {{37, 23, false, false}, {37, 23, true, false}, {9, 6, true, true}, {7, 5, false, false}};
    const Size targets[] = {{10, 7}, {16, 16}, {5, 12}};
    for (const auto& source : sources) {
        const Image image = random_image(source.width, source.height, 7, source.has_alpha, source.binary_alpha);
        for (const Size target : targets)
            for (const Fit fit : kFits)
                for (const Anchor anchor : {Anchor::TopLeft, Anchor::Centre, Anchor::BottomRight})
                    for (const bool keeps_alpha : {false, true})
                        for (const Orientation orientation : all_orientations()) {
                            Placement turning;
                            turning.target = target;
                            turning.fit = fit;
                            turning.anchor = anchor;
                            turning.keeps_alpha = keeps_alpha;
                            turning.orientation = orientation;
                            // Only the orientation differs between the two placements. Target and
                            // anchor therefore apply to the picture as turned, and do not turn
                            // with it.
                            Placement upright = turning;
                            upright.orientation = {};
                            const std::string what = std::to_string(source.width) + "x" + std::to_string(source.height) +
                                                     " fit " + std::to_string(int(fit)) + " anchor " +
                                                     std::to_string(int(anchor)) + " turns " +
                                                     std::to_string(orientation.quarter_turns) +
                                                     (orientation.mirrored ? " mirrored" : "") +
                                                     (keeps_alpha ? " kept" : "") + " into " +
                                                     std::to_string(target.width) + "x" + std::to_string(target.height);
                            // The reference turns the pixels first and paints them upright in
                            // whole rows; both paintings below must match it exactly, with no
                            // tolerance for rounding.
                            const PaintedImage expected = paint(turned_image(image, orientation), upright);
                            expect_same(paint(image, turning), expected, what);
                            expect_same(paint(image, turning, true), expected, what + " scattered");
                        }
    }
}

TEST(ImagePainter, TheBoxPlacementPaintsAsBefore) {
    // The default placement is the box's: shrunk to fit at the top-left corner.
    const Image image = random_image(400, 300, 3, false);
    const PaintedImage painted = paint(image, {});
    // The width is the limiting side: 300 x 176 / 400 = 132.
    EXPECT_EQ(painted.size, (Size{176, 132}));
    EXPECT_EQ(painted.pixels, shrink_area_average(image, 176, 132));
    EXPECT_EQ(std::pair(painted.left, painted.top), std::pair(0, 0));
}

TEST(ImagePainter, CoverAndNoneKeepTheAnchoredPart) {
    // 1:1 in a smaller target keeps the anchored part of the picture.
    const Image image = random_image(9, 7, 5, false);
    Placement placement;
    placement.target = {4, 3};
    placement.fit = Fit::None;
    placement.anchor = Anchor::Centre;
    const PaintedImage painted = paint(image, placement);
    // The loop below indexes the pixels as 4 x 3, so a wrong size has to end the test here.
    ASSERT_EQ(painted.size, (Size{4, 3}));
    // offset floor((4 - 9) / 2) = -3, floor((3 - 7) / 2) = -2
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(painted.pixels[std::size_t(y * 4 + x)], image.at(x + 3, y + 2) & 0x00FFFFFFu);

    // Cover: 8 x 4 into 2 x 2 is shrunk to 4 x 2, its right half kept at the right anchor.
    Image stripes = random_image(8, 4, 0, false);
    // The seam lies between columns 3 and 4, and halving joins columns 2 and 3, then 4 and 5, so
    // no painted pixel mixes the two colours. The right anchor gives the offset 2 - 4 = -2, which
    // leaves only the second colour.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            stripes.at(x, y) = x < 4 ? rgba(0, 0, 0) : rgba(200, 100, 50);
    placement.target = {2, 2};
    placement.fit = Fit::Cover;
    placement.anchor = Anchor::Right;
    const PaintedImage covered = paint(stripes, placement);
    EXPECT_EQ(covered.pixels, std::vector<TColor>(4, rgb(200, 100, 50)));
}

TEST(ImagePainter, StretchRepeatsWhereItGrowsAndAveragesWhereItShrinks) {
    Image image = random_image(2, 4, 0, false);
    // In rows, the reds are 10 20, 30 40, 50 60 and 70 80. The upper painted row averages 10 with
    // 30 and 20 with 40 to 20 and 30; the lower one comes to 60 and 70.
    image.pixels = {rgba(10, 0, 0), rgba(20, 0, 0), rgba(30, 0, 0), rgba(40, 0, 0),
                    rgba(50, 0, 0), rgba(60, 0, 0), rgba(70, 0, 0), rgba(80, 0, 0)};
    Placement placement;
    placement.target = {5, 2};
    placement.fit = Fit::Stretch;
    const PaintedImage painted = paint(image, placement);
    // Columns: 0 0 0 1 1 (x x 2 / 5); rows: the average of two rows each.
    EXPECT_EQ(painted.pixels, (std::vector<TColor>{rgb(20, 0, 0), rgb(20, 0, 0), rgb(20, 0, 0), rgb(30, 0, 0),
                                                   rgb(30, 0, 0), rgb(60, 0, 0), rgb(60, 0, 0), rgb(60, 0, 0),
                                                   rgb(70, 0, 0), rgb(70, 0, 0)}));
}

TEST(ImagePainter, KeptAlphaIsAveragedAndHiddenColoursDoNotBleed) {
    Image image = random_image(2, 1, 0, true);
    image.pixels = {rgba(255, 0, 0, 255), rgba(0, 0, 255, 0)};
    Placement placement;
    placement.target = {1, 1};
    placement.fit = Fit::Stretch;
    placement.keeps_alpha = true;
    // Colours are weighted by their alpha, so the blue pixel with alpha 0 adds nothing and the red
    // stays pure. The alpha itself is the plain mean, 255 / 2 = 127.5, rounded up to 128.
    EXPECT_EQ(paint(image, placement).pixels, std::vector<TColor>{rgba(255, 0, 0, 128)});
    // Blended over the background instead, the same image is stretched: its first pixel.
    placement.keeps_alpha = false;
    EXPECT_EQ(paint(image, placement).pixels, std::vector<TColor>{rgb(255, 0, 0)});
}

// A picture painted into a sized target with kept alpha, its frame packed.
using Packed = BoxWords;
// The placement is taken by value, so the two flags set here do not reach the caller's copy.
Packed pack(const Image& image, Placement placement, QuantiseOptions options) {
    placement.keeps_alpha = true;
    placement.frame_is_target = true;
    PictureBuilder builder(Kind::PortableNetworkGraphic, placement);
    image.send_to(builder);
    Picture picture = builder.finish();
    // The rectangle is read before the picture is moved into the box, as the local picture should
    // not be relied on after that.
    const Rect area = picture_rect(picture);
    ImageBox box;
    box.set_picture(std::move(picture));
    box.paint();
    PixelEncoding encoding;
    encoding.quantise = options;
    return box_words(box, encoding, area);
}

TEST(KeptAlpha, KeyedPixelsAndNoOpaquePixelEqualsTheKey) {
    // Opaque magenta packs to the key's word and must move off it; alpha below the
    // threshold and the part the picture does not cover are the key.
    Image image = random_image(3, 1, 0, true);
    // The alphas 127 and 128 sit on either side of the threshold: the first becomes the key, the
    // second counts as opaque.
    image.pixels = {rgba(255, 0, 255, 255), rgba(10, 20, 30, 127), rgba(10, 20, 30, 128)};
    Placement placement;
    placement.target = {4, 1};
    placement.fit = Fit::None;
    for (const Dither dither : {Dither::None, Dither::FloydSteinberg, Dither::Ordered}) {
        QuantiseOptions options;
        options.alpha = AlphaOutput::Key;
        options.key = rgb(255, 0, 255);
        options.dither = dither;
        const std::uint16_t key = 0xF81F;
        const FrameWords words = pack(image, placement, options).words;
        ASSERT_EQ(words.size(), 4u);
        // The key's word has red and blue full and green 0; adding 0x20 raises the six-bit green
        // field by one.
        EXPECT_EQ(words[0], 0xF83F);  // one green level up
        EXPECT_NE(words[0], key);
        EXPECT_EQ(words[1], key);
        // Only the difference from the key is checked, since this holds whichever dithering picks
        // the word.
        EXPECT_NE(words[2], key);
        EXPECT_EQ(words[3], key);
    }
}

// A partly transparent pixel keeps its full colour in the word, white staying 0xFFFF, and its
// alpha of 200 goes to the plane. A pixel with alpha 0 gets the word 0 whatever its colour, just
// like the third one, which the picture does not cover.
TEST(KeptAlpha, A8PlaneFollowsTheWords) {
    Image image = random_image(2, 1, 0, true);
    image.pixels = {rgba(255, 255, 255, 200), rgba(10, 20, 30, 0)};
    Placement placement;
    placement.target = {3, 1};
    placement.fit = Fit::None;
    QuantiseOptions options;
    options.alpha = AlphaOutput::A8;
    const Packed packed = pack(image, placement, options);
    EXPECT_EQ(packed.words, (FrameWords{0xFFFF, 0, 0}));
    EXPECT_EQ(packed.alpha, (std::vector<std::uint8_t>{200, 0, 0}));
}

}  // namespace
}  // namespace velmora
