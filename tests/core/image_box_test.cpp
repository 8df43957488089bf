#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "core/image_box.h"

namespace velmora {
namespace {

Picture single(Kind kind, int width, int height, std::uint32_t (*pixel)(int x, int y), bool has_alpha = false) {
    Image image;
    image.width = width;
    image.height = height;
    image.has_alpha = has_alpha;
    image.pixels.resize(std::size_t(width) * std::size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.at(x, y) = pixel(x, y);
    return picture_from_images(kind, {image});
}

std::uint32_t gradient(int x, int y) { return rgba(std::uint8_t(x), std::uint8_t(y), 7, std::uint8_t(x + y)); }

TEST(ImageBox, CanvasOfAnEmptyBoxMakesTheBlackBlankBitmapOnce) {
    ImageBox box;
    int changes = 0;
    box.on_picture_changed([&] { ++changes; });
    ASSERT_FALSE(box.picture());

    const Surface& canvas = box.Canvas();
    ASSERT_TRUE(box.picture());
    EXPECT_TRUE(box.picture()->is_bitmap());
    EXPECT_EQ(box.picture()->width(), 176);
    EXPECT_EQ(box.picture()->height(), 220);
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(box.needs_repaint());
    for (int y = 0; y < 220; ++y)
        for (int x = 0; x < 176; ++x)
            ASSERT_EQ(canvas.Pixels(x, y), 0u) << x << "," << y;
    EXPECT_EQ(canvas.Pixels(176, 0), kInvalidColor);

    EXPECT_EQ(&box.Canvas(), &canvas);
    EXPECT_EQ(changes, 1);

    // Once painted, the window shows a black 176 x 220 rectangle.
    box.paint();
    EXPECT_FALSE(box.needs_repaint());
    EXPECT_EQ(box.framebuffer().at(0, 0), 0u);
    EXPECT_EQ(box.framebuffer().at(175, 219), 0u);
}

TEST(ImageBox, BitmapReadsComeFromTheStoredPixelsAtFullSize) {
    ImageBox box;
    box.set_picture(single(Kind::Bitmap, 100, 80, gradient, true));
    box.paint();
    const Surface& canvas = box.Canvas();
    EXPECT_EQ(canvas.Pixels(0, 0), rgb(0, 0, 7));
    EXPECT_EQ(canvas.Pixels(99, 79), rgb(99, 79, 7));  // the stored alpha plays no part
    // Outside the picture nothing can be supplied, though the window shows background there.
    for (auto [x, y] : {std::pair{100, 0}, {0, 80}, {175, 219}, {-1, 5}, {5, -1}})
        EXPECT_EQ(canvas.Pixels(x, y), kInvalidColor) << x << "," << y;
    EXPECT_EQ(box.framebuffer().at(100, 0), kWindowBackground);

    // A large bitmap is previewed shrunk but read unscaled. Only the corner that the box
    // covers is kept: a read beyond it can no longer be supplied.
    box.set_picture(single(Kind::Bitmap, 640, 480, gradient));
    box.paint();
    EXPECT_EQ(box.Canvas().Pixels(175, 219), rgb(175, 219, 7));
    EXPECT_EQ(box.Canvas().Pixels(639, 479), kInvalidColor);
    EXPECT_EQ(box.Canvas().Pixels(0, 200), rgb(0, 200, 7));
    EXPECT_EQ(box.framebuffer().at(0, 200), kWindowBackground);
}

TEST(ImageBox, AnEmptyBitmapPictureReadsNothing) {
    ImageBox box;
    Picture empty;
    empty.kind = Kind::Bitmap;
    box.set_picture(empty);
    EXPECT_EQ(box.Canvas().Pixels(0, 0), kInvalidColor);
    EXPECT_EQ(box.picture()->image_count, 0u);
}

// The window surface's pixel at (x, y), checked against its row read.
TColor shown(ImageBox& box, int x, int y) {
    std::vector<TColor> row(ImageBox::kWidth);
    box.Canvas().read_row(y, row);
    EXPECT_EQ(row[std::size_t(x)], box.Canvas().Pixels(x, y)) << x << "," << y;
    return box.Canvas().Pixels(x, y);
}

// The framebuffer holds the painting, not the picture: a picture replaced since, even by
// a larger one or one without images, is seen only after the next repaint.
TEST(ImageBox, WindowReadsShowTheLastPaintingAndAskForARepaintOnChange) {
    ImageBox box;
    int changes = 0;
    box.on_picture_changed([&] { ++changes; });
    box.set_picture(single(Kind::PortableNetworkGraphic, 10, 10, [](int, int) { return rgba(1, 2, 3); }));
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(box.needs_repaint());
    EXPECT_EQ(shown(box, 0, 0), kWindowBackground);  // not painted yet

    box.paint();
    EXPECT_EQ(shown(box, 0, 0), rgb(1, 2, 3));
    EXPECT_EQ(shown(box, 9, 9), rgb(1, 2, 3));
    EXPECT_EQ(shown(box, 15, 15), kWindowBackground);
    const Framebuffer first_painting = box.framebuffer();

    box.set_picture(single(Kind::JpegImage, 20, 20, [](int, int) { return rgba(9, 9, 9); }));
    EXPECT_EQ(changes, 2);
    // Still the last painting, though the picture it was painted from is gone.
    EXPECT_EQ(shown(box, 0, 0), rgb(1, 2, 3));
    EXPECT_EQ(shown(box, 15, 15), kWindowBackground);
    box.paint();
    EXPECT_EQ(shown(box, 0, 0), rgb(9, 9, 9));
    EXPECT_EQ(shown(box, 15, 15), rgb(9, 9, 9));
    EXPECT_EQ(shown(box, 20, 20), kWindowBackground);
    // A framebuffer kept from before is the earlier painting, whole.
    std::vector<TColor> earlier(std::size_t(ImageBox::kWidth) * ImageBox::kHeight, kWindowBackground);
    for (int y = 0; y < 10; ++y)
        std::fill_n(earlier.begin() + y * ImageBox::kWidth, 10, rgb(1, 2, 3));
    EXPECT_EQ(first_painting.pixels(), earlier);

    Picture without_images;
    without_images.kind = Kind::JpegImage;
    box.set_picture(without_images);
    EXPECT_EQ(shown(box, 15, 15), rgb(9, 9, 9));
    box.paint();
    for (TColor pixel : box.framebuffer().pixels())
        ASSERT_EQ(pixel, kWindowBackground);
    EXPECT_EQ(shown(box, 0, 0), kWindowBackground);
}

TEST(ImageBox, BitmapOfTheBoxSizeReadsAsItIsPreviewed) {
    ImageBox box;
    box.set_picture(single(Kind::Bitmap, 176, 220, gradient));
    box.paint();
    for (int y = 0; y < 220; ++y)
        for (int x = 0; x < 176; ++x)
            ASSERT_EQ(box.Canvas().Pixels(x, y), box.framebuffer().at(x, y)) << x << "," << y;
}

// A row read gives what pixel reads give, past the stored corner and the box's edges
// too, on both surfaces.
TEST(ImageBox, RowReadsGiveThePixelReads) {
    const std::vector<std::pair<Picture, int>> cases = {
        {single(Kind::Bitmap, 100, 80, gradient), 200},   // stored corner smaller than the box
        {single(Kind::Bitmap, 640, 480, gradient), 176},  // only the box's corner stored
        {single(Kind::PortableNetworkGraphic, 300, 90, gradient), 190},
    };
    for (const auto& [picture, width] : cases) {
        ImageBox box;
        box.set_picture(picture);
        box.paint();
        const Surface& canvas = box.Canvas();
        std::vector<TColor> row(std::size_t(width), 1);
        for (int y : {-1, 0, 79, 80, 219, 220}) {
            canvas.read_row(y, row);
            for (int x = 0; x < width; ++x)
                ASSERT_EQ(row[std::size_t(x)], canvas.Pixels(x, y)) << x << "," << y;
        }
    }
}

}  // namespace
}  // namespace velmora
