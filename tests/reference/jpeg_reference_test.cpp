/*
 * Decodes JPEG files and measures how far the pixels lie from PNG renderings of the same pictures.
 * The test loads each pair, makes sure that the sizes agree and passes both to a comparison that
 * returns the largest and the average channel difference. Those two figures are then held against
 * a limit per file and a limit common to all files. The size check has to come first, because the
 * comparison walks both pictures by the decode's dimensions.
 */
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "support/read_image.h"
#include "support/test_files.h"

namespace velmora {
namespace {

using testing::read_bytes;
using testing::testdata;

struct Difference {
    int worst = 0;
    double mean = 0;
};

Difference compare(const Image& image, const QImage& reference) {
    Difference difference;
    double total = 0;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const QRgb expected = reference.pixel(x, y);
            const std::uint32_t pixel = image.at(x, y);
            // JPEG has no alpha, so the decode has to be opaque; the top byte is not part of the
            // difference.
            EXPECT_EQ(pixel >> 24, 0xFFu);
            for (const auto& [ours, theirs] : {std::pair{int(pixel & 0xFF), qRed(expected)},
                                               std::pair{int(pixel >> 8 & 0xFF), qGreen(expected)},
                                               std::pair{int(pixel >> 16 & 0xFF), qBlue(expected)}}) {
                difference.worst = std::max(difference.worst, std::abs(ours - theirs));
                total += std::abs(ours - theirs);
            }
        }
    }
    // The mean is per channel, not per pixel: one channel off by 3 in a 2x1 image gives worst 3
    // and mean 3 / 6 = 0.5. The lower bound of 1 keeps an empty image from dividing by zero.
    difference.mean = total / (3.0 * std::max(1, image.width * image.height));
    return difference;
}

// The PNG beside each file is another decoder's rendering of it (8-bit, 256 shades).
// Colour files agree within rounding; greyscale files are held as 236 dithered shades,
// so single pixels can be a few levels off while the average stays within one level.
TEST(JpegReference, MatchesOtherDecodersRenderings) {
    struct Case {
        const char* file;
        int worst;
    } cases[] = {
        {"mozilla/jpg-size-1x1", 2},    {"mozilla/jpg-size-2x2", 2},      {"mozilla/jpg-size-3x3", 2},
        {"mozilla/jpg-size-4x4", 2},    {"mozilla/jpg-size-5x5", 2},      {"mozilla/jpg-size-7x7", 2},
        {"mozilla/jpg-size-8x8", 2},    {"mozilla/jpg-size-9x9", 2},      {"mozilla/jpg-size-15x15", 2},
        {"mozilla/jpg-size-16x16", 2},  {"mozilla/jpg-size-17x17", 2},    {"mozilla/jpg-size-31x31", 2},
        {"mozilla/jpg-size-32x32", 2},  {"mozilla/jpg-size-33x33", 2},    {"mozilla/jpg-progressive", 2},
        {"mozilla/jpg-srgb-icc", 2},    {"mozilla/jpg-cmyk-1", 2},        {"mozilla/jpg-cmyk-2", 2},
        {"mozilla/jpg-gray", 3},        {"reftest/16bit-qtables", 2},     {"reftest/restarts", 2},
        {"reftest/blank_800x280", 3},   {"reftest/extraneous-data", 2},   {"reftest/grayscale_16x24_sampling2x2", 3},
        {"reftest/grayscale_24x16_sampling2x2", 3}, {"reftest/grayscale_large", 3}, {"reftest/grayscale_long", 3},
        {"reftest/grayscale_square", 3}, {"reftest/non-interleaved-mcu", 2}, {"reftest/partial_progressive", 2},
        {"reftest/progressive-missing-ac", 3}, {"reftest/progressive-missing-dc", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string base = testdata(std::string("jpeg/jpeg-decoder/") + c.file);
        Image image;
        // A fatal assertion leaves the test, so files after one that fails to decode are not
        // compared.
        ASSERT_NO_THROW(image = read_jpeg(read_bytes(base + ".jpg"), {}));
        QImage reference(QString::fromStdString(base + ".png"));
        ASSERT_FALSE(reference.isNull());
        reference = reference.convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(image.width, reference.width());
        ASSERT_EQ(image.height, reference.height());
        const Difference difference = compare(image, reference);
        EXPECT_LE(difference.worst, c.worst);
        // The mean catches an even shift that the first limit lets through: with each channel 2
        // levels off, worst is 2 and passes, but the mean of 2.0 fails.
        EXPECT_LE(difference.mean, 1.0);
    }
}

}  // namespace
}  // namespace velmora
