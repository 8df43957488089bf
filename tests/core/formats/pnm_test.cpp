/*
 * Runs PNM files, written out as strings or read from the corpus, through check_pnm and read_pnm
 * and compares pixels or error messages. check_pnm judges the header alone; read_pnm decodes the
 * raster and applies the limits. The helper decode calls them in that order, so a bad header is
 * reported with the check's message. Corpus pictures stored in several variants are compared with
 * each other, with rounding worked out again where a low maximum value loses precision.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/error.h"
#include "support/read_image.h"
#include "support/error_message.h"
#include "support/test_files.h"

namespace velmora {
namespace {

using testing::read_bytes;
using testing::testdata;

// Copies by length, so NUL bytes inside the text survive. Cases with binary rasters must therefore
// build their std::string with an explicit length, as a plain literal would end at the first NUL.
std::vector<std::uint8_t> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

using testing::error_message;

// An Error from either step reaches the caller, so a test sees the message of whichever step fails
// first.
Image decode(const std::string& text, const Limits& limits = {}) {
    const auto file = bytes_of(text);
    check_pnm(MemorySource(file));
    return read_pnm(file, limits);
}

// Expected pixels of a grey picture: each value is repeated in red, green and blue.
std::vector<std::uint32_t> greys(std::initializer_list<int> values) {
    std::vector<std::uint32_t> pixels;
    for (int v : values)
        pixels.push_back(rgba(std::uint8_t(v), std::uint8_t(v), std::uint8_t(v)));
    return pixels;
}

// The order shows in which message wins: first the letter P, then a readable subtype, then a known
// subtype, then the numbers. "P" alone is a read error, while "P6" alone already has its subtype
// and counts as invalid header data.
TEST(PnmCheck, FourChecksInOrderWithTheirMessages) {
    // In "P632 35888888863 2!" the width 32 follows the subtype 6 without a space, and the next
    // number is too large for 32 bits. "P2 2 2 00" shows that a maximum is judged by value, not by
    // its digits. In "P 1 1" the space itself is taken as the subtype, so the message ends in two
    // spaces.
    struct Case {
        std::string file;
        std::string message;  // "" when the check passes
    } cases[] = {
        {"Q6 1 1 255\n", "Not a valid PNM image."},
        {"p6 1 1 255\n", "Not a valid PNM image."},
        {"P", kStreamReadError},
        {"P7\nWIDTH 1\n", "Unknown PNM subtype : 7"},
        {"P0 1 1\n", "Unknown PNM subtype : 0"},
        {"P 1 1\n", "Unknown PNM subtype :  "},
        {"P5 0 2 255\n", "Invalid PNM header data"},
        {"P6 2 0 255\n", "Invalid PNM header data"},
        {"P5 2 2 0\n", "Invalid PNM header data"},
        {"P2 2 2 00\n", "Invalid PNM header data"},
        {"P4 0 1\n", "Invalid PNM header data"},
        // Unreadable header numbers count as invalid header data too.
        {"P6 2 2\n", "Invalid PNM header data"},
        {"P6", "Invalid PNM header data"},
        {"P6 2x2 255\n", "Invalid PNM header data"},
        {"P6 -2 2 255\n", "Invalid PNM header data"},
        {"P6 2 2 255", "Invalid PNM header data"},   // nothing ends the last number
        {"P6 2 2 255!", "Invalid PNM header data"},  // something else ends it
        {"P632 35888888863 2!", "Invalid PNM header data"},
        {"P6 2147483648 1 255\n", "Invalid PNM header data"},
        // Bitmaps have no maximum value: the height is the last number.
        {"P4 1 1\n", ""},
        {"P1 1 1 ", ""},
        {"P5 1 1 255\n", ""},
        {"P6\n#c\n1#c\n1\t255 ", ""},
        {"P6 1 1 70000\n", ""},  // refused by the decoder, not the check
    };
    // Compares whole messages, so both a changed text and a wrongly accepted header fail.
    for (const auto& c : cases)
        EXPECT_EQ(error_message([&] { check_pnm(MemorySource(bytes_of(c.file))); }), c.message) << c.file;
}

// Each case pins down one rule of the raster formats, given by its name. Samples are scaled to 8
// bits with rounding: 50 of 100 is 127.5 and becomes 128, 7 of 15 becomes 119, and 128 of 65535 is
// 0.498 and becomes 0.
TEST(PnmDecode, HandWrittenFiles) {
    // In bitmaps 1 is black and 0 is white, the reverse of grey samples.
    const std::uint32_t b = rgba(0, 0, 0), w = rgba(255, 255, 255);
    struct Case {
        const char* name;
        // In the 10-pixel P4 case each row takes two bytes. C0 40 is 11000000 01000000, so pixels
        // 0, 1 and 9 are black, and the last six bits are padding.
        std::string file;
        // bits_per_pixel is 1 for bitmaps, 8 for grey and 24 for colour, also when the samples in
        // the file take two bytes.
        int width, height, bits_per_pixel;
        std::vector<std::uint32_t> pixels;
    } cases[] = {
        {"P1 unseparated digits over a row end", "P1\n5 2\n1010101010\n", 5, 2, 1, {b, w, b, w, b, w, b, w, b, w}},
        {"P1 comments in the raster", "P1 2 2\n1#x\n 0 #y\n0\n1", 2, 2, 1, {b, w, w, b}},
        {"P4 rows padded to a byte", std::string("P4 10 2\n\xC0\x40\x00\xFF", 12), 10, 2, 1,
         {b, b, w, w, w, w, w, w, w, b, w, w, w, w, w, w, w, w, b, b}},
        {"P2 maxval 100 scaled with rounding", "P2 4 1 100\n0 50 100 1\n", 4, 1, 8, greys({0, 128, 255, 3})},
        {"P5 maxval 15", std::string("P5 3 1 15\n\x00\x07\x0F", 13), 3, 1, 8, greys({0, 119, 255})},
        {"P5 maxval 256 uses two bytes", std::string("P5 3 1 256\n\x00\x80\x01\x00\x00\x01", 17), 3, 1, 8,
         greys({128, 255, 1})},
        {"P5 maxval 65535 big-endian", std::string("P5 3 1 65535\n\x80\x00\xFF\xFF\x00\x80", 19), 3, 1, 8,
         greys({128, 255, 0})},
        {"P3 comments everywhere", "P3 #a\n2#b\n1 # c\n255#d\n255 0 0 # red\n0 0 255", 2, 1, 24,
         {rgba(255, 0, 0), rgba(0, 0, 255)}},
        {"P6 one byte ends the header even if it looks like a raster byte",
         std::string("P6 1 1 255\n\n\x20\x30", 14), 1, 1, 24, {rgba(10, 32, 48)}},
        {"P6 comment right after maxval", std::string("P6 1 1 255#x\n\x01\x02\x03", 16), 1, 1, 24,
         {rgba(1, 2, 3)}},
        {"P6 trailing data ignored", std::string("P6 1 1 255\n\x01\x02\x03junk", 18), 1, 1, 24,
         {rgba(1, 2, 3)}},
        {"P5 CR ending the header, exact raster", std::string("P5 1 1 255\r\n", 12), 1, 1, 8, greys({10})},
        {"P5 CR LF with one byte too many: LF belongs to the header",
         std::string("P5 2 1 255\r\n\x05\x06", 14), 2, 1, 8, greys({5, 6})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One whitespace byte ends the header, so in "255\r\n" the LF is normally a sample of
        // value 10. Only when the file has exactly one byte more than the raster needs is the LF
        // taken as part of the line end: with a width of 2, the three bytes LF, 5, 6 give 5 and 6.
        const Image image = decode(c.file);
        EXPECT_EQ(image.width, c.width);
        EXPECT_EQ(image.height, c.height);
        EXPECT_EQ(image.bits_per_pixel, c.bits_per_pixel);
        EXPECT_FALSE(image.has_alpha);
        EXPECT_EQ(image.pixels, c.pixels);
    }
}

// Covers files whose header passes the check but whose raster, maximum value or size is refused by
// the decoder.
TEST(PnmDecode, BrokenRastersAndLimits) {
    Limits small;
    // One less than the width of 101 in the case that uses it. The other cases run with the
    // default limits.
    small.max_side = 100;
    struct Case {
        const char* name;
        // The short rasters lack very little: two 16-bit samples need 4 bytes and have 3, and 9
        // pixels a row over 2 rows need 2 * 2 bytes and have 3. In the 16-bit case 03 E8 is 1000
        // and still allowed, while 03 E9 is 1001 and refused.
        std::string file;
        std::string message;
        // Passed on to read_pnm only. With the default limits 65535 x 65535, over 4 billion
        // pixels, is too large, while 16000 x 16000 is allowed and fails because 768 million
        // raster bytes aren't there.
        Limits limits;
    } cases[] = {
        {"P6 short raster", std::string("P6 2 1 255\n\x01\x02\x03\x04\x05", 16), kStreamReadError, {}},
        {"P5 16-bit short raster", std::string("P5 2 1 300\n\x00\x01\x00", 14), kStreamReadError, {}},
        {"P4 short raster", std::string("P4 9 2\n\xFF\xFF\xFF", 10), kStreamReadError, {}},
        {"P3 short raster", "P3\n2 2\n255\n255 0 0\n", kStreamReadError, {}},
        {"P1 short raster", "P1 3 1\n1 0", kStreamReadError, {}},
        {"P5 sample above maxval", std::string("P5 2 1 15\n\x0F\x10", 12), "PNM sample above the maximum value", {}},
        {"P6 16-bit sample above maxval", std::string("P6 1 1 1000\n\x03\xE8\x03\xE9\x00\x00", 18),
         "PNM sample above the maximum value", {}},
        {"P3 sample above maxval", "P3 2 1 255\n255 0 0 0 0 300\n", "PNM sample above the maximum value", {}},
        {"P2 huge sample", "P2 1 1 65535\n99999999999999999999\n", "PNM sample above the maximum value", {}},
        {"P2 junk in the raster", "P2 2 1 255\n1 x\n", "Invalid PNM raster data", {}},
        {"P1 digit other than 0 or 1", "P1 2 1\n1 2\n", "Invalid PNM raster data", {}},
        {"maxval above 65535", std::string("P6 1 1 70000\n\0\0\0\0\0\0", 19),
         "Unsupported PNM maximum value 70000 (at most 65535)", {}},
        {"side over the limit", "P5 101 1 255\n", "Picture too large", small},
        {"pixel count over the limit", "P5 65535 65535 255\n", "Picture too large", {}},
        // Within the limits, but the file cannot hold the raster: refused before the
        // pixels are allocated.
        {"raster larger than the file", "P6 16000 16000 255\n\x01", kStreamReadError, {}},
        {"plain raster larger than the file", "P3 16000 16000 255\n1 2 3", kStreamReadError, {}},
    };
    for (const auto& c : cases) {
        const std::string message = error_message([&] { decode(c.file, c.limits); });
        // Only the start has to match, so a message may carry more detail. If nothing is thrown,
        // the empty message differs from the expected text and the case fails.
        EXPECT_EQ(message.substr(0, c.message.size()), c.message) << c.name << ": " << message;
    }
}

// Pictures stored in different ways must decode to equal pixels, so a mistake in one subtype or
// sample size shows as a difference from the others.
TEST(PnmDecode, CorpusVariantsOfOnePictureAgree) {
    const Image reference = read_pnm(read_bytes(testdata("pnm/generated/testorig-48x32.ppm")), {});
    const Image grey = read_pnm(read_bytes(testdata("pnm/generated/testorig-48x32-p5.pgm")), {});
    // The size is fixed first, as two pictures that are wrong in the same way, such as empty ones,
    // would compare equal.
    ASSERT_EQ(reference.width, 48);
    ASSERT_EQ(reference.height, 32);
    // Points at the two local images instead of copying them. These maximum values are above 255,
    // so their steps are finer than 8 bits and nothing is lost in scaling back.
    const std::pair<const char*, const Image*> same[] = {
        {"testorig-48x32-p3.ppm", &reference},          {"testorig-48x32-p6-16bit.ppm", &reference},
        {"testorig-48x32-p3-16bit.ppm", &reference},    {"testorig-48x32-p6-maxval1023.ppm", &reference},
        {"testorig-48x32-p6-maxval256.ppm", &reference}, {"testorig-48x32-p5-16bit.pgm", &grey},
        {"testorig-48x32-p2-16bit.pgm", &grey},
    };
    for (const auto& [name, expected] : same) {
        const Image image = read_pnm(read_bytes(testdata(std::string("pnm/generated/") + name)), {});
        EXPECT_EQ(image.pixels, expected->pixels) << name;
    }

    // Lower maximum values lose precision: each channel is the 8-bit value brought to
    // that maximum (as the file was written) and back.
    const auto requantized = [](const Image& source, std::uint32_t maxval) {
        Image out = source;
        for (auto& pixel : out.pixels) {
            std::uint32_t result = 0xFF000000;
            for (int shift = 0; shift < 24; shift += 8) {
                const std::uint32_t v = (pixel >> shift) & 0xFF;
                // Adding 127, about half of 255, rounds to the nearest. With a maximum of 15, a
                // value of 100 is stored as 1627 / 255 = 6.
                const std::uint32_t stored = (v * maxval + 127) / 255;
                // The way back rounds with half the maximum: the stored 6 gives (1530 + 7) / 15 =
                // 102, not the original 100. The expected pixels must contain this loss.
                result |= ((stored * 255 + maxval / 2) / maxval) << shift;
            }
            pixel = result;
        }
        return out;
    };
    EXPECT_EQ(read_pnm(read_bytes(testdata("pnm/generated/testorig-48x32-p6-maxval15.ppm")), {}).pixels,
              requantized(reference, 15).pixels);
    EXPECT_EQ(read_pnm(read_bytes(testdata("pnm/generated/testorig-48x32-p2-maxval100.pgm")), {}).pixels,
              requantized(grey, 100).pixels);

    // A width of 13 leaves three padding bits in each packed row, which the plain variant doesn't
    // have. Equal pixels show that they are skipped.
    EXPECT_EQ(read_pnm(read_bytes(testdata("pnm/generated/testorig-13x11-p4.pbm")), {}).pixels,
              read_pnm(read_bytes(testdata("pnm/generated/testorig-13x11-p1.pbm")), {}).pixels);
    // Header line ends written as CR LF: the intended picture.
    for (const char* base : {"P4-comment-feep", "P5-15-feep"}) {
        const std::string dir = "pnm/ppmdecodersharp/";
        // The digit after P picks the extension: P4 is a bitmap and P5 is grey.
        const std::string ext = base[1] == '4' ? ".pbm" : ".pgm";
        // If the LF were read as raster data, all later bytes would move by one and the pixels
        // would differ from the file with plain line ends.
        EXPECT_EQ(read_pnm(read_bytes(testdata(dir + base + "_crlf" + ext)), {}).pixels,
                  read_pnm(read_bytes(testdata(dir + base + ext)), {}).pixels)
            << base;
    }
}

// The same rules as for the strings above, on files from disk. The messages must match in full.
TEST(PnmDecode, CorpusRejects) {
    struct Case {
        const char* file;
        const char* message;
    } cases[] = {
        {"generated/bad-maxval0.pgm", "Invalid PNM header data"},
        {"generated/bad-width0.pgm", "Invalid PNM header data"},
        {"generated/bad-height0.ppm", "Invalid PNM header data"},
        {"generated/bad-maxval70000.ppm", "Unsupported PNM maximum value 70000 (at most 65535)"},
        {"generated/bad-p7-pam.ppm", "Unknown PNM subtype : 7"},
        {"generated/bad-only-P.pbm", kStreamReadError},
        {"generated/bad-magic-Q6.ppm", "Not a valid PNM image."},
        {"generated/bad-truncated-p3.ppm", kStreamReadError},
        {"generated/bad-truncated-p6.ppm", kStreamReadError},
        {"generated/bad-truncated-p5-16bit.pgm", kStreamReadError},
        {"generated/q-sample-above-maxval-p3.ppm", "PNM sample above the maximum value"},
        {"pillow/negative_size.ppm", "Invalid PNM header data"},
        {"pillow/courB08.pbm", "Not a valid PNM image."},
    };
    for (const auto& c : cases) {
        const auto file = read_bytes(testdata(std::string("pnm/") + c.file));
        // Check and decoder run in one call, so the first to throw sets the message. A maximum of
        // 70000 passes the check and is refused only by read_pnm.
        EXPECT_EQ(error_message([&] {
                      check_pnm(MemorySource(file));
                      read_pnm(file, {});
                  }),
                  c.message)
            << c.file;
    }
}

}  // namespace
}  // namespace velmora
