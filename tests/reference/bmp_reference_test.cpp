// Decodes of the BMP suite compared with the suite's own reference renderings (PNG files,
// read here with Qt).
#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>
#include <string>

#include "core/error.h"
#include "support/read_image.h"
#include "support/test_files.h"

namespace velmora {
namespace {

using testing::read_bytes;
using testing::testdata;

// Compares a decode with a reference picture. Colours must agree within `tolerance` per
// channel; where the decode keeps alpha the alpha must agree too and the colour of fully
// transparent pixels is not compared.
::testing::AssertionResult matches_reference(const Image& image, const std::string& reference_png, int tolerance) {
    QImage ref(QString::fromStdString(testdata("bmpsuite/html/" + reference_png)));
    // QImage signals a missing or unreadable file only by being null. Returning a failure here,
    // rather than asserting, lets the caller go on to the next file.
    if (ref.isNull())
        return ::testing::AssertionFailure() << "cannot load " << reference_png;
    // ARGB32 is not premultiplied, so pixel() below returns the colour values as stored even where
    // alpha is partial. A reference without alpha gets 255 throughout.
    ref = ref.convertToFormat(QImage::Format_ARGB32);
    // The loops below index both pictures by the decode's size, so the sizes have to agree first.
    if (image.width != ref.width() || image.height != ref.height())
        return ::testing::AssertionFailure() << "size " << image.width << "x" << image.height << ", reference "
                                             << ref.width() << "x" << ref.height();
    int mismatches = 0;
    std::string first;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            // The two pixels have different byte orders: the decode keeps red in the lowest byte
            // and blue in the third, while QRgb is 0xAARRGGBB. Opaque red is FF0000FF here and
            // FFFF0000 from Qt, which matters when reading the failure text.
            const std::uint32_t p = image.at(x, y);
            const QRgb q = ref.pixel(x, y);
            // Without alpha the top byte of the decode is ignored and the pixel counts as opaque,
            // so the reference has to be opaque there too.
            const int a = image.has_alpha ? int(p >> 24) : 255;
            bool same = std::abs(a - qAlpha(q)) <= tolerance;
            // The decode's alpha decides whether colour counts. At tolerance 0 a pixel skipped
            // here still has to have alpha 0 in the reference, since the alpha comparison above
            // has already been made.
            if (a != 0) {
                same = same && std::abs(int(p & 0xFF) - qRed(q)) <= tolerance &&
                       std::abs(int((p >> 8) & 0xFF) - qGreen(q)) <= tolerance &&
                       std::abs(int((p >> 16) & 0xFF) - qBlue(q)) <= tolerance;
            }
            // The increment runs for each differing pixel because it follows !same, but its old
            // value is 0 just once, so text is built for the first mismatch alone while the total
            // keeps counting.
            if (!same && mismatches++ == 0) {
                char text[160];
                std::snprintf(text, sizeof text, "first at (%d,%d): got %08X, reference ARGB %08X", x, y, p, q);
                first = text;
            }
        }
    }
    if (mismatches)
        return ::testing::AssertionFailure() << mismatches << " pixels differ; " << first;
    return ::testing::AssertionSuccess();
}

// One decode to check. The file is relative to bmpsuite/ and the reference to bmpsuite/html/;
// several files may share one reference when they store the same picture in different ways.
struct Case {
    const char* file;
    const char* reference;
    // Depth the decode has to report, which belongs to the BMP and not to the PNG: rgb32.bmp
    // expects 32 although it is compared with rgb24.png.
    int bits_per_pixel;
    bool has_alpha;
    int tolerance;
};

// Every good file of the suite, and the questionable ones this reader decodes.
const Case kCases[] = {
    {"g/pal1.bmp", "pal1.png", 1, false, 0},
    {"g/pal1wb.bmp", "pal1.png", 1, false, 0},
    {"g/pal1bg.bmp", "pal1bg.png", 1, false, 0},
    {"g/pal4.bmp", "pal4.png", 4, false, 0},
    {"g/pal4gs.bmp", "pal4gs.png", 4, false, 0},
    {"g/pal4rle.bmp", "pal4.png", 4, false, 0},
    {"g/pal8.bmp", "pal8.png", 8, false, 0},
    {"g/pal8-0.bmp", "pal8.png", 8, false, 0},
    {"g/pal8gs.bmp", "pal8gs.png", 8, false, 0},
    {"g/pal8rle.bmp", "pal8.png", 8, false, 0},
    {"g/pal8w124.bmp", "pal8w124.png", 8, false, 0},
    {"g/pal8w125.bmp", "pal8w125.png", 8, false, 0},
    {"g/pal8w126.bmp", "pal8w126.png", 8, false, 0},
    {"g/pal8topdown.bmp", "pal8.png", 8, false, 0},
    {"g/pal8nonsquare.bmp", "pal8nonsquare-e.png", 8, false, 0},
    {"g/pal8os2.bmp", "pal8.png", 8, false, 0},
    {"g/pal8v4.bmp", "pal8.png", 8, false, 0},
    {"g/pal8v5.bmp", "pal8.png", 8, false, 0},
    {"g/rgb16.bmp", "rgb16.png", 16, false, 0},
    {"g/rgb16bfdef.bmp", "rgb16.png", 16, false, 0},
    {"g/rgb16-565.bmp", "rgb16-565.png", 16, false, 0},
    {"g/rgb16-565pal.bmp", "rgb16-565.png", 16, false, 0},
    {"g/rgb24.bmp", "rgb24.png", 24, false, 0},
    {"g/rgb24pal.bmp", "rgb24.png", 24, false, 0},
    {"g/rgb32.bmp", "rgb24.png", 32, false, 0},
    {"g/rgb32bfdef.bmp", "rgb24.png", 32, false, 0},
    {"g/rgb32bf.bmp", "rgb24.png", 32, false, 0},

    {"q/pal1p1.bmp", "pal1p1.png", 1, false, 0},
    {"q/pal2.bmp", "pal2.png", 2, false, 0},
    {"q/pal2color.bmp", "pal2color.png", 2, false, 0},
    // Pixels that the RLE stream leaves undefined are black.
    {"q/pal4rletrns.bmp", "pal4rletrns-b.png", 4, false, 0},
    {"q/pal4rlecut.bmp", "pal4rlecut-b.png", 4, false, 0},
    {"q/pal8rletrns.bmp", "pal8rletrns-b.png", 8, false, 0},
    {"q/pal8rlecut.bmp", "pal8rlecut-b.png", 8, false, 0},
    {"q/pal8offs.bmp", "pal8.png", 8, false, 0},
    {"q/pal8oversizepal.bmp", "pal8.png", 8, false, 0},
    {"q/pal8os2-sz.bmp", "pal8.png", 8, false, 0},
    {"q/pal8os2-hs.bmp", "pal8.png", 8, false, 0},
    {"q/pal8os2sp.bmp", "pal8.png", 8, false, 0},
    {"q/pal8os2v2.bmp", "pal8.png", 8, false, 0},
    {"q/pal8os2v2-16.bmp", "pal8.png", 8, false, 0},
    {"q/pal8os2v2-sz.bmp", "pal8.png", 8, false, 0},
    {"q/pal8os2v2-40sz.bmp", "pal8.png", 8, false, 0},
    {"q/rgb16faketrns.bmp", "rgb16.png", 16, false, 0},
    {"q/rgb16-231.bmp", "rgb16-231.png", 16, false, 0},
    {"q/rgb16-3103.bmp", "rgb16-3103.png", 16, false, 0},
    {"q/rgba16-4444.bmp", "rgba16-4444.png", 16, true, 0},
    {"q/rgba16-5551.bmp", "rgba16-5551.png", 16, true, 0},
    {"q/rgba16-1924.bmp", "rgba16-1924.png", 16, true, 0},
    {"q/rgb24largepal.bmp", "rgb24.png", 24, false, 0},
    {"q/rgb24prof.bmp", "rgb24.png", 24, false, 0},
    {"q/rgb24lprof.bmp", "rgb24.png", 24, false, 0},
    {"q/rgb32h52.bmp", "rgb24.png", 32, false, 0},
    {"q/rgb32-xbgr.bmp", "rgb24.png", 32, false, 0},
    {"q/rgb32fakealpha.bmp", "rgb24.png", 32, false, 0},
    // 11-bit channels: the reference rounds some values down where scaling rounds to nearest.
    {"q/rgb32-111110.bmp", "rgb24.png", 32, false, 1},
    {"q/rgb32-7187.bmp", "rgb32-7187.png", 32, false, 0},
    {"q/rgba32-1.bmp", "rgba32.png", 32, true, 0},
    {"q/rgba32-2.bmp", "rgba32.png", 32, true, 0},
    {"q/rgba32-1010102.bmp", "rgba32-1010102.png", 32, true, 0},
    {"q/rgba32-81284.bmp", "rgba32-81284.png", 32, true, 0},
    {"q/rgba32-61754.bmp", "rgba32-61754.png", 32, true, 0},
    {"q/rgba32abf.bmp", "rgba32.png", 32, true, 0},
    {"q/rgba32h56.bmp", "rgba32.png", 32, true, 0},
    // A 16-bit mask with no blue bits: blue is 0.
    {"b/rgb16-880.bmp", "rgb16-880.png", 16, false, 0},
};

// Rows are checked with non-fatal expectations, so one run can report several files that differ.
TEST(BmpReference, DecodesMatchTheSuiteRenderings) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.file);
        Image image;
        try {
            image = read_bmp(read_bytes(testdata(std::string("bmpsuite/") + c.file)), Limits{});
        } catch (const Error& e) {
            // A refused file becomes a failure of its own; skipping the rest avoids further
            // failures from an image that was never filled.
            ADD_FAILURE() << "error: " << e.what();
            continue;
        }
        // Depth and alpha flag are checked apart from the pixels, which cannot show them: an image
        // flagged as having alpha but opaque everywhere would still match an opaque reference.
        EXPECT_EQ(image.bits_per_pixel, c.bits_per_pixel);
        EXPECT_EQ(image.has_alpha, c.has_alpha);
        EXPECT_TRUE(matches_reference(image, c.reference, c.tolerance));
    }
}

}  // namespace
}  // namespace velmora
