#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/color.h"
#include "core/error.h"
#include "core/formats/tiff.h"
#include "core/image.h"
#include "core/open_picture.h"
#include "core/registry.h"
#include "support/test_files.h"

namespace velmora {
namespace {

using testing::read_bytes;
using testing::testdata;

// A build without libtiff (the web page's) refuses every TIFF with one message instead.
#ifdef VELMORA_HAVE_TIFF
#define SKIP_WITHOUT_LIBTIFF()
#else
#define SKIP_WITHOUT_LIBTIFF() GTEST_SKIP() << kTiffNotBuiltIn
#endif

Image decoded(const std::string& path, const Limits& limits = {}) {
    const KindEntry* entry = find_kind(file_extension(path), true);
    if (!entry)
        throw std::runtime_error("no kind for " + path);
    auto images = read_images(*entry, read_bytes(path), limits);
    if (images.size() != 1)
        throw std::runtime_error("not one image");
    return std::move(images.front());
}

std::string message_of(const std::string& path) {
    try {
        decoded(path);
    } catch (const Error& error) {
        return error.what();
    }
    return "(decoded)";
}

TEST(Tiff, OpensOnlyWhenAskedFor) {
    for (const char* extension : {"tif", "tiff", "TIF", "Tiff"}) {
        EXPECT_EQ(find_kind(extension), nullptr) << extension;
        ASSERT_NE(find_kind(extension, true), nullptr) << extension;
        EXPECT_EQ(find_kind(extension, true)->kind, Kind::TaggedImage) << extension;
    }
    EXPECT_THROW(open_picture_file(testdata("tiff/libtiff/rgb-3c-8b.tiff")), Error);
}

// Strips and tiles, every compression, both byte orders, BigTIFF, separate planes and
// the first of two pages give the pixels of the picture they were made from.
TEST(Tiff, KindsAndLayoutsDecodeAsTheirReferences) {
    SKIP_WITHOUT_LIBTIFF();
    struct Case {
        const char* file;
        const char* reference;
    } cases[] = {
        {"tiff/libtiff/rgb-3c-8b.tiff", "tiff/libtiff/rgb-3c-8b.ppm"},
        {"tiff/libtiff/minisblack-1c-8b.tiff", "tiff/libtiff/minisblack-1c-8b.pgm"},
        {"tiff/libtiff/miniswhite-1c-1b.tiff", "tiff/libtiff/miniswhite-1c-1b.pbm"},
        {"tiff/generated/ifd-first.tiff", "tiff/libtiff/rgb-3c-8b.ppm"},
        {"tiff/generated/rgb-deflate-predictor.tiff", "tiff/libtiff/rgb-3c-8b.ppm"},
        {"tiff/generated/rgb-lzw-big-endian.tiff", "tiff/libtiff/rgb-3c-8b.ppm"},
        {"tiff/generated/rgb-tiled-deflate.tiff", "tiff/libtiff/rgb-3c-8b.ppm"},
        {"tiff/generated/rgb-planes-packbits.tiff", "tiff/libtiff/rgb-3c-8b.ppm"},
        {"tiff/generated/rgb-tiles-uncompressed.tiff", "tiff/libtiff/rgb-3c-8b.ppm"},
        {"tiff/generated/rgb-planes-tiles-uncompressed.tiff", "tiff/libtiff/rgb-3c-8b.ppm"},
        {"tiff/generated/bigtiff-palette.tiff", "tiff/libtiff/palette-1c-8b.tiff"},
        {"tiff/generated/two-pages.tiff", "tiff/libtiff/palette-1c-4b.tiff"},
    };
    for (const auto& c : cases) {
        const Image image = decoded(testdata(c.file));
        const Image reference = decoded(testdata(c.reference));
        ASSERT_EQ(image.width, reference.width) << c.file;
        ASSERT_EQ(image.height, reference.height) << c.file;
        EXPECT_FALSE(image.has_alpha) << c.file;
        EXPECT_EQ(image.pixels, reference.pixels) << c.file;
    }
}

// Unassociated alpha comes out as stored; associated alpha is divided back out of the
// colours, which the multiplication left exact to within 1 where alpha is at least half.
TEST(Tiff, AlphaComesOutStraightWhetherStoredAssociatedOrNot) {
    SKIP_WITHOUT_LIBTIFF();
    const Image source = decoded(testdata("pngsuite/basn6a08.png"));
    const Image unassociated = decoded(testdata("tiff/generated/rgba-unassociated.tiff"));
    ASSERT_TRUE(unassociated.has_alpha);
    EXPECT_EQ(unassociated.pixels, source.pixels);

    const Image associated = decoded(testdata("tiff/generated/rgba-associated.tiff"));
    ASSERT_TRUE(associated.has_alpha);
    ASSERT_EQ(associated.pixels.size(), source.pixels.size());
    int compared = 0;
    for (std::size_t i = 0; i < source.pixels.size(); ++i) {
        const std::uint32_t a = associated.pixels[i], s = source.pixels[i];
        ASSERT_EQ(a >> 24, s >> 24) << i;
        if ((s >> 24) < 128)
            continue;
        ++compared;
        for (int shift : {0, 8, 16})
            EXPECT_LE(std::abs(int((a >> shift) & 0xFF) - int((s >> shift) & 0xFF)), 1) << i;
    }
    EXPECT_GT(compared, 100);
}

// An uncompressed tile of less than 1024 bytes, which libtiff's RGBA interface refuses
// when the file is not mapped, unless the tile is read into a buffer of exactly its size.
TEST(Tiff, UncompressedTileSmallerThanLibtiffsRoundedBufferIsRead) {
    SKIP_WITHOUT_LIBTIFF();
    const Image image = decoded(testdata("tiff/generated/grey-one-tile-uncompressed.tiff"));
    const Image source = decoded(testdata("pngsuite/basn0g08.png"));
    ASSERT_EQ(image.width, 16);
    ASSERT_EQ(image.height, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(image.at(x, y), source.at(x + 8, y + 8)) << x << "," << y;
}

TEST(Tiff, DamagedUnsupportedAndOversizedFilesAreClearErrors) {
    SKIP_WITHOUT_LIBTIFF();
    struct Case {
        const char* file;
        const char* message;
    } cases[] = {
        {"tiff/generated/png-named-tif.tif", "Wrong image format"},
        {"tiff/generated/truncated.tiff", "TIFF error: Read error at scanline 0; got 3332 bytes, expected 3768"},
        {"tiff/generated/truncated-header.tiff", "TIFF error: Can not read TIFF directory count"},
        {"tiff/generated/unknown-compression.tiff", "TIFF error: Compression scheme 60000 strip decoding is not implemented"},
        {"tiff/libtiff/test_float64_predictor2_le_lzw.tif", "TIFF error: Sorry, can not handle images with 64-bit samples"},
        // A tile stated longer or shorter than it is, or running past the end of the file.
        {"tiff/generated/grey-one-tile-more-bytes.tiff", "TIFF error: Data buffer too small to hold tile 0"},
        {"tiff/generated/grey-one-tile-fewer-bytes.tiff",
         "TIFF error: Not enough data for scanline 0, expected a request for at most 200 bytes, got a request for 256 bytes"},
        {"tiff/generated/grey-one-tile-past-the-end.tiff",
         "TIFF error: Read error at row 4294967295, col 4294967295, tile 0; got 100 bytes, expected 256"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(message_of(testdata(c.file)), c.message) << c.file;

    // The picture's size is checked against the limits before any row is decoded.
    Limits small;
    small.max_pixels = 157 * 151 - 1;
    EXPECT_THROW(decoded(testdata("tiff/libtiff/rgb-3c-8b.tiff"), small), Error);
    EXPECT_NO_THROW(decoded(testdata("tiff/libtiff/rgb-3c-8b.tiff")));
}

// One way of fetching the rows, as asked for: the way taken and the image, or the error.
struct RowsRead {
    TiffRows taken = TiffRows::Chosen;
    Image image;
    std::string error;
};

RowsRead read_rows(const std::string& path, TiffRows wanted) {
    const auto bytes = read_bytes(path);
    const MemorySource source(bytes);
    ImageCollector collector;
    RowsRead read;
    try {
        read.taken = decode_tiff_rows(source, {}, collector, wanted);
        read.image = std::move(collector.images().at(0));
    } catch (const Error& error) {
        read.error = error.what();
    }
    return read;
}

// Every TIFF of the corpus that can be read a row at a time gives exactly the pixels of the
// RGBA interface's bands, alpha included; those that fail, fail both ways.
TEST(Tiff, RowsReadOneAtATimeAreTheBandsPixels) {
    SKIP_WITHOUT_LIBTIFF();
    const std::filesystem::path folder = testdata("tiff");
    std::vector<std::string> by_scanlines;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string extension = entry.path().extension().string();
        if (extension != ".tif" && extension != ".tiff")
            continue;
        const std::string name = entry.path().lexically_relative(folder).generic_string();
        const RowsRead bands = read_rows(entry.path().string(), TiffRows::Bands);
        const RowsRead lines = read_rows(entry.path().string(), TiffRows::Scanlines);
        if (!bands.error.empty() || !lines.error.empty()) {
            EXPECT_FALSE(bands.error.empty()) << name << ": " << lines.error;
            EXPECT_FALSE(lines.error.empty()) << name << ": " << bands.error;
            continue;
        }
        EXPECT_EQ(bands.taken, TiffRows::Bands) << name;
        if (lines.taken != TiffRows::Scanlines)
            continue;
        by_scanlines.push_back(name);
        EXPECT_EQ(lines.image.width, bands.image.width) << name;
        EXPECT_EQ(lines.image.height, bands.image.height) << name;
        EXPECT_EQ(lines.image.has_alpha, bands.image.has_alpha) << name;
        EXPECT_EQ(lines.image.bits_per_pixel, bands.image.bits_per_pixel) << name;
        EXPECT_TRUE(lines.image.pixels == bands.image.pixels) << name;
    }
    std::sort(by_scanlines.begin(), by_scanlines.end());
    // Strips of one plane, grey, palette or RGB, 1 to 16 bits, alpha or not, uncompressed,
    // PackBits, LZW or Deflate; not tiles, planes, CMYK, YCbCr, JPEG, fax or LogLuv.
    const std::vector<std::string> expected = {
        "generated/bigtiff-palette.tiff",
        "generated/grey-alpha-one-strip-lzw.tiff",
        "generated/grey2-one-strip-lzw.tiff",
        "generated/ifd-first.tiff",
        "generated/miniswhite-one-strip-deflate.tiff",
        "generated/orientation-1.tiff",
        "generated/orientation-2.tiff",
        "generated/orientation-3.tiff",
        "generated/orientation-4.tiff",
        "generated/orientation-5.tiff",
        "generated/orientation-6.tiff",
        "generated/orientation-7.tiff",
        "generated/orientation-8.tiff",
        "generated/palette-one-strip-packbits.tiff",
        "generated/palette4-one-strip-lzw.tiff",
        "generated/rgb-deflate-predictor.tiff",
        "generated/rgb-lzw-big-endian.tiff",
        "generated/rgb-one-strip-deflate.tiff",
        "generated/rgba-associated-one-strip-lzw.tiff",
        "generated/rgba-associated.tiff",
        "generated/rgba-unassociated.tiff",
        "generated/rgba16-unassociated.tiff",
        "generated/two-pages.tiff",
        "libtiff/custom_dir_EXIF_GPS.tiff",
        "libtiff/deflate-last-strip-extra-data.tiff",
        "libtiff/lzw-single-strip.tiff",
        "libtiff/minisblack-1c-16b.tiff",
        "libtiff/minisblack-1c-8b.tiff",
        "libtiff/miniswhite-1c-1b.tiff",
        "libtiff/palette-1c-1b.tiff",
        "libtiff/palette-1c-4b.tiff",
        "libtiff/palette-1c-8b.tiff",
        "libtiff/rgb-3c-16b.tiff",
        "libtiff/rgb-3c-8b.tiff",
        "libtiff/test_ifd_loop_to_self.tif",
    };
    EXPECT_EQ(by_scanlines, expected);
}

// Rows are read one at a time only where a strip's RGBA rows are more than a band, and
// only for a kind that allows it; a damaged or cut strip read that way is an error.
TEST(Tiff, LargeStripsAreReadOneRowAtATimeAndTheirDamageIsAnError) {
    SKIP_WITHOUT_LIBTIFF();
    struct Case {
        const char* file;
        TiffRows taken;
    } cases[] = {
        {"tiff/libtiff/lzw-single-strip.tiff", TiffRows::Scanlines},  // 7795 x 3122, bilevel
        {"tiff/libtiff/testfax4.tiff", TiffRows::Bands},              // as large, fax
        {"tiff/generated/rgb-one-strip-deflate.tiff", TiffRows::Bands},  // small
    };
    for (const auto& c : cases) {
        const RowsRead read = read_rows(testdata(c.file), TiffRows::Chosen);
        EXPECT_EQ(read.error, "") << c.file;
        EXPECT_EQ(read.taken, c.taken) << c.file;
    }

    // The LZW data of a strip said to end early, and partly overwritten. The message is
    // libtiff's, so only its start is ours.
    for (const char* file : {"tiff/generated/rgb-one-strip-cut.tiff", "tiff/generated/rgb-one-strip-damaged.tiff"})
        EXPECT_TRUE(read_rows(testdata(file), TiffRows::Scanlines).error.starts_with("TIFF error: ")) << file;
}

// orientation-N.tiff: the same 3 x 2 rows (red, green, blue / white, black, grey) with
// Orientation N. The rows come as stored; --orient exif turns them once, as N says.
TEST(Tiff, OrientationTagIsStatedAndAppliedOnceOnlyWhenAskedFor) {
    SKIP_WITHOUT_LIBTIFF();
    const auto path = [](int n) { return testdata("tiff/generated/orientation-" + std::to_string(n) + ".tiff"); };
    const std::vector<std::uint32_t> stored = {rgba(255, 0, 0),     rgba(0, 255, 0), rgba(0, 0, 255),
                                               rgba(255, 255, 255), rgba(0, 0, 0),   rgba(128, 128, 128)};
    Placement follows;
    follows.follows_exif = true;
    for (int n = 1; n <= 8; ++n) {
        EXPECT_EQ(decoded(path(n)).pixels, stored) << n;
        Placement turned;
        turned.orientation = Orientation::from_exif(n);
        EXPECT_EQ(open_picture_file(path(n), {}, follows, true).painted->pixels,
                  open_picture_file(path(1), {}, turned, true).painted->pixels)
            << n;
        EXPECT_EQ(open_picture_file(path(n), {}, {}, true).painted->pixels,
                  open_picture_file(path(1), {}, {}, true).painted->pixels)
            << n;
    }
    // 6: the stored picture turned a quarter clockwise.
    const Picture six = open_picture_file(path(6), {}, follows, true);
    ASSERT_EQ(six.painted->size.width, 2);
    EXPECT_EQ(six.painted->pixels, (std::vector<TColor>{rgb(255, 255, 255), rgb(255, 0, 0), rgb(0, 0, 0),
                                                        rgb(0, 255, 0), rgb(128, 128, 128), rgb(0, 0, 255)}));
}

}  // namespace
}  // namespace velmora
