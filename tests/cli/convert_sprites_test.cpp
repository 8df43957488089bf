/*
 * Runs the converter through convert() on arguments and on pictures copied into a temporary
 * directory, then judges it from outside: by exit code, by the first line of standard error and by
 * the bytes of the files it leaves. Each test makes its own TempDir, so the file names it reuses
 * cannot meet those of another test. Input pictures must be copied in before the run that names
 * them, and outputs are read back only after it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/run_converter.h"
#include "support/temp_dir.h"
#include "support/test_files.h"

namespace velmora {
namespace {

using testing::convert;
using testing::read_bytes;
using testing::TempDir;
using Arguments = std::vector<std::string>;

// A text without a newline comes back whole, because find() then gives npos and substr() takes
// that as "to the end".
std::string first_line(const std::string& text) { return text.substr(0, text.find('\n')); }

// None of the files named here is ever created, so exit code 2 with these messages shows that the
// arguments are refused before a missing picture is.
TEST(ConvertSprites, UsageErrorsNameTheValueOrTheTwoOptions) {
    TempDir dir;
    struct Case {
        Arguments arguments;
        // The text expected after the "velmora-convert: " prefix; it also labels the case when the
        // exit code differs.
        const char* problem;
    } cases[] = {
        {{"a.png", "-o", "f", "--size", "0x10"}, "--size is WIDTHxHEIGHT, each from 1 to 4096, not 0x10"},
        {{"a.png", "-o", "f", "--size", "4097x1"}, "--size is WIDTHxHEIGHT, each from 1 to 4096, not 4097x1"},
        {{"a.png", "-o", "f", "--size", "240"}, "--size is WIDTHxHEIGHT, each from 1 to 4096, not 240"},
        {{"a.png", "-o", "f", "--fit", "fill"}, "--fit is contain, cover, stretch or none, not fill"},
        {{"a.png", "-o", "f", "--rotate", "45"}, "--rotate is 90, 180 or 270, not 45"},
        {{"a.png", "-o", "f", "--flip", "d"}, "--flip is h or v, not d"},
        {{"a.png", "-o", "f", "--orient", "auto"}, "--orient is exif, not auto"},
        {{"a.png", "-o", "f", "--background", "F0F0F"}, "--background is a colour RRGGBB in hexadecimal, not F0F0F"},
        {{"a.png", "-o", "f", "--alpha", "key=GG0000"},
         "--alpha key= takes a colour RRGGBB and, after a comma, a threshold from 1 to 255, not key=GG0000"},
        {{"a.png", "-o", "f", "--alpha", "key=FF00FF,0"},
         "--alpha key= takes a colour RRGGBB and, after a comma, a threshold from 1 to 255, not key=FF00FF,0"},
        {{"a.png", "-o", "f", "--alpha", "a4"}, "--alpha is key=RRGGBB[,THRESHOLD] or a8, not a4"},
        {{"a.png", "-o", "f", "--alpha", "a8", "--background", "000000"},
         "--background and --alpha cannot be combined: with --alpha nothing is blended, and what the picture does "
         "not cover is transparent"},
        {{"--inspect", "f.rgb565", "-o", "p.png", "--background", "000000"},
         "--inspect and --background cannot be combined: a frame is inspected as it is"},
        {{"--inspect", "f.rgb565", "-o", "p.png", "--all-kinds"},
         "--inspect and --all-kinds cannot be combined: a frame is inspected as it is"},
    };
    for (const auto& c : cases) {
        const auto run = convert(dir, c.arguments);
        EXPECT_EQ(run.exit_code, 2) << c.problem;
        // Only the first line is compared, so anything printed after it is free to change.
        EXPECT_EQ(first_line(run.err), std::string("velmora-convert: ") + c.problem);
    }
    // All the cases share one directory, so a file left by any of them shows here.
    EXPECT_EQ(dir.names(), std::vector<std::string>{});
}

// A 32 x 32 PNG icon with alpha becomes a 32 x 32 RGB565A8 sprite (the words, then an
// alpha byte each) and a keyed sprite in which no pixel the a8 sprite shows opaque has
// the key's word.
TEST(ConvertSprites, AnIconWithAlphaBecomesAnA8SpriteAndAKeyedSprite) {
    TempDir dir;
    std::filesystem::copy_file(testing::testdata("pngsuite/basn6a08.png"), dir / "icon.png");
    ASSERT_EQ(convert(dir, {"icon.png", "-o", "icon.a8", "--size", "32x32", "--alpha", "a8"}).exit_code, 0);
    ASSERT_EQ(convert(dir, {"icon.png", "-o", "icon.key", "--size", "32x32", "--alpha", "key=FF00FF"}).exit_code, 0);
    const auto a8 = read_bytes(dir / "icon.a8");
    const auto keyed = read_bytes(dir / "icon.key");
    // 32 x 32 pixels at 3 bytes are 3072, and at 2 bytes 2048. These sizes are asserted because
    // the loop below indexes both files without further checks.
    ASSERT_EQ(a8.size(), 32u * 32u * 3u);
    ASSERT_EQ(keyed.size(), 32u * 32u * 2u);
    int transparent = 0, opaque = 0;
    for (std::size_t i = 0; i < 32 * 32; ++i) {
        // The alpha bytes start after all the words, at byte 2048; pixel i has its own at 2048 +
        // i, up to 3071.
        const std::uint8_t alpha = a8[32 * 32 * 2 + i];
        // The words are stored low byte first: 0x1F followed by 0xF8 reads as 0xF81F.
        const unsigned word = keyed[2 * i] | keyed[2 * i + 1] << 8;
        if (alpha < 128) {
            // FF00FF in RGB565 has red 31 and blue 31 with green 0: 0xF800 | 0x001F = 0xF81F.
            EXPECT_EQ(word, 0xF81Fu) << i;
            ++transparent;
        } else {
            EXPECT_NE(word, 0xF81Fu) << i;
            ++opaque;
        }
    }
    // Both counts must rise, or the loop could pass having tested only one of its two branches.
    EXPECT_GT(transparent, 0);
    EXPECT_GT(opaque, 0);

    // With --format c the alpha bytes are a second array.
    ASSERT_EQ(convert(dir, {"icon.png", "-o", "icon.h", "--size", "32x32", "--alpha", "a8", "--format", "c"}).exit_code, 0);
    const auto header = read_bytes(dir / "icon.h");
    const std::string text(header.begin(), header.end());
    // The array takes its name from the output file, icon.h, and the alpha array adds _ALPHA to
    // it.
    EXPECT_NE(text.find("const uint16_t icon[32][32] = {"), std::string::npos);
    EXPECT_NE(text.find("const uint8_t icon_ALPHA[32][32] = {"), std::string::npos);
}

TEST(ConvertSprites, SizeSetsTheFrameAndThePreview) {
    TempDir dir;
    std::filesystem::copy_file(testing::testdata("jpeg/generated/testorig-444.jpg"), dir / "photo.jpg");
    std::filesystem::copy_file(testing::testdata("bmpsuite/g/rgb24.bmp"), dir / "picture.bmp");
    for (const char* picture : {"photo.jpg", "picture.bmp"}) {
        const auto run = convert(dir, {picture, "-o", "frame", "--size", "240x220", "--fit", "cover", "--anchor",
                                       "centre", "--preview", "shown.png"});
        // Both rounds write the same two names, so a failed second run has to stop here, or the
        // first picture's output would be read in its place.
        ASSERT_EQ(run.exit_code, 0) << run.err;
        EXPECT_EQ(read_bytes(dir / "frame").size(), 240u * 220u * 2u);
        const auto png = read_bytes(dir / "shown.png");
        ASSERT_GT(png.size(), 24u);
        // A PNG has 8 signature bytes, then the chunk's length and type at 4 bytes each, so the
        // width is in bytes 16 to 19 and the height in 20 to 23. Both values are below 256 and fit
        // in the last byte.
        EXPECT_EQ(png[19], 240);  // the header chunk's width and height, big-endian
        EXPECT_EQ(png[23], 220);
        // Covered whole: no white column, no background.
        const auto frame = read_bytes(dir / "frame");
        // Byte 478 is the low byte of the last pixel in the top row; a white pixel, 0xFFFF, would
        // have 0xFF there.
        EXPECT_NE(frame[2 * 239], 0xFF) << picture;
    }
}

TEST(ConvertSprites, OtherKindsOpenOnlyWithAllKinds) {
    TempDir dir;
    std::filesystem::copy_file(testing::testdata("qoi/generated/basn6a08.qoi"), dir / "icon.qoi");
    const auto refused = convert(dir, {"icon.qoi", "-o", "frame"});
    // Code 1, not the 2 of a usage error: the arguments are valid and it is the picture that is
    // refused. The message also comes without the program's prefix.
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_EQ(first_line(refused.err), "Unknown picture extension");
    EXPECT_EQ(convert(dir, {"icon.qoi", "-o", "frame", "--all-kinds"}).exit_code, 0);
    // With no --size the frame is 240 x 220 at 2 bytes a pixel, which is 105600.
    EXPECT_EQ(read_bytes(dir / "frame").size(), 105600u);
}

}  // namespace
}  // namespace velmora
