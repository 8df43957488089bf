/*
 * Checks the BMP reader and the icon bitmap reader against bmpsuite files and against small files
 * built in memory. A test fills a BmpFields for make_bmp, or passes its values straight to
 * make_icon_dib, and compares the Image that comes back pixel by pixel. Rows lie bottom up in the
 * file unless the height is negative, while Image::at counts y from the top, so expected values
 * look flipped against the byte lists. Failures are compared as message text through error_of,
 * where an empty string means that the read succeeded.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/error.h"
#include "support/read_image.h"
#include "support/error_message.h"
#include "support/bmp_builder.h"
#include "support/test_files.h"

namespace velmora {
namespace {

using testing::BmpFields;
using testing::make_bmp;
using testing::make_icon_dib;
using testing::read_bytes;
using testing::testdata;

// The decoded image is dropped; what counts is whether read_bmp throws and with what text. Callers
// that pass no limits get the default ones, so a "Picture too large" from them comes from the
// defaults.
std::string error_of(const std::vector<std::uint8_t>& file, const Limits& limits = {}) {
    return testing::error_message([&] { read_bmp(file, limits); });
}

// Opaque black, since rgba without a fourth argument gives a fully opaque colour. It is what the
// reader must show for pixels the file leaves undefined and for indices without a palette entry.
const std::uint32_t kBlack = rgba(0, 0, 0);

// ---- The suite's bad, questionable and related files --------------------------------

TEST(BmpSuite, BadFilesAreRejected) {
    // Any non-empty message passes here, so the reader may change which check catches a file as
    // long as it still refuses it. The exact wordings are pinned down by the hand-built cases
    // further on.
    const char* files[] = {"b/badbitcount.bmp", "b/badheadersize.bmp", "b/badwidth.bmp", "b/badpalettesize.bmp",
                           "b/reallybig.bmp",   "b/shortfile.bmp",     "b/rletopdown.bmp"};
    for (const char* f : files)
        EXPECT_NE(error_of(read_bytes(testdata(std::string("bmpsuite/") + f))), "") << f;
}

// Files that may be read leniently: they must decode or fail with an Error, nothing worse.
TEST(BmpSuite, LenientFilesDecodeOrFailCleanly) {
    const char* files[] = {"b/badplanes.bmp",   "b/baddens1.bmp",    "b/baddens2.bmp",     "b/badfilesize.bmp",
                           "b/badbitssize.bmp", "b/pal8badindex.bmp", "b/badrle.bmp",      "b/badrlebis.bmp",
                           "b/badrleter.bmp",   "b/badrle4.bmp",      "b/badrle4bis.bmp",   "b/badrle4ter.bmp",
                           "q/rgb24prof2.bmp"};
    // Catching Error alone is the point: another exception, such as std::bad_alloc, escapes the
    // try block and fails the test. When a file does decode, its pixel buffer must hold exactly
    // width times height entries, even if the run-length data was damaged.
    for (const char* f : files) {
        SCOPED_TRACE(f);
        try {
            Image image = read_bmp(read_bytes(testdata(std::string("bmpsuite/") + f)), Limits{});
            EXPECT_EQ(image.pixels.size(), std::size_t(image.width) * std::size_t(image.height));
        } catch (const Error&) {
        }
    }
}

TEST(BmpSuite, UnsupportedVariantsFailWithAnError) {
    const char* files[] = {"q/pal1huffmsb.bmp", "q/rgb24rle24.bmp", "q/rgb24jpeg.bmp", "q/rgb24png.bmp",
                           "q/rgba64.bmp"};
    for (const char* f : files)
        EXPECT_NE(error_of(read_bytes(testdata(std::string("bmpsuite/") + f))), "") << f;
    // This file starts with the signature of an OS/2 bitmap array, not of a single bitmap, so the
    // reader must call it the wrong format instead of reporting a damaged BMP. The full text is
    // compared, unlike for the files above.
    EXPECT_EQ(error_of(read_bytes(testdata("bmpsuite/x/ba-bm.bmp"))), kWrongImageFormat);
}

TEST(BmpSuite, IndicesPastThePaletteAreBlack) {
    // 101 palette entries; the picture uses indices up to 255.
    const auto file = read_bytes(testdata("bmpsuite/b/pal8badindex.bmp"));
    const Image image = read_bmp(file, Limits{});
    // The pixels start after the 14-byte file header, the 40-byte info header and 101 palette
    // entries of four bytes: 14 + 40 + 404 = 458. A row takes 128 bytes, its padding to a multiple
    // of four included.
    const std::size_t offset = 458, stride = 128;
    int checked = 0;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            // The raw index is looked up in the file itself, with the row flipped because the file
            // stores the bottom row first. For y = 0 that is the last stored row. The valid
            // indices are 0 to 100.
            if (file[offset + std::size_t(image.height - 1 - y) * stride + std::size_t(x)] >= 101) {
                EXPECT_EQ(image.at(x, y), kBlack);
                ++checked;
            }
        }
    }
    // Guards against a test that checks nothing: with a wrong offset or another file the condition
    // above might never hold, and the loop would pass without comparing a pixel.
    EXPECT_GT(checked, 0);
}

// ---- Hand-built files ---------------------------------------------------------------

TEST(Bmp, HeaderVariantsGiveTheSamePicture) {
    // A 2 x 2 8-bit picture: bottom row 1 2, top row 0 1.
    const std::vector<std::uint8_t> rows = {1, 2, 0, 0, 0, 1, 0, 0};
    const std::vector<std::uint32_t> palette = {rgba(10, 20, 30), rgba(40, 50, 60), rgba(70, 80, 90)};
    // The 12-byte header stores 16-bit sizes and is followed by three-byte palette entries, the
    // longer Windows headers by four-byte ones. Equal pixels for all eight sizes therefore show
    // that the reader finds both the palette and the pixels from the header size.
    for (std::uint32_t header : {12u, 16u, 40u, 52u, 56u, 64u, 108u, 124u}) {
        SCOPED_TRACE(header);
        BmpFields bmp;
        bmp.header_size = header;
        bmp.width = 2;
        bmp.height = 2;
        bmp.bits_per_pixel = 8;
        bmp.palette = palette;
        bmp.pixels = rows;
        const Image image = read_bmp(make_bmp(bmp), Limits{});
        ASSERT_EQ(image.width, 2);
        ASSERT_EQ(image.height, 2);
        // The top row is the second group of four bytes, 0 1 and two bytes of padding, so y = 0
        // shows palette entries 0 and 1, and y = 1 shows entries 1 and 2.
        EXPECT_EQ(image.at(0, 0), palette[0]);
        EXPECT_EQ(image.at(1, 0), palette[1]);
        EXPECT_EQ(image.at(0, 1), palette[1]);
        EXPECT_EQ(image.at(1, 1), palette[2]);
        EXPECT_EQ(image.bits_per_pixel, 8);
        EXPECT_FALSE(image.has_alpha);
    }
}

TEST(Bmp, Rle8DeltasLineEndsAndClipping) {
    BmpFields bmp;
    bmp.width = 4;
    bmp.height = 3;
    bmp.bits_per_pixel = 8;
    bmp.compression = 1;
    // No entry is black, not even entry 0. A pixel the stream skips can thus be told from one that
    // was set to index 0.
    bmp.palette = {rgba(1, 1, 1), rgba(2, 2, 2), rgba(3, 3, 3)};
    bmp.pixels = {
        6, 1,           // bottom row: a run of 6 clipped to the 4 columns
        0, 0,           // end of line
        0, 2, 1, 1,     // delta: skip a column and a row (row 1 left undefined)
        0, 3, 2, 1, 2,  // absolute run of 3 (padded), starting at column 1 of the top row
        0, 0,           //
        0, 2, 200, 9,   // delta far past the picture: ignored
        0, 1,           // end of bitmap
    };
    const Image image = read_bmp(make_bmp(bmp), Limits{});
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(image.at(x, 2), rgba(2, 2, 2)) << x;
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(image.at(x, 1), kBlack) << "undefined pixels are black " << x;
    // After the first row ends, the position is column 0 of the middle row. The delta of 1, 1
    // moves it to column 1 of the top row, so this pixel is never written, and the absolute run 2
    // 1 2 fills columns 1 to 3.
    EXPECT_EQ(image.at(0, 0), kBlack);
    EXPECT_EQ(image.at(1, 0), rgba(3, 3, 3));
    EXPECT_EQ(image.at(2, 0), rgba(2, 2, 2));
    EXPECT_EQ(image.at(3, 0), rgba(3, 3, 3));
}

TEST(Bmp, Rle4AlternatesNibblesAndClipsAbsoluteRuns) {
    BmpFields bmp;
    bmp.width = 3;
    bmp.height = 2;
    bmp.bits_per_pixel = 4;
    bmp.compression = 2;
    // The red value of entries 1 to 3 equals the index, which makes a swapped nibble visible at
    // once. Entry 0 is blue, so it can't be mistaken for one of them.
    bmp.palette = {rgba(0, 0, 9), rgba(1, 0, 0), rgba(2, 0, 0), rgba(3, 0, 0)};
    bmp.pixels = {
        3, 0x12,              // bottom row: 1 2 1
        0, 0,                 //
        0, 5, 0x31, 0x23, 0x30, 0,  // absolute 5 nibbles 3 1 2 3 3 into 3 columns, padded
        0, 1,
    };
    const Image image = read_bmp(make_bmp(bmp), Limits{});
    EXPECT_EQ(image.at(0, 1), rgba(1, 0, 0));
    EXPECT_EQ(image.at(1, 1), rgba(2, 0, 0));
    EXPECT_EQ(image.at(2, 1), rgba(1, 0, 0));
    // Of the five nibbles 3 1 2 3 3 the first three fill the row and the last two are dropped, not
    // wrapped into another row. The reader must still step over all three bytes and the padding
    // byte to find the end marker.
    EXPECT_EQ(image.at(0, 0), rgba(3, 0, 0));
    EXPECT_EQ(image.at(1, 0), rgba(1, 0, 0));
    EXPECT_EQ(image.at(2, 0), rgba(2, 0, 0));
}

TEST(Bmp, BitfieldsScaleAnyWidthToEightBits) {
    BmpFields bmp;
    bmp.width = 2;
    bmp.height = 1;
    bmp.bits_per_pixel = 16;
    bmp.compression = 3;
    // Bits 2 to 6 belong to no mask. They are set in pixel 0, 0x7FFF, and must not leak into green
    // or blue.
    bmp.masks = {0x7000, 0x0F80, 0x0003};  // 3, 5 and 2 bits
    // Pixel 0: red 7, green 31, blue 3 (all full); pixel 1: red 3, green 1, blue 1.
    bmp.pixels = {0xFF, 0x7F, 0x81, 0x30, 0, 0};
    const Image image = read_bmp(make_bmp(bmp), Limits{});
    EXPECT_EQ(image.at(0, 0), rgba(255, 255, 255));
    // Each value is scaled by its own maximum, not shifted. Pixel 1 is 0x3081, so red is 3 * 255 /
    // 7 = 109, green 1 * 255 / 31 = 8 and blue 1 * 255 / 3 = 85. Shifting would give 96, 8 and 64,
    // and full values would not reach 255.
    EXPECT_EQ(image.at(1, 0), rgba(109, 8, 85));
    EXPECT_FALSE(image.has_alpha);
}

TEST(Bmp, AlphaOnlyWhereTheFileDeclaresIt) {
    BmpFields bmp;
    bmp.width = 1;
    bmp.height = 1;
    bmp.bits_per_pixel = 32;
    bmp.pixels = {0x10, 0x20, 0x30, 0x40};
    // Plain 32-bit pixels: the fourth byte is unused.
    Image plain = read_bmp(make_bmp(bmp), Limits{});
    // The bytes are blue, green, red and the unused one. Its value 0x40 must not turn up as alpha,
    // so the pixel is compared with an opaque colour.
    EXPECT_FALSE(plain.has_alpha);
    EXPECT_EQ(plain.at(0, 0), rgba(0x30, 0x20, 0x10));
    // The same pixel with an alpha mask (V5 header, and BI_ALPHABITFIELDS).
    bmp.compression = 3;
    bmp.header_size = 124;
    // The masks describe the same byte order as the plain pixels, so the colour must stay the same
    // and just the alpha is added.
    bmp.masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
    Image v5 = read_bmp(make_bmp(bmp), Limits{});
    EXPECT_TRUE(v5.has_alpha);
    EXPECT_EQ(v5.at(0, 0), rgba(0x30, 0x20, 0x10, 0x40));
    bmp.compression = 6;
    // With the 40-byte header the masks are not part of the header, and it is compression 6 that
    // announces a fourth one for alpha.
    bmp.header_size = 40;
    Image abf = read_bmp(make_bmp(bmp), Limits{});
    EXPECT_TRUE(abf.has_alpha);
    EXPECT_EQ(abf.at(0, 0), rgba(0x30, 0x20, 0x10, 0x40));
}

TEST(Bmp, TopDownRowsAndLastRowWithoutPadding) {
    BmpFields bmp;
    bmp.width = 1;
    // A negative height means that the top row is stored first. The picture is still two rows
    // high, and bytes 1 2 3, in blue, green, red order, are its top pixel.
    bmp.height = -2;
    bmp.bits_per_pixel = 24;
    bmp.pixels = {1, 2, 3, 0, 4, 5, 6};  // the last row's padding byte is missing
    const Image image = read_bmp(make_bmp(bmp), Limits{});
    EXPECT_EQ(image.at(0, 0), rgba(3, 2, 1));
    EXPECT_EQ(image.at(0, 1), rgba(6, 5, 4));
}

TEST(Bmp, MalformedFilesFailWithClearErrors) {
    struct Case {
        const char* name;
        // Changes one valid 2 x 2 file into the broken one, so each case lists just what differs
        // from it. A plain function pointer is enough as the lambdas capture nothing.
        void (*edit)(BmpFields&);
        const char* message;  // the start of the expected message
    };
    // "pixels cut short" removes three bytes because a reader may do without the last row's two
    // bytes of padding: of the 8 bytes 6 are needed, and 5 remain.
    const Case cases[] = {
        {"pixels cut short", [](BmpFields& s) { s.pixels.resize(s.pixels.size() - 3); }, kStreamReadError},
        {"RLE stream ending early",
         [](BmpFields& s) {
             s.compression = 1;
             // A run of two fills the bottom row and the line ends, but the stream stops before
             // the second row or an end marker.
             s.pixels = {2, 1, 0, 0};
         },
         kStreamReadError},
        {"RLE top-down", [](BmpFields& s) { s.compression = 1, s.height = -2, s.pixels = {0, 1}; }, "Invalid bitmap"},
        {"RLE8 at 4 bits", [](BmpFields& s) { s.compression = 1, s.bits_per_pixel = 4; }, "Invalid bitmap"},
        {"width 0", [](BmpFields& s) { s.width = 0; }, "Invalid bitmap size"},
        {"height 0", [](BmpFields& s) { s.height = 0; }, "Invalid bitmap size"},
        {"huge size, tiny file", [](BmpFields& s) { s.width = 60000, s.height = 60000; }, "Picture too large"},
        {"header size 66", [](BmpFields& s) { s.header_size = 66; }, "Unsupported bitmap header size"},
        {"bit count 3", [](BmpFields& s) { s.bits_per_pixel = 3; }, "Unsupported bitmap bit count"},
        {"OS/2 Huffman", [](BmpFields& s) { s.header_size = 64, s.compression = 3; }, "Unsupported bitmap compression"},
        {"stated palette past the pixels", [](BmpFields& s) { s.colors_used = 100000; }, "Invalid bitmap palette"},
        {"offset inside the header", [](BmpFields& s) { s.data_offset = 20; }, "Invalid bitmap"},
        {"offset past the end", [](BmpFields& s) { s.data_offset = 5000; }, kStreamReadError},
        {"scattered mask",
         [](BmpFields& s) {
             // The red mask has bits 0 and 8 set with a gap between them, so it gives no single
             // range of bits to scale.
             s.bits_per_pixel = 16, s.compression = 3, s.masks = {0x0101, 0x00F0, 0x000E};
         },
         "Invalid bitmap bit fields"},
        {"overlapping masks",
         [](BmpFields& s) {
             // Red and green both claim bit 10, 0x0400.
             s.bits_per_pixel = 16, s.compression = 3, s.masks = {0x7C00, 0x07E0, 0x001F};
         },
         "Invalid bitmap bit fields"},
        {"16-bit mask wider than the pixel",
         [](BmpFields& s) {
             // The red mask covers bits 16 to 20, which a 16-bit pixel doesn't have.
             s.bits_per_pixel = 16, s.compression = 3, s.masks = {0x1F0000, 0x07E0, 0x001F};
         },
         "Invalid bitmap bit fields"},
        {"bit fields at 8 bits", [](BmpFields& s) { s.compression = 3; }, "Invalid bitmap"},
    };
    for (const Case& c : cases) {
        BmpFields bmp;
        bmp.width = 2;
        bmp.height = 2;
        bmp.bits_per_pixel = 8;
        bmp.palette = {rgba(1, 2, 3), rgba(4, 5, 6)};
        bmp.pixels = {0, 1, 0, 0, 1, 0, 0, 0};
        c.edit(bmp);
        if (bmp.bits_per_pixel == 16)
            bmp.pixels.resize(8);
        const std::string message = error_of(make_bmp(bmp));
        // Calling rfind with position 0 tests for a prefix. A file that reads without an error
        // yields an empty message, which has no such prefix, so it fails the case too. The short
        // text "Invalid bitmap" also accepts the longer messages that begin with it.
        EXPECT_EQ(message.rfind(c.message, 0), 0u) << c.name << ": got \"" << message << "\"";
    }
}

TEST(Bmp, LimitsAreCheckedBeforeDecoding) {
    BmpFields bmp;
    bmp.width = 300;
    bmp.height = 2;
    bmp.bits_per_pixel = 24;
    bmp.pixels.assign(2 * 900, 0);
    // The picture has 300 * 2 = 600 pixels, over this limit of 500. Its data is complete, since
    // rows of 900 bytes need no padding, so the limit is the one reason to refuse it, and the
    // second read succeeds.
    Limits small;
    small.max_pixels = 500;
    EXPECT_EQ(error_of(make_bmp(bmp), small).rfind("Picture too large", 0), 0u);
    EXPECT_EQ(error_of(make_bmp(bmp)), "");
}

// ---- Icon images ---------------------------------------------------------------------

TEST(IconDib, PalettedImageWithAndMask) {
    // 2 x 2, 1 bit: bottom row 0 1, top row 1 0; the AND mask marks the top-left pixel.
    const auto dib = make_icon_dib(2, 2, 1, {rgba(0, 0, 0), rgba(255, 255, 255)}, {0x40, 0, 0, 0, 0x80, 0, 0, 0},
                              {0x00, 0, 0, 0, 0x80, 0, 0, 0});
    const Image image = read_icon_dib(dib, Limits{});
    ASSERT_EQ(image.width, 2);
    ASSERT_EQ(image.height, 2);
    EXPECT_EQ(image.bits_per_pixel, 1);
    EXPECT_FALSE(image.has_alpha);
    // The masked pixel keeps its own colour, white. Transparency is reported in the mask alone,
    // whose entries run from the top left and hold 1 where the AND bit is set, although the file
    // stores the mask bottom up as well.
    EXPECT_EQ(image.at(0, 0), rgba(255, 255, 255));
    EXPECT_EQ(image.at(1, 0), kBlack);
    EXPECT_EQ(image.at(0, 1), kBlack);
    EXPECT_EQ(image.at(1, 1), rgba(255, 255, 255));
    EXPECT_EQ(image.mask, (std::vector<std::uint8_t>{1, 0, 0, 0}));
}

TEST(IconDib, ThirtyTwoBitAlphaAndTheLegacyMask) {
    const std::vector<std::uint8_t> and_rows = {0x80, 0, 0, 0};  // 1 x 1 pixel... marked transparent
    // With alpha: alpha kept, the AND mask ignored, and it may even be missing.
    for (bool with_mask : {true, false}) {
        const Image image =
            read_icon_dib(make_icon_dib(1, 1, 32, {}, {10, 20, 30, 128}, with_mask ? and_rows : std::vector<std::uint8_t>{}),
                          Limits{});
        EXPECT_TRUE(image.has_alpha);
        EXPECT_EQ(image.at(0, 0), rgba(30, 20, 10, 128));
        EXPECT_TRUE(image.mask.empty());
    }
    // All alpha 0: the pixels are opaque and the AND mask alone decides.
    const Image legacy = read_icon_dib(make_icon_dib(1, 1, 32, {}, {10, 20, 30, 0}, and_rows), Limits{});
    // The depth stays 32 although no alpha is reported, so has_alpha can't be derived from
    // bits_per_pixel.
    EXPECT_FALSE(legacy.has_alpha);
    EXPECT_EQ(legacy.at(0, 0), rgba(30, 20, 10));
    EXPECT_EQ(legacy.mask, std::vector<std::uint8_t>{1});
    EXPECT_EQ(legacy.bits_per_pixel, 32);
}

TEST(IconDib, BrokenImagesFail) {
    // The AND mask is needed without alpha.
    EXPECT_THROW(read_icon_dib(make_icon_dib(1, 1, 24, {}, {1, 2, 3, 0}, {}), Limits{}), Error);
    // RLE has no place in an icon.
    EXPECT_THROW(read_icon_dib(make_icon_dib(1, 1, 8, {0}, {1, 0, 0, 1}, {0, 0, 0, 0}, 1), Limits{}), Error);
    // A header claiming 65535 x 65535 in a tiny image is refused before allocating.
    auto bomb = make_icon_dib(1, 1, 24, {}, {1, 2, 3, 0}, {0, 0, 0, 0});
    // Little-endian header fields: bytes 4 to 7 become the width 0xFFFF, and bytes 8 to 11 the
    // height 0x1FFFE. The height of an icon bitmap counts the colour rows and the mask rows
    // together, so 131070 stands for 65535 rows.
    bomb[4] = bomb[5] = 0xFF;
    bomb[8] = 0xFE, bomb[9] = 0xFF, bomb[10] = 0x01;
    try {
        read_icon_dib(bomb, Limits{});
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        // The data is far too short for the claimed size as well, so this message shows that the
        // size is checked before the pixels are read.
        EXPECT_EQ(std::string(e.what()).rfind("Picture too large", 0), 0u) << e.what();
    }
}

}  // namespace
}  // namespace velmora
