// velmora-convert --test-pattern: the pattern goes the road of a picture, with every option.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/encoding/panels.h"
#include "support/run_converter.h"
#include "support/sha256.h"
#include "support/temp_dir.h"
#include "support/test_files.h"

namespace velmora {
namespace {

using testing::Arguments;

// Runs the converter in a new directory with the given options after the fixed ones and returns
// the frame's bytes. A failed run is recorded with EXPECT, since ASSERT cannot be used in a
// function that returns a value, and gives an empty vector. Two failed runs would therefore
// compare equal, but the test has failed by then.
std::vector<std::uint8_t> pattern(const Arguments& options) {
    const testing::TempDir dir;
    Arguments arguments = {"--test-pattern", "-o", "frame"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    const auto run = testing::convert(dir, arguments);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    return run.exit_code == 0 ? testing::read_bytes(dir / "frame") : std::vector<std::uint8_t>{};
}

// The bytes are the pattern's and no one else's: a change to the drawing shows here.
TEST(ConvertTestPattern, PinnedFrames) {
    const struct {
        Arguments options;
        // 0 means that the size is not checked by itself, as for the compressed frame; the hash
        // still fixes every byte.
        std::size_t bytes;
        const char* sha256;
    } cases[] = {
        {{}, 105600, "09e64e6c9617d81d9472b5e2b8a3d3ee5337a0ac36599d7e602c3ac2b348bba1"},
        {{"--display", "ssd1306-128x64"}, 1024, "3aa74d46cacfc0801ded91f9bd7a0df7f67019b7dd331b49a8fd8c4f7200048c"},
        {{"--display", "epd-2.9-bwr"}, 9472, "061261f4f2037e8f7c2f9deec5ac09db7a86e272c4f4f74918a814fa78a40531"},
        {{"--display", "st7789-240x320", "--compress", "lz4"}, 0,
         "9318a443d381f4a4ea8ab7023f3894367b08a447758d6801cf386accacb02d54"},
    };
    for (const auto& c : cases) {
        // Names the options in each failure below, including one recorded inside pattern(), whose
        // own message holds only the converter's error text.
        SCOPED_TRACE(::testing::PrintToString(c.options));
        const auto frame = pattern(c.options);
        if (c.bytes) {
            EXPECT_EQ(frame.size(), c.bytes);
        }
        EXPECT_EQ(testing::sha256_hex(frame), c.sha256);
    }
}

// A panel is its options: the same bytes as the options it stands for.
TEST(ConvertTestPattern, APanelIsItsOptions) {
    // One bit a pixel makes this frame 128 * 64 / 8 = 1024 bytes, the size pinned above.
    EXPECT_EQ(pattern({"--display", "ssd1306-128x64"}), pattern({"--size", "128x64", "--pixel-format", "mono", "--scan", "pages"}));
    // The panel sends the high byte first while a plain --size gives the low byte first, so the
    // two agree only once --byte-order overrides the panel's own setting.
    EXPECT_EQ(pattern({"--display", "st7789-240x320", "--byte-order", "little"}), pattern({"--size", "240x320"}));
}

// A red bar's pixel in the words' byte order; the mark in the top-left corner, in the
// top-right once turned a quarter clockwise.
TEST(ConvertTestPattern, ColoursOrdersAndTurns) {
    // Row 64 of a frame 240 wide, column 24, 2 bytes a pixel: (15360 + 24) * 2 = 30768.
    const std::size_t red = (64 * 240 + 24) * 2;  // (24, 64): the red bar, below the mark
    const auto big = pattern({"--display", "st7789-240x320"});
    const auto little = pattern({"--display", "st7789-240x320", "--byte-order", "little"});
    const auto bgr = pattern({"--display", "st7789-240x320", "--colour-order", "bgr"});
    ASSERT_EQ(big.size(), 240u * 320 * 2);
    // Full red is 0xF800, so the high byte comes first here and second in the little-endian frame.
    // With bgr red moves to the low five bits, 0x001F, still high byte first.
    EXPECT_EQ(big[red], 0xF8);
    EXPECT_EQ(big[red + 1], 0x00);
    EXPECT_EQ(little[red], 0x00);
    EXPECT_EQ(little[red + 1], 0xF8);
    EXPECT_EQ(bgr[red], 0x00);
    EXPECT_EQ(bgr[red + 1], 0x1F);

    // Copies the 3 bytes of pixel (x, y). The frame does not carry its width, so the caller passes
    // it, and x and y must lie inside the frame because nothing checks them: (63, 0) at width 64
    // starts at byte 189.
    const auto pixel = [](const std::vector<std::uint8_t>& rgb888, int width, int x, int y) {
        const std::size_t at = (std::size_t(y) * width + x) * 3;
        return std::vector<std::uint8_t>(rgb888.begin() + at, rgb888.begin() + at + 3);
    };
    const std::vector<std::uint8_t> white = {255, 255, 255}, black = {0, 0, 0};
    const auto upright = pattern({"--size", "64x32", "--pixel-format", "rgb888"});
    EXPECT_EQ(pixel(upright, 64, 0, 0), white);
    EXPECT_EQ(pixel(upright, 64, 63, 0), black);  // the black bar
    // The frame stays 64 x 32 and only the drawing turns: the top-left corner goes to the
    // top-right, and the bottom-left corner comes to the top-left.
    const auto turned = pattern({"--size", "64x32", "--pixel-format", "rgb888", "--rotate", "90"});
    ASSERT_EQ(turned.size(), 64u * 32 * 3);
    EXPECT_EQ(pixel(turned, 64, 63, 0), white);
    EXPECT_EQ(pixel(turned, 64, 0, 0), black);  // the ramp's dark end
}

// Every panel, the smallest frames, a preview, a C header on standard output, compressed.
TEST(ConvertTestPattern, AnySizeFormatAndOutput) {
    // The list comes from panels() itself, so a panel added there is tested with no change here.
    for (const PanelInfo& panel : panels()) {
        SCOPED_TRACE(std::string(panel.name));
        EXPECT_FALSE(pattern({"--display", std::string(panel.name)}).empty());
    }
    EXPECT_EQ(pattern({"--size", "32x16"}).size(), 32u * 16 * 2);
    // A single pixel needs one bit but still takes a whole byte.
    EXPECT_EQ(pattern({"--size", "1x1", "--pixel-format", "mono"}).size(), 1u);

    const testing::TempDir dir;
    auto run = testing::convert(dir, {"--test-pattern", "--display", "epd-5.65-acep7", "-o", "f", "--preview", "p.png"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const auto png = testing::read_bytes(dir / "p.png");
    ASSERT_GT(png.size(), 8u);
    // A PNG file starts with the byte 0x89 and then the letters PNG, so 'P' is at index 1.
    EXPECT_EQ(png[1], 'P');
    // An output name of "-" sends the header to standard output, which is why run.out is searched
    // and no file is read.
    run = testing::convert(dir, {"--test-pattern", "--size", "20x10", "--format", "c", "-o", "-"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_NE(run.out.find("const "), std::string::npos) << run.out;
    run = testing::convert(dir, {"--test-pattern", "--compress", "rle", "-o", "packed"});
    EXPECT_EQ(run.exit_code, 0) << run.err;
}

// Conflicts and omissions around --test-pattern are usage errors: each ends with code 2 and leaves
// no file behind.
TEST(ConvertTestPattern, StandsInsteadOfAPicture) {
    const struct {
        Arguments arguments;
        // Just the beginning of the message, so a long one can be cut short, as with "--inspect
        // takes only".
        std::string problem;
    } cases[] = {
        {{"--test-pattern", "a.png", "-o", "f"}, "--test-pattern stands instead of a PICTURE: give one or the other"},
        {{"--test-pattern", "-d", "out"}, "--test-pattern and -d cannot be combined"},
        {{"--test-pattern", "--frames", "a.gif", "-o", "f"}, "--test-pattern and --frames cannot be combined"},
        {{"--test-pattern"}, "no FRAME given (-o FRAME)"},
        {{"--inspect", "f", "-o", "p.png", "--test-pattern"}, "--inspect takes only"},
        {{"--test-pattern", "-o", "a", "--preview", "a"}, "the test pattern would write \"a\" twice"},
    };
    const testing::TempDir dir;
    for (const auto& c : cases) {
        const auto run = testing::convert(dir, c.arguments);
        EXPECT_EQ(run.exit_code, 2);
        EXPECT_TRUE(run.err.starts_with("velmora-convert: " + c.problem)) << run.err;
    }
    // The last case names one file for both frame and preview, so this also shows that the clash
    // is found before either is written.
    EXPECT_TRUE(dir.names().empty());
}

}  // namespace
}  // namespace velmora
