// Icon and cursor decodes compared with Qt's own ICO reader.
#include <gtest/gtest.h>

#include <QImage>
#include <QImageReader>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/error.h"
#include "support/read_image.h"
#include "support/test_files.h"

namespace velmora {
namespace {

using testing::read_bytes;
using testing::testdata;

// What a decoded icon image shows: alpha from the image where it keeps alpha, otherwise
// 0 where the AND mask marks the pixel transparent and 255 elsewhere.
int shown_alpha(const Image& image, int x, int y) {
    if (image.has_alpha)
        return int(image.at(x, y) >> 24);
    const std::size_t i = std::size_t(y) * std::size_t(image.width) + std::size_t(x);
    return !image.mask.empty() && image.mask[i] ? 0 : 255;
}

::testing::AssertionResult same_as_qt(const Image& image, QImage qt, bool colours_only = false) {
    qt = qt.convertToFormat(QImage::Format_ARGB32);
    if (image.width != qt.width() || image.height != qt.height())
        return ::testing::AssertionFailure() << "size " << image.width << "x" << image.height << ", Qt "
                                             << qt.width() << "x" << qt.height();
    int mismatches = 0;
    std::string first;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const std::uint32_t p = image.at(x, y);
            const QRgb q = qt.pixel(x, y);
            const int a = colours_only ? qAlpha(q) : shown_alpha(image, x, y);
            // Qt's reader goes through premultiplied colours, so colours are compared
            // premultiplied, to within one step.
            auto near = [&](int ours, int theirs) { return std::abs(ours * a / 255 - theirs * a / 255) <= 1; };
            const bool same = a == qAlpha(q) && near(int(p & 0xFF), qRed(q)) &&
                              near(int((p >> 8) & 0xFF), qGreen(q)) && near(int((p >> 16) & 0xFF), qBlue(q));
            if (!same && mismatches++ == 0) {
                char text[160];
                std::snprintf(text, sizeof text, "first at (%d,%d): got %08X alpha %d, Qt ARGB %08X", x, y, p, a, q);
                first = text;
            }
        }
    }
    if (mismatches)
        return ::testing::AssertionFailure() << mismatches << " pixels differ; " << first;
    return ::testing::AssertionSuccess();
}

void compare_with_qt(const char* file) {
    SCOPED_TRACE(file);
    const std::string path = testdata(std::string("ico/") + file);
    std::vector<Image> images;
    try {
        images = read_ico(read_bytes(path), Limits{});
    } catch (const Error& e) {
        ADD_FAILURE() << "error: " << e.what();
        return;
    }
    QImageReader reader(QString::fromStdString(path), "ico");
    ASSERT_EQ(reader.imageCount(), int(images.size()));
    for (int i = 0; i < int(images.size()); ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(reader.jumpToImage(i));
        const QImage qt = reader.read();
        ASSERT_FALSE(qt.isNull()) << reader.errorString().toStdString();
        // Qt draws 24-bit icon images without their AND mask (see the test below).
        const Image& image = images[std::size_t(i)];
        EXPECT_TRUE(same_as_qt(image, qt, image.bits_per_pixel == 24));
    }
}

TEST(IcoReference, BitmapEntriesMatchQt) {
    const char* files[] = {
        "generated/xterm-1bpp-32.ico",
        "generated/xterm-1bpp.cur",
        "generated/xterm-hotspot-5-7.cur",
        "generated/xterm-multi.cur",
        "image-rs/images/bmp-32bpp-alpha.ico",
        "image-rs/images/bmp-32bpp-conflicting-and-mask.ico",
        "image-rs/images/smile.ico",
        "image-rs/images/multiple_entries_with_different_bit_depth.ico",
        "image-rs/images/two-entry-order-test.ico",
        "image-rs/images/truncated_mask_32bpp.ico",
        "pillow/python.ico",
        "pillow/hopper.ico",
        "pillow/hopper_256x256.ico",
        "pillow/black_and_white.ico",
        "pillow/hopper_mask.ico",
        "pillow/deerstalker.cur",
    };
    for (const char* f : files)
        compare_with_qt(f);
}

// Where Qt reads differently. Qt draws the 24-bit icon without its AND mask; image-rs's
// expected decode applies it. The V5 icon holds the BMP suite's 24-bit picture, and its
// colour profile lies where the AND mask would be, so only its colours are compared.
TEST(IcoReference, BitmapEntriesMatchOtherReferences) {
    struct Case {
        const char* file;
        const char* reference;
        bool colours_only;
    };
    const Case cases[] = {
        {"ico/image-rs/images/bmp-24bpp-mask.ico", "ico/image-rs/reference/bmp-24bpp-mask.ico.png", false},
        {"ico/image-rs/images/bmp_v5_with_icc.ico", "bmpsuite/html/rgb24.png", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const auto images = read_ico(read_bytes(testdata(c.file)), Limits{});
        ASSERT_EQ(images.size(), 1u);
        const QImage reference(QString::fromStdString(testdata(c.reference)));
        ASSERT_FALSE(reference.isNull());
        EXPECT_TRUE(same_as_qt(images[0], reference, c.colours_only));
    }
}

// Entries that hold PNG data; they decode through the PNG reader.
TEST(IcoReference, PngEntriesMatchQt) {
    const char* files[] = {
        "generated/xterm-multi-size-depth.ico",
        "image-rs/images/png-32bpp-alpha.ico",
        "image-rs/images/png_l8.ico",
        "image-rs/images/png_rgb8.ico",
        "pillow/pillow.ico",
        "pillow/hopper_draw.ico",
    };
    for (const char* f : files)
        compare_with_qt(f);
}

}  // namespace
}  // namespace velmora
