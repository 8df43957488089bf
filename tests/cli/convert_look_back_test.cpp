// velmora-convert --inspect of frames in every pixel format, of clips of frames and of C
// headers (ours and other tools'): each shows what the conversion's --preview showed.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/animation/apng_frames.h"
#include "support/clip_builders.h"
#include "core/limits.h"
#include "core/system/files.h"
#include "support/run_converter.h"
#include "support/temp_dir.h"
#include "support/test_files.h"

namespace velmora {
namespace {

using namespace velmora::testing;
using Bytes = std::vector<std::uint8_t>;

// Copied by range and not up to a terminator, so the zero bytes of a raw frame survive into the
// string and out through TempDir's write.
std::string text(const Bytes& bytes) { return {bytes.begin(), bytes.end()}; }

// Used in failure messages, to tell which set of options a loop had reached.
std::string joined(const Arguments& arguments) {
    std::string joined;
    for (const auto& argument : arguments)
        joined += (joined.empty() ? "" : " ") + argument;
    return joined;
}

// The list is taken by value, so the caller's set stays as it was and can be used for the next
// run. The additions go at the end, after the picture or --inspect and the output names.
Arguments with(Arguments arguments, const Arguments& more) {
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

// The options without --size and its value: this tool's headers say their size.
Arguments without_size(const Arguments& options) {
    // The step inside the loop and the loop's own step together pass over --size and its value:
    // {"--scan", "pages", "--size", "64x42"} gives {"--scan", "pages"}. A set without --size comes
    // back whole. The option and its value must be two arguments, as --size=64x42 would be kept.
    Arguments kept;
    for (std::size_t i = 0; i < options.size(); ++i) {
        if (options[i] == "--size")
            ++i;
        else
            kept.push_back(options[i]);
    }
    return kept;
}

// The pixels of each frame of a PNG or an animated PNG, and their delays.
struct Shown {
    // The two lists run in parallel: shown_in adds one entry to each for every frame, so delays[i]
    // belongs to frames[i].
    std::vector<std::vector<std::uint32_t>> frames;
    std::vector<int> delays;
};

// Reads the file with the project's own APNG reader under the default limits. A still PNG goes
// through the same way, and the clip test takes its frame 0. The pixels are stored before next()
// moves the source on to another frame.
Shown shown_in(const std::string& png) {
    Shown shown;
    const auto source = open_apng_frames(std::make_unique<InputFile>(png), Limits{});
    while (source->next()) {
        shown.frames.push_back(source->canvas().pixels);
        shown.delays.push_back(source->delay_ms());
    }
    return shown;
}

// Bytes as C literals, `per_line` a line, as other tools write them.
std::string literals(const Bytes& bytes, bool words, int per_line) {
    // With words set, bytes are taken in pairs, low byte first: 0x34 0x12 becomes 0x1234. The
    // number of bytes must then be even, since bytes[i + 1] is read without a check.
    std::string text;
    char literal[16];
    const std::size_t step = words ? 2 : 1;
    for (std::size_t i = 0; i < bytes.size(); i += step) {
        if (words)
            std::snprintf(literal, sizeof literal, "0x%04x", unsigned(bytes[i] | bytes[i + 1] << 8));
        else
            std::snprintf(literal, sizeof literal, "0x%02x", unsigned(bytes[i]));
        // i / step is the number of the element, not of the byte. With words and 8 a line, the
        // element at byte 16 is number 8 and starts a new line. Element 0 does too, so the text
        // begins with a line break.
        text += (i / step) % std::size_t(per_line) == 0 ? "\n\t" : " ";
        text += literal;
        // No comma after the last element: of 16 single bytes the last is at i = 15, and 15 + 1 <
        // 16 is false.
        text += i + step < bytes.size() ? "," : "";
    }
    return text + "\n";
}

// Each set of options makes a raw frame with its preview, then a C header of the same picture.
// Both are shown with --inspect, and both PNG files must equal that one preview byte for byte.
TEST(ConvertLookBack, AFrameOfAnyFormatAndItsHeaderShowAsTheirPreview) {
    const TempDir dir;
    // This PngSuite picture has an alpha channel, so the formats that keep transparency have some
    // to store.
    std::filesystem::copy_file(testdata("pngsuite/basn6a08.png"), dir / "p.png");
    // Three colours and not four: with --alpha key= the key takes a palette entry of its own, and
    // 3 + 1 just fills the four entries of i2.
    dir.write("colours.txt", "000000\nFF0000\n00FF80\n");
    // Several widths leave a row's last byte partly filled: 20 mono pixels are 2 bytes and 4 bits,
    // 31 pixels of i2 are 7 bytes and 6 bits. A wrong idea of the padding would shift every row
    // after the first.
    const Arguments option_sets[] = {
        {"--pixel-format", "mono", "--scan", "pages", "--size", "64x42"},
        {"--pixel-format", "mono", "--invert", "--bit-order", "lsb", "--size", "20x10"},
        {"--pixel-format", "i4", "--palette", "acep7", "--size", "50x30"},
        {"--pixel-format", "i2", "--palette", "colours.txt", "--alpha", "key=FFFFFF", "--size", "31x20"},
        {"--pixel-format", "grey4", "--bit-order", "lsb", "--size", "33x17"},
        {"--pixel-format", "rgb444", "--size", "35x9"},
        {"--pixel-format", "rgb888"},
        {"--pixel-format", "argb8888", "--size", "48x40"},
        {"--pixel-format", "argb1555", "--byte-order", "big", "--size", "40x30"},
        {"--byte-order", "big", "--colour-order", "bgr"},
        {"--alpha", "a8", "--size", "40x36"},
    };
    for (const Arguments& options : option_sets) {
        SCOPED_TRACE(joined(options));
        // The file names are the same for every set, so a failed run must end the test here. Going
        // on would compare the files that the set before left behind.
        ASSERT_EQ(convert(dir, with({"p.png", "-o", "f.raw", "--preview", "preview.png"}, options)).exit_code, 0);
        const ProgramRun raw = convert(dir, with({"--inspect", "f.raw", "-o", "raw.png"}, options));
        ASSERT_EQ(raw.exit_code, 0) << raw.err;
        EXPECT_TRUE(read_bytes(dir / "raw.png") == read_bytes(dir / "preview.png"));

        ASSERT_EQ(convert(dir, with({"p.png", "-o", "f.h", "--format", "c"}, options)).exit_code, 0);
        // All the options but the size are given again, so the size used must come from the header
        // itself.
        const ProgramRun header = convert(dir, with({"--inspect", "f.h", "-o", "header.png"}, without_size(options)));
        ASSERT_EQ(header.exit_code, 0) << header.err;
        EXPECT_TRUE(read_bytes(dir / "header.png") == read_bytes(dir / "preview.png"));
    }
}

// A file of several whole frames is a clip: an animated PNG of each frame's preview.
TEST(ConvertLookBack, AClipOfFramesShowsAsAnAnimatedPng) {
    const TempDir dir;
    // One byte a pixel makes a frame 24 x 16 = 384 bytes and the clip of three 1,152, which
    // --inspect has to divide back into frames.
    const Arguments options = {"--pixel-format", "rgb332", "--size", "24x16"};
    std::string clip;
    std::vector<std::vector<std::uint32_t>> expected;
    for (const char* picture : {"basn6a08.png", "basn2c08.png", "basn0g08.png"}) {
        std::filesystem::copy_file(testdata(std::string("pngsuite/") + picture), dir / picture,
                                   std::filesystem::copy_options::overwrite_existing);
        ASSERT_EQ(convert(dir, with({picture, "-o", "f.raw", "--preview", "still.png"}, options)).exit_code, 0);
        // The frames are joined with nothing between them, in the order in which their previews
        // are added to the expected list.
        clip += text(read_bytes(dir / "f.raw"));
        // at(0) throws if the preview held no frame, where [0] would read past an empty list.
        expected.push_back(shown_in(dir / "still.png").frames.at(0));
    }
    dir.write("clip.rgb332", clip);
    const ProgramRun run = convert(dir, with({"--inspect", "clip.rgb332", "-o", "clip.png"}, options));
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const Shown shown = shown_in(dir / "clip.png");
    EXPECT_TRUE(shown.frames == expected);
    // A raw clip records no delays, so each frame gets the same 100 ms.
    EXPECT_EQ(shown.delays, (std::vector<int>{100, 100, 100}));
}

// A clip's C header shows as the clip's preview did: each frame for its own delay.
TEST(ConvertLookBack, AClipsHeaderShowsAsTheClipsPreview) {
    const TempDir dir;
    // One index for each of the 12 x 6 = 72 pixels. The frames differ in index and in delay, so
    // one dropped or out of its place changes the result.
    const auto frame = [](std::uint8_t index, int delay) {
        return GifFrame{.width = 12, .height = 6, .indices = std::vector<std::uint8_t>(72, index), .delay = delay};
    };
    dir.write("clip.gif", text(make_gif(12, 6, {frame(0, 5), frame(1, 30), frame(2, 1), frame(3, 12)})));
    for (const Arguments& options : {Arguments{"--size", "12x6"}, Arguments{"--pixel-format", "grey2", "--size", "12x6"}}) {
        SCOPED_TRACE(joined(options));
        ASSERT_EQ(convert(dir, with({"--frames", "clip.gif", "-o", "clip.h", "--format", "c", "--preview", "clip.png"},
                                    options))
                      .exit_code,
                  0);
        const ProgramRun run = convert(dir, with({"--inspect", "clip.h", "-o", "shown.png"}, without_size(options)));
        ASSERT_EQ(run.exit_code, 0) << run.err;
        // The delays are compared with the preview's and not with the GIF's 5, 30, 1 and 12, so
        // the test holds whatever the conversion makes of a very short one.
        const Shown shown = shown_in(dir / "shown.png"), expected = shown_in(dir / "clip.png");
        // The count is checked on its own, because two equally incomplete clips would pass the
        // comparisons below.
        EXPECT_EQ(shown.frames.size(), 4u);
        EXPECT_TRUE(shown.frames == expected.frames);
        EXPECT_EQ(shown.delays, expected.delays);
    }
}

// Headers as image2cpp (1-bit bytes, PROGMEM, an array of pointers after) and
// lcd-image-converter (16-bit words, comments among them, a struct after) write them
// show as the raw frame does, whatever the file is called.
TEST(ConvertLookBack, OtherToolsHeadersShowAsTheirFrames) {
    const TempDir dir;
    std::filesystem::copy_file(testdata("pngsuite/basn2c08.png"), dir / "p.png");
    // The header is made by a function, as its numbers are the bytes of a frame that exists only
    // once the loop has converted the picture. The lambdas capture nothing and so convert to plain
    // function pointers.
    struct Case {
        Arguments options;
        std::string header_name;
        std::string (*header)(const Bytes& frame);
    } cases[] = {
        {{"--pixel-format", "mono", "--size", "16x8"}, "logo.txt",
         [](const Bytes& frame) {
             // 16 x 8 pixels of one bit are 16 bytes, one line of literals. The pointer array that
             // follows must not be taken for the pixels.
             return "// 'logo', 16x8px\nconst unsigned char epd_bitmap_logo [] PROGMEM = {" + literals(frame, false, 16) +
                    "};\n\n// Array of all bitmaps for convenience. (Total bytes used to store images in PROGMEM = 16)\n"
                    "const int epd_bitmap_allArray_LEN = 1;\nconst unsigned char* epd_bitmap_allArray[1] = {\n"
                    "\tepd_bitmap_logo\n};\n";
         }},
        {{"--size", "32x8"}, "pic.c",
         [](const Bytes& frame) {
             // 32 x 8 pixels are 256 words, in 32 lines of 8. The comment inside the braces ends
             // at the line break that literals() puts first; without that break it would swallow
             // the first row of numbers.
             return "/*****\n * preset name: Color R5G6B5\n * data block size: 16 bit(s), uint16_t\n *****/\n\n"
                    "#include <stdint.h>\n\nstatic const uint16_t image_data_pic[256] = {\n    // \xe2\x96\x88\xe2\x96\x88"
                    "\xe2\x96\x91" +
                    literals(frame, true, 8) + "};\nconst tImage pic = { image_data_pic, 32, 8,\n    16 };\n";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header_name);
        ASSERT_EQ(convert(dir, with({"p.png", "-o", "f.raw", "--preview", "preview.png"}, c.options)).exit_code, 0);
        dir.write(c.header_name, c.header(read_bytes(dir / "f.raw")));
        const ProgramRun run = convert(dir, with({"--inspect", c.header_name, "-o", "shown.png"}, c.options));
        ASSERT_EQ(run.exit_code, 0) << run.err;
        EXPECT_TRUE(read_bytes(dir / "shown.png") == read_bytes(dir / "preview.png"));
    }
}

TEST(ConvertLookBack, FilesThatAreNoFramesAreRefused) {
    const TempDir dir;
    // 105,600 bytes are one frame of the default size and format, 240 x 220 pixels of 2 bytes. The
    // second file is two such frames and one byte more, which is no whole number of frames.
    dir.write("f.rgb565", std::string(105600, '\0'));
    dir.write("two.rgb565", std::string(2 * 105600 + 1, '\0'));
    dir.write("short.h", "const uint8_t a[] = {1, 2, 3};");
    dir.write("open.h", "#define A_WIDTH 240\nconst uint8_t a[] = {1, 2, 3,\n");
    dir.write("word.h", "const uint8_t a[] = {\n1, 2, FOO};");
    dir.write("empty.h", "");
    dir.write("huge.h", "");
    // One byte over 1 GiB, set by resizing so that the test need not write the data itself.
    std::filesystem::resize_file(dir / "huge.h", (std::uintmax_t(1) << 30) + 1);  // sparse where it can be
    // Status 1 is for a file that cannot be shown as asked, 2 for a command line that is wrong in
    // itself. The sizes in the messages follow from the options: at 100x100 a frame is 20,000
    // bytes, and 105,600 = 5 x 20,000 + 5,600.
    struct Case {
        Arguments arguments;
        int exit_code;
        std::string err;
    } cases[] = {
        {{"--inspect", "two.rgb565", "-o", "i.png"}, 1,
         "\"two.rgb565\" holds 211,201 bytes; a frame holds 105,600, so that is 2 frames and 1 byte\n"},
        {{"--inspect", "f.rgb565", "-o", "i.png", "--size", "100x100"}, 1,
         "\"f.rgb565\" holds 105,600 bytes; a frame holds 20,000, so that is 5 frames and 5,600 bytes\n"},
        {{"--inspect", "f.rgb565", "-o", "i.png", "--pixel-format", "mono", "--size", "1x1"}, 1,
         "\"f.rgb565\" holds 105,600 frames of 1 byte; more than 100,000 are refused\n"},
        {{"--inspect", "short.h", "-o", "i.png"}, 1, "the array a in \"short.h\" holds 3 bytes; a frame holds 105,600\n"},
        {{"--inspect", "open.h", "-o", "i.png"}, 1, "\"open.h\": the array a is not closed\n"},
        {{"--inspect", "word.h", "-o", "i.png"}, 1,
         "\"word.h\", line 2: the array a holds \"FOO\" where a number belongs\n"},
        {{"--inspect", "empty.h", "-o", "i.png"}, 1, "\"empty.h\" holds no C array of numbers\n"},
        {{"--inspect", "huge.h", "-o", "i.png"}, 1, "The C source \"huge.h\" is larger than 1 GiB\n"},
        {{"--inspect", "short.h"}, 2,
         "velmora-convert: no PNG given (--inspect FRAME -o PNG); only a packed file is described without one\n"},
    };
    for (const Case& c : cases) {
        const ProgramRun run = convert(dir, c.arguments);
        EXPECT_EQ(run.exit_code, c.exit_code) << joined(c.arguments);
        EXPECT_EQ(run.err, c.err) << joined(c.arguments);
    }
    // Checked once after the loop, which deletes nothing, so a PNG left by any of the refused runs
    // would be found.
    EXPECT_FALSE(std::filesystem::exists(dir / "i.png"));
}

// The folder is empty and f.raw does not exist. Status 2 with these messages, and not a failure to
// open the file, shows that the options are judged first.
TEST(ConvertLookBack, OptionsThatDoNotSayHowAFrameIsStoredAreUsageErrors) {
    const TempDir dir;
    struct Case {
        Arguments arguments;
        std::string problem;
    } cases[] = {
        {{"--pixel-format", "i4", "--palette", "auto"},
         "--inspect and --palette auto cannot be combined: a frame file holds no palette; give the one it was made "
         "with (a name or a file)"},
        {{"--pixel-format", "i8", "--palette", "auto-per-frame"},
         "--inspect and --palette auto-per-frame cannot be combined: a frame file holds no palette; give the one it "
         "was made with (a name or a file)"},
        {{"--pixel-format", "mono", "--threshold", "100"},
         "--inspect and --threshold cannot be combined: a frame is inspected as it is"},
        {{"--fit", "cover"}, "--inspect and --fit cannot be combined: a frame is inspected as it is"},
        {{"--pixel-format", "argb8888", "--alpha", "a8"},
         "--alpha a8 and --pixel-format argb8888 cannot be combined: it has alpha of its own"},
    };
    for (const Case& c : cases) {
        const ProgramRun run = convert(dir, with({"--inspect", "f.raw", "-o", "i.png"}, c.arguments));
        EXPECT_EQ(run.exit_code, 2) << joined(c.arguments);
        EXPECT_EQ(run.err.substr(0, run.err.find('\n')), "velmora-convert: " + c.problem);
    }
}

}  // namespace
}  // namespace velmora
