/*
 * Runs velmora-convert in a temporary folder and checks its exit status, its two output streams
 * and the files it leaves. The tests go from command lines refused with status 2, through batches
 * compared with single conversions, to failing outputs, behaviour on a terminal and a header built
 * by a C compiler. Most work through the program itself; the terminal rule is also put to the
 * command-line parser directly. Pictures are copied in under short names because the messages and
 * the output names are derived from them. Tests that need script(1) or a C compiler skip, in whole
 * or from that point on, where none is found.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "cli/options.h"
#include "core/frame_export.h"
#include "support/frame_words.h"
#include "support/run_converter.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "support/test_files.h"

namespace velmora {
namespace {

using testing::convert;
using testing::read_bytes;
using testing::TempDir;
using CliResult = testing::ProgramRun;
using Arguments = std::vector<std::string>;

std::string text_of(const std::string& path) {
    const auto bytes = read_bytes(path);
    return {bytes.begin(), bytes.end()};
}

std::string joined(const Arguments& arguments) {
    std::string text;
    for (const auto& argument : arguments)
        text += (text.empty() ? "" : " ") + argument;
    return text;
}

// Pictures of five kinds, and one that fails (named so it sorts in the middle).
const std::map<std::string, std::string> kBatch = {
    {"a-photo.jpg", "jpeg/generated/testorig-444.jpg"},
    {"b-bitmap.bmp", "bmpsuite/g/rgb24.bmp"},
    {"c-broken.ppm", "pnm/generated/bad-height0.ppm"},
    {"d-colours.png", "pngsuite/basn2c08.png"},
    {"e-icon.ico", "ico/generated/xterm-multi-size-depth.ico"},
    {"f-pixmap.ppm", "pnm/generated/comments-p6.ppm"},
};

// A std::map runs through its keys in order, so here and in batch_with the pictures come sorted by
// name, with the broken one third of six. The copy does not overwrite, so it is made once in each
// new folder.
void copy_batch(const TempDir& dir) {
    for (const auto& [name, source] : kBatch)
        std::filesystem::copy_file(testing::testdata(source), dir / name);
}

// The batch's pictures followed by the options.
Arguments batch_with(const Arguments& options, bool with_broken = true) {
    // The names go first and the options after them, which lets a caller end with --preview
    // without a picture's name following it. Leaving out the broken picture gives a batch that can
    // end with status 0.
    Arguments arguments;
    for (const auto& entry : kBatch)
        if (with_broken || entry.first != "c-broken.ppm")
            arguments.push_back(entry.first);
    arguments.insert(arguments.end(), options.begin(), options.end());
    return arguments;
}

constexpr const char* kInspectTakes =
    "--inspect takes only -o PNG and how the frame is stored: --size, --pixel-format, --byte-order, --colour-order, "
    "--bit-order, --scan, --invert, --alpha and --palette";

// No a.png or f.rgb565 exists in the folder, so an answer about the options, with status 2, shows
// that they are checked before a file is opened.
TEST(ConvertOptions, UsageErrors) {
    TempDir dir;
    // The problem is the text after the program's name on the first line of standard error.
    struct Case {
        Arguments arguments;
        const char* problem;
    } cases[] = {
        {{"a.png", "-o", "f", "--byte-order", "middle"}, "--byte-order is little or big, not middle"},
        {{"a.png", "-o", "f", "--colour-order", "grb"}, "--colour-order is rgb or bgr, not grb"},
        {{"a.png", "-o", "f", "--dither", "random"}, "--dither is none, floyd-steinberg, ordered or atkinson, not random"},
        {{"a.png", "-o", "f", "--format", "png"}, "--format is raw, c, lvgl, lvgl-bin, lvgl8, gfx or xbm, not png"},
        {{"a.png", "-d", "out", "-j", "0"}, "--jobs takes a number from 1 to 1024, not 0"},
        {{"a.png", "-d", "out", "-j", "two"}, "--jobs takes a number from 1 to 1024, not two"},
        {{"a.png", "-o", "f", "-j", "2"}, "-j goes with -d FOLDER"},
        {{"a.png", "-d", "out", "-o", "f"}, "-o names one frame; with -d every frame is named after its picture"},
        {{"-d", "out"}, "no PICTURE given"},
        {{"a.png", "-d", "out", "--preview=p.png"},
         "with -d, --preview takes no file name: each preview goes beside its frame"},
        {{"a.png", "-o", "f", "--delta"}, "--delta goes with --compress rle|lz4"},
        {{"a.png", "-o", "f", "--compress", "zip"}, "--compress is rle or lz4, not zip"},
        {{"--inspect", "f.rgb565", "--compress", "rle"}, kInspectTakes},
        {{"--inspect", "f.rgb565", "a.png", "-o", "p.png"}, "--inspect reads a frame, not a PICTURE"},
        {{"--inspect", "f.rgb565", "-o", "p.png", "--dither", "ordered"},
         kInspectTakes},
        {{"a.png", "-o", "-", "--preview", "-"}, "the frame and the preview cannot both go to standard output"},
        {{"a.png", "-o", "f", "--dither", "ordered", "--dither", "none"}, "option --dither is given twice"},
    };
    for (const auto& c : cases) {
        const CliResult run = convert(dir, c.arguments);
        EXPECT_EQ(run.exit_code, 2) << joined(c.arguments);
        // Only the first line is compared, so whatever follows it may change freely. Without a
        // line break find gives npos and substr takes the whole text.
        EXPECT_EQ(run.err.substr(0, run.err.find('\n')), std::string("velmora-convert: ") + c.problem);
    }
    // No frame, no preview and no "out" folder: the refused command lines with -d must not even
    // have made their folder.
    EXPECT_EQ(dir.names(), std::vector<std::string>{});
}

// Pixel formats with the options that cannot go with them: each refused before anything
// is read, naming both.
TEST(ConvertOptions, PixelFormatUsageErrors) {
    TempDir dir;
    // Puts a picture and an output before the options, so that each command line is complete and
    // the combination under test is what is wrong with it.
    const auto a = [](Arguments options) {
        Arguments arguments{"a.png", "-o", "f"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        return arguments;
    };
    // A case without --pixel-format gets the default, and its message therefore names rgb565. The
    // palette cases count entries: grey4 has 4 colours, and with the key's own entry needs 5 where
    // i2 has 4. With i1 the key takes one of 2 entries and leaves a single colour for the picture.
    struct Case {
        Arguments arguments;
        const char* problem;
    } cases[] = {
        {a({"--pixel-format", "rgba"}), "--pixel-format is rgb565, rgb565a8, argb8565, rgb666, rgb888, xrgb8888, argb8888, "
                                        "rgb444, rgb332, argb1555, argb4444, grey8, grey4, grey2, mono, al88, a8, a4, a2, "
                                        "a1, i1, i2, i4, i8 or planes, not rgba"},
        {a({"--pixel-format", "rgb888", "--byte-order", "big"}),
         "--byte-order big and --pixel-format rgb888 cannot be combined: its pixels are not words of bytes"},
        {a({"--pixel-format", "grey8", "--colour-order", "bgr"}),
         "--colour-order bgr and --pixel-format grey8 cannot be combined: it has no red and blue fields to swap"},
        {a({"--pixel-format", "rgb332", "--colour-order", "bgr"}),
         "--colour-order bgr and --pixel-format rgb332 cannot be combined: it has no red and blue fields to swap"},
        {a({"--bit-order", "lsb"}),
         "--bit-order and --pixel-format rgb565 cannot be combined: a byte holds no more than one of its pixels"},
        {a({"--pixel-format", "i8", "--palette", "bw", "--bit-order", "msb"}),
         "--bit-order and --pixel-format i8 cannot be combined: a byte holds no more than one of its pixels"},
        {a({"--pixel-format", "grey4", "--scan", "pages"}),
         "--scan pages and --pixel-format grey4 cannot be combined: only mono is written in pages"},
        {a({"--threshold", "100"}), "--threshold and --pixel-format rgb565 cannot be combined: only mono cuts its pixels at a grey"},
        {a({"--pixel-format", "mono", "--threshold", "0"}), "--threshold takes a number from 1 to 255, not 0"},
        {a({"--pixel-format", "mono", "--threshold", "12x"}), "--threshold takes a number from 1 to 255, not 12x"},
        {a({"--pixel-format", "i1", "--palette", "bw", "--invert"}),
         "--invert and --pixel-format i1 cannot be combined: only mono and planes flip their bits"},
        {a({"--pixel-format", "argb4444", "--alpha", "a8"}),
         "--alpha a8 and --pixel-format argb4444 cannot be combined: it has alpha of its own"},
        {a({"--pixel-format", "a8", "--alpha", "key=000000"}),
         "--alpha key= and --pixel-format a8 cannot be combined: it has alpha of its own"},
        {a({"--pixel-format", "argb8888", "--background", "000000"}),
         "--background and --pixel-format argb8888 cannot be combined: it keeps transparency instead of blending it"},
        {a({"--pixel-format", "mono", "--scan", "pages", "--alpha", "a8"}),
         "--alpha a8 and --scan pages cannot be combined: an alpha plane is not written in pages"},
        {a({"--pixel-format", "mono", "--alpha", "key=000000"}),
         "--alpha key= and --pixel-format mono cannot be combined: the key would leave one code for every other pixel"},
        {a({"--pixel-format", "planes", "--palette", "bwr", "--alpha", "key=00FF00"}),
         "--alpha and --pixel-format planes cannot be combined: its two planes have room for no transparency"},
        {a({"--palette", "bw"}),
         "--palette and --pixel-format rgb565 cannot be combined: only i1, i2, i4, i8 and planes index a palette"},
        {a({"--pixel-format", "i4"}),
         "--pixel-format i4 needs --palette: auto, a name (bw, bwr, bwy, grey4, acep7, spectra6) or a file"},
        {a({"--pixel-format", "i1", "--palette", "acep7"}),
         "--palette acep7 and --pixel-format i1 cannot be combined: 7 colours do not fit in 2"},
        {a({"--pixel-format", "i2", "--palette", "grey4", "--alpha", "key=FF00FF"}),
         "--palette grey4 and --pixel-format i2 cannot be combined: 4 colours and the key's own entry do not fit in 4"},
        {a({"--pixel-format", "i1", "--palette", "auto", "--alpha", "key=FF00FF"}),
         "--alpha key= and --pixel-format i1 cannot be combined: the key's own entry would leave a palette of one colour"},
        {a({"--pixel-format", "planes", "--palette", "acep7"}),
         "--palette acep7 and --pixel-format planes cannot be combined: its planes are black and red or yellow: bwr or bwy"},
        {a({"--pixel-format", "planes", "--palette", "auto"}),
         "--palette auto and --pixel-format planes cannot be combined: its planes are black and red or yellow: bwr or bwy"},
    };
    for (const auto& c : cases) {
        const CliResult run = convert(dir, c.arguments);
        EXPECT_EQ(run.exit_code, 2) << joined(c.arguments);
        EXPECT_EQ(run.err.substr(0, run.err.find('\n')), std::string("velmora-convert: ") + c.problem);
    }
    // As above, the refused command lines must leave the folder empty.
    EXPECT_EQ(dir.names(), std::vector<std::string>{});
}

// A palette's entries are RGB565 words in the chosen orders, so the indexed formats take
// --byte-order and --colour-order for them.
TEST(ConvertOptions, APalettesWordsTakeTheOrders) {
    TempDir dir;
    const std::string picture = testing::testdata("pngsuite/basn2c08.png");
    // The palette's order is the order of the entries in the header: red is entry 0 and black
    // entry 1. Two colours are as many as i1 can hold.
    dir.write("red.txt", "FF0000\n000000\n");
    const Arguments c_file{picture, "-o", "f.h", "--format", "c", "--pixel-format", "i1", "--palette", "red.txt"};
    // Red has its five bits at the top of an RGB565 word, 31 << 11 = 0xF800. With bgr they move to
    // the bottom, 0x001F; with big-endian order the two bytes of 0xF800 trade places, 0x00F8.
    // Black is 0x0000 each way, so red alone tells the orders apart.
    struct Case {
        Arguments options;
        const char* entries;
    } cases[] = {
        {{}, "0xF800, 0x0000"},
        {{"--colour-order", "bgr"}, "0x001F, 0x0000"},
        {{"--byte-order", "big"}, "0x00F8, 0x0000"},
    };
    for (const auto& c : cases) {
        Arguments arguments = c_file;
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        // Each case writes f.h again, so a failed run has to stop the test before the header of
        // the case before is searched.
        ASSERT_EQ(convert(dir, arguments).exit_code, 0) << joined(arguments);
        EXPECT_NE(text_of(dir / "f.h").find(c.entries), std::string::npos) << joined(arguments) << "\n" << text_of(dir / "f.h");
    }
}

// A failure in the middle of a batch: one line for it, the others converted exactly as
// they are alone, a count at the end, exit status 1, and no progress line off a terminal.
TEST(ConvertOptions, ABatchConvertsEveryPictureItCan) {
    TempDir dir;
    copy_batch(dir);
    // Neither "new folder" nor "frames" exists, so the converter has to make both levels, and the
    // first has a space in its name. Three jobs share six pictures.
    const CliResult run = convert(dir, batch_with({"-d", "new folder/frames", "-j", "3", "--preview"}));
    EXPECT_EQ(run.exit_code, 1);
    // The whole of standard error is compared, so a progress count or a second line for the broken
    // picture would fail here.
    EXPECT_EQ(run.err, "c-broken.ppm: Invalid PNM header data\nvelmora-convert: 5 converted, 1 failed\n");
    EXPECT_EQ(run.out, "");
    std::vector<std::string> expected;
    for (const auto& [name, source] : kBatch) {
        if (name == "c-broken.ppm")
            continue;
        const std::string stem = name.substr(0, name.rfind('.'));
        expected.push_back(stem + ".png");
        expected.push_back(stem + ".rgb565");
        // Each picture is converted again by itself, after the batch, and serves as the reference.
        // The names "alone" and "alone.png" are used anew each time, hence the ASSERT.
        ASSERT_EQ(convert(dir, {name, "-o", "alone", "--preview", "alone.png"}).exit_code, 0);
        EXPECT_EQ(read_bytes(dir / ("new folder/frames/" + stem + ".rgb565")), read_bytes(dir / "alone")) << name;
        EXPECT_EQ(read_bytes(dir / ("new folder/frames/" + stem + ".png")), read_bytes(dir / "alone.png")) << name;
    }
    std::sort(expected.begin(), expected.end());
    std::vector<std::string> written;
    for (const auto& entry : std::filesystem::directory_iterator(dir / "new folder/frames"))
        written.push_back(entry.path().filename().string());
    // A directory is listed in no particular order, so the names are sorted before the comparison.
    // Five good pictures with two files each make ten names; a file left over from the broken
    // picture would be one too many.
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, expected);
}

// Dithered, reordered frames are the same from a batch on several threads as alone.
TEST(ConvertOptions, EveryOptionGivesTheSameFrameInABatchAndAlone) {
    TempDir dir;
    copy_batch(dir);
    // The broken picture is taken from the folder here and from the command line by the false
    // given to batch_with, so the batch can be required to succeed.
    std::filesystem::remove(dir / "c-broken.ppm");
    for (const Arguments& options : {Arguments{"--dither", "floyd-steinberg", "--colour-order", "bgr"},
                                     Arguments{"--dither", "ordered", "--byte-order", "big"},
                                     Arguments{"--format", "c", "--dither", "floyd-steinberg"},
                                     Arguments{"--size", "64x48", "--fit", "cover", "--anchor", "centre", "--rotate",
                                               "90", "--alpha", "a8"}}) {
        // Emptied for each set of options, so that a frame from the set before cannot pass for one
        // that this batch failed to write.
        std::filesystem::remove_all(dir / "out");
        Arguments batch_options{"-d", "out", "-j", "4"};
        batch_options.insert(batch_options.end(), options.begin(), options.end());
        const CliResult batch = convert(dir, batch_with(batch_options, false));
        ASSERT_EQ(batch.exit_code, 0) << batch.err;
        for (const auto& [name, source] : kBatch) {
            if (name == "c-broken.ppm")
                continue;
            const std::string stem = name.substr(0, name.rfind('.'));
            // The extension to expect is read from the first option alone, so a set that makes C
            // headers has to begin with --format.
            const bool header = options.front() == "--format";
            // A header takes the names inside it from its file name, as "2 sky.h" gives
            // FRAME_2_SKY_H in a later test. Made alone it needs the name it had in the batch, or
            // the two files would differ. A raw frame holds no name and can be called anything.
            const std::string alone = header ? stem + ".h" : "alone";
            Arguments alone_arguments{name, "-o", alone};
            alone_arguments.insert(alone_arguments.end(), options.begin(), options.end());
            ASSERT_EQ(convert(dir, alone_arguments).exit_code, 0);
            EXPECT_EQ(read_bytes(dir / alone), read_bytes(dir / ("out/" + stem + (header ? ".h" : ".rgb565"))))
                << name << " " << joined(options);
        }
    }
}

// Byte order and colour order rearrange the default frame's words and nothing else.
TEST(ConvertOptions, OrdersRearrangeTheDefaultFrame) {
    TempDir dir;
    std::filesystem::copy_file(testing::testdata("pngsuite/basn2c08.png"), dir / "p.png");
    ASSERT_EQ(convert(dir, {"p.png", "-o", "plain"}).exit_code, 0);
    // The first frame was made without --dither and this one says none, so the comparison also
    // holds the default to no dithering.
    ASSERT_EQ(convert(dir, {"p.png", "-o", "swapped", "--byte-order", "big", "--colour-order", "bgr", "--dither", "none"})
                  .exit_code,
              0);
    // Each file is read in the byte order it was written in. That undoes the swap of bytes, and
    // red and blue are the one difference left to check.
    const auto plain = words_of_raw_frame(read_bytes(dir / "plain"), ByteOrder::Little);
    const auto swapped = words_of_raw_frame(read_bytes(dir / "swapped"), ByteOrder::Big);
    // Red and blue trade places; green stays.
    const auto with_red_and_blue_swapped = [](std::uint16_t word) {
        // The low five bits go to the top, the top five to the bottom, and the mask 0x07E0 keeps
        // the six green bits in place: 0xFD00 becomes 0x001F | 0x0500 = 0x051F.
        return std::uint16_t((word & 0x1F) << 11 | (word & 0x07E0) | word >> 11);
    };
    // ASSERT stops at the first word that differs, with its index, instead of reporting up to
    // 52,800 of them.
    for (std::size_t i = 0; i < plain.size(); ++i)
        ASSERT_EQ(swapped[i], with_red_and_blue_swapped(plain[i])) << i;
}

// --inspect shows a frame file as the --preview of its conversion showed it.
TEST(ConvertOptions, InspectGivesThePreviewOfAFrame) {
    TempDir dir;
    std::filesystem::copy_file(testing::testdata("jpeg/generated/testorig-444.jpg"), dir / "p.jpg");
    for (const Arguments& orders : {Arguments{}, Arguments{"--byte-order", "big", "--colour-order", "bgr"}}) {
        // The same orders go to the conversion and to --inspect, because a raw frame does not
        // record how its words were stored.
        const auto with_orders = [&](Arguments arguments) {
            arguments.insert(arguments.end(), orders.begin(), orders.end());
            return arguments;
        };
        // Dithering is asked for here alone: it is already in the stored pixels, and --inspect
        // refuses the option.
        ASSERT_EQ(convert(dir, with_orders({"p.jpg", "-o", "f", "--preview", "p.png", "--dither", "ordered"})).exit_code,
                  0);
        const CliResult run = convert(dir, with_orders({"--inspect", "f", "-o", "i.png"}));
        ASSERT_EQ(run.exit_code, 0) << run.err;
        EXPECT_EQ(read_bytes(dir / "i.png"), read_bytes(dir / "p.png")) << joined(orders);
        // With -o - the PNG goes to standard output, which must carry the file's bytes and nothing
        // else.
        EXPECT_EQ(convert(dir, with_orders({"--inspect", "f", "-o", "-"})).out, text_of(dir / "p.png"));
    }
}

TEST(ConvertOptions, FailuresOfTheNewOutputs) {
    TempDir dir;
    // One file is less than a frame of 105,600 bytes and the other is one byte over.
    dir.write("short.rgb565", std::string(1000, '\0'));
    dir.write("long.rgb565", std::string(105601, '\0'));
    // An empty .png still converts to a whole frame, as the terminal test shows by its 105,600
    // bytes. The cases that use it therefore fail at their outputs and not at the picture.
    dir.write("a.png", "");
    dir.write("file", "");
    std::filesystem::create_directory(dir / "taken");
    // A folder in the very place where the batch would write its frame.
    std::filesystem::create_directory(dir / "taken/a.rgb565");
    // The system's reasons are looked up by error number and not spelled out, since their wording
    // differs between systems. No a.gif exists, yet the message is about the folder: the output
    // folder is made before the clip is opened.
    struct Case {
        Arguments arguments;
        int exit_code;
        std::string err;
    } cases[] = {
        {{"--inspect", "short.rgb565", "-o", "i.png"}, 1,
         "\"short.rgb565\" holds 1,000 bytes; a frame holds 105,600\n"},
        {{"--inspect", "long.rgb565", "-o", "i.png"}, 1,
         "\"long.rgb565\" holds 105,601 bytes; a frame holds 105,600\n"},
        {{"--inspect", "missing.rgb565", "-o", "i.png"}, 1,
         "Unable to open file \"missing.rgb565\"\nvelmora-convert: " + testing::system_words(ENOENT) + "\n"},
        // The system's reason follows, or what stands where the folder would be.
        {{"a.png", "-d", "file/sub"}, 1,
         "Unable to create folder \"file/sub\"\nvelmora-convert: " + testing::system_words(ENOTDIR) + "\n"},
        {{"a.png", "-d", "file"}, 1, "Unable to create folder \"file\"\nvelmora-convert: \"file\" is a file\n"},
        {{"--frames", "a.gif", "-d", "file"}, 1,
         "Unable to create folder \"file\"\nvelmora-convert: \"file\" is a file\n"},
        {{"a.png", "-o", "f", "--preview", "nowhere/p.png"}, 1,
         "Unable to create file \"nowhere/p.png\"\nvelmora-convert: " + testing::system_words(ENOENT) + "\n"},
        {{"a.png", "-o", "nowhere/f.h", "--format", "c"}, 1,
         "Unable to create file \"nowhere/f.h\"\nvelmora-convert: " + testing::system_words(ENOENT) + "\n"},
        // In a batch the reason is in brackets, and -d is not suggested to a batch.
        {{"a.png", "-d", "taken"}, 1,
         "a.png: Unable to create file \"taken/a.rgb565\" (\"taken/a.rgb565\" is a folder)\n"
         "velmora-convert: 0 converted, 1 failed\n"},
    };
    for (const auto& c : cases) {
        const CliResult run = convert(dir, c.arguments);
        EXPECT_EQ(run.exit_code, c.exit_code) << joined(c.arguments);
        EXPECT_TRUE(testing::same_err(run.err, c.err)) << joined(c.arguments) << "\n" << run.err;
    }
    // "f" is there because the frame was written before its preview failed, and it stays. No i.png
    // was left by --inspect.
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"a.png", "f", "file", "long.rgb565", "short.rgb565", "taken"}));
}

// Pictures refused for their extension: each a line, and the option that opens them once
// for the batch, with how many it would open.
TEST(ConvertOptions, ABatchHintsOnceAtTheOptionThatOpensItsPictures) {
    TempDir dir;
    // The files are empty, as the extension alone decides here. Capitals make no difference to it:
    // c.GIF counts with a.gif and b.webp towards the 3 that --frames would open. No option is
    // suggested for e.txt.
    for (const char* name : {"a.gif", "b.webp", "c.GIF", "d.tga", "e.txt"})
        dir.write(name, "");
    // One job keeps the lines in the order of the arguments, so the whole text can be compared.
    const CliResult run = convert(dir, {"a.gif", "b.webp", "c.GIF", "d.tga", "e.txt", "-d", "out", "-j", "1"});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err,
              "a.gif: Unknown picture extension\n"
              "b.webp: Unknown picture extension\n"
              "c.GIF: Unknown picture extension\n"
              "d.tga: Unknown picture extension\n"
              "e.txt: Unknown picture extension\n"
              "velmora-convert: --all-kinds opens TGA, QOI, TIFF and XBM pictures (1 picture)\n"
              "velmora-convert: --frames opens GIF, animated PNG and WebP files (3 pictures)\n"
              "velmora-convert: 0 converted, 5 failed\n");
}

// Two pictures that would write one file, or a file that would replace a picture, stop
// the batch before anything is made.
TEST(ConvertOptions, NameClashesStopTheBatchBeforeAnyWrite) {
    TempDir dir;
    std::filesystem::create_directory(dir / "sub");
    // Empty pictures are enough, since the clash is found from the names before any is converted.
    for (const char* name : {"a.png", "A.bmp", "sub/a.png", "b.png"})
        dir.write(name, "");
    // Names are compared without regard to case, as some file systems treat them: A.bmp would
    // write A.h and a.png a.h, and these count as one file, as do f and F. Paths are resolved
    // first, so sub/../a.png is seen to be the picture itself. Every clash gets its own line, as
    // the two previews in "." show.
    struct Case {
        Arguments arguments;
        std::string err;
    } cases[] = {
        {{"a.png", "b.png", "sub/a.png", "-d", "out"},
         "velmora-convert: a.png and sub/a.png would both write \"out/a.rgb565\"\n"},
        {{"b.png", "A.bmp", "a.png", "-d", "out", "--format", "c"},
         "velmora-convert: A.bmp and a.png would both write \"out/a.h\"\n"},
        {{"a.png", "b.png", "-d", ".", "--preview"},
         "velmora-convert: a.png would write \"./a.png\" over the picture a.png\n"
         "velmora-convert: b.png would write \"./b.png\" over the picture b.png\n"},
        {{"a.png", "-o", "sub/../a.png"}, "velmora-convert: a.png would write \"sub/../a.png\" over the picture a.png\n"},
        {{"a.png", "-o", "f", "--preview", "F"}, "velmora-convert: a.png would write \"F\" twice\n"},
    };
    for (const auto& c : cases) {
        const CliResult run = convert(dir, c.arguments);
        EXPECT_EQ(run.exit_code, 2) << joined(c.arguments);
        EXPECT_EQ(run.err, c.err + "velmora-convert: nothing was converted\n") << joined(c.arguments);
    }
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"A.bmp", "a.png", "b.png", "sub"}));
    // The picture is still empty, so the command lines that aimed at it did not write over it.
    EXPECT_EQ(text_of(dir / "a.png"), "");
}

// A program found on the search path, or nothing. The programs asked for here (a terminal
// recorder, a C compiler) are looked for on POSIX systems only.
std::string program_on_path(const std::string& name) {
#ifndef _WIN32
    // PATH may be unset, and getenv then gives null; the search runs over an empty string and
    // finds nothing.
    const char* path = std::getenv("PATH");
    for (std::string rest = path ? path : ""; !rest.empty();) {
        // Takes one folder at a time off the front: "/usr/bin:/bin" gives /usr/bin and leaves
        // "/bin". At the last folder there is no colon, so substr takes all that is left and the
        // rest becomes empty, which ends the loop.
        const auto colon = rest.find(':');
        const std::filesystem::path candidate = std::filesystem::path(rest.substr(0, colon)) / name;
        rest = colon == std::string::npos ? "" : rest.substr(colon + 1);
        // The first folder with a file this user may execute wins, as in a shell.
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
    }
#endif
    (void)name;
    // An empty result tells the callers to skip. On Windows it is the only result, because the
    // search is not compiled there.
    return {};
}

// On a terminal the batch keeps a count on one line and clears it before every other line.
// Binary output is not written into a terminal; text (a C header, a packed file's
// description) is, and so is anything when standard output goes elsewhere.
TEST(ConvertOptions, BinaryOutputIsRefusedOnATerminal) {
    // The rule is checked twice: first in the parser, which is told whether standard output is a
    // terminal, then in the real program, which has to find that out for itself.
    const struct {
        Arguments arguments;
        bool refused;
    } cases[] = {
        {{"a.png", "-o", "-"}, true},
        {{"a.png", "-o", "-", "--compress", "rle"}, true},
        {{"a.png", "-o", "f", "--preview", "-"}, true},
        {{"--frames", "a.gif", "-o", "-"}, true},
        {{"--inspect", "f.rgb565", "-o", "-"}, true},
        {{"a.png", "-o", "-", "--format", "c"}, false},
        {{"a.png", "-o", "-", "--format", "c", "--compress", "lz4"}, false},
        {{"--frames", "a.gif", "-o", "-", "--format", "c"}, false},
        {{"--inspect", "f.packed"}, false},
        {{"a.png", "b.png", "-d", "out", "--preview"}, false},
    };
    for (const auto& c : cases) {
        const cli::ParsedCommandLine on_terminal = cli::parse_command_line(c.arguments, true);
        // No exit status means that the command line was accepted and the program would go on; 2
        // is the refusal.
        EXPECT_EQ(on_terminal.exit_status, c.refused ? std::optional<int>(2) : std::nullopt) << joined(c.arguments);
        // The same arguments must pass when the output is no terminal, which shows that the
        // terminal was the sole reason for the refusal.
        EXPECT_FALSE(cli::parse_command_line(c.arguments, false).exit_status) << joined(c.arguments);
    }
    EXPECT_TRUE(cli::parse_command_line({"a.png", "-o", "-"}, true)
                    .err.starts_with("velmora-convert: -o - would write binary data to the terminal: redirect "
                                     "standard output to a file"));

    // The converter asks the system: on a terminal that script(1) gives it, and redirected.
    const std::string script = program_on_path("script");
    // Skipping returns from the test at once, but the parser's cases above have run by then and
    // their failures still count.
    if (script.empty())
        GTEST_SKIP() << "script(1), which gives the converter a terminal, is missing";
    TempDir dir;
    dir.write("empty.png", "");
    // script hands this to a shell, so the path is put in single quotes in case it holds spaces.
    const std::string converter = "'" VELMORA_CONVERT_EXE "' empty.png -o -";
    // -q keeps script's own messages out, -e makes it return the converter's exit status and -c
    // gives the command. The record of the session goes to /dev/null.
    const CliResult refused = testing::run_program(script, {"-qec", converter, "/dev/null"}, dir.path());
    EXPECT_EQ(refused.exit_code, 2);
    // Searched in the standard output of script, where the converter's error text arrives because
    // both its streams are the same terminal.
    EXPECT_NE(refused.out.find("velmora-convert: -o - would write binary data to the terminal"), std::string::npos)
        << refused.out;
    // The redirection is part of the quoted command, so the inner shell applies it: the
    // converter's standard output is a file while its errors still go to the terminal.
    const CliResult redirected = testing::run_program(script, {"-qec", converter + " > frame", "/dev/null"}, dir.path());
    EXPECT_EQ(redirected.exit_code, 0) << redirected.out;
    // A whole default frame, 240 x 220 x 2 bytes.
    EXPECT_EQ(read_bytes(dir / "frame").size(), 105600u);
    const CliResult header = testing::run_program(script, {"-qec", converter + " --format c", "/dev/null"}, dir.path());
    EXPECT_EQ(header.exit_code, 0) << header.out;
    // Part of the text is searched for and not the whole compared, as a terminal can change line
    // ends on the way.
    EXPECT_NE(header.out.find("const uint16_t"), std::string::npos);
}

TEST(ConvertOptions, ProgressOnlyOnATerminal) {
    const std::string script = program_on_path("script");
    if (script.empty())
        GTEST_SKIP() << "script(1), which gives the converter a terminal, is missing";
    TempDir dir;
    copy_batch(dir);
    // script runs the command line it is given through the shell.
    std::string command = "'" VELMORA_CONVERT_EXE "'";
    // The arguments are joined without quotes, which works because none of the batch's names or
    // options holds a space.
    for (const auto& argument : batch_with({"-d", "out", "-j", "1"}))
        command += " " + argument;
    const CliResult run = testing::run_program(script, {"-qec", command, "/dev/null"}, dir.path());
    // script merges both streams of the converter into what it prints.
    const std::string& shown = run.out;
    // The count starts with a carriage return, so each one is written over the one before. It
    // counts pictures finished, not pictures converted: it reaches 6/6 although one of them fails.
    EXPECT_NE(shown.find("\r1/6 pictures"), std::string::npos) << shown;
    EXPECT_NE(shown.find("\r6/6 pictures"), std::string::npos) << shown;
    EXPECT_NE(shown.find("c-broken.ppm: Invalid PNM header data"), std::string::npos);
    const std::string last = "velmora-convert: 5 converted, 1 failed";
    const auto at = shown.find(last);
    ASSERT_NE(at, std::string::npos);
    // "6/6 pictures" is 12 characters, so clearing it takes a return, 12 spaces and another
    // return, 14 characters just before the last line. A change in the number of pictures or in
    // the wording changes this width.
    EXPECT_EQ(shown.substr(at - 14, 14), "\r" + std::string(12, ' ') + "\r") << "the count is cleared first";
}

// The C header compiles, and its array holds the raw frame's words: in a little-endian
// program's memory its bytes are the raw frame's bytes in either byte order.
TEST(ConvertOptions, CHeaderCompilesToTheRawFrame) {
    const std::string compiler = program_on_path("cc");
    if (compiler.empty())
        GTEST_SKIP() << "no C compiler";
    TempDir dir;
    std::filesystem::copy_file(testing::testdata("pngsuite/basn2c08.png"), dir / "p.png");
    // The file's name has a space and starts with a digit, neither of which a C name allows, so
    // the program checks the names made from it. sizeof is taken of the whole two-dimensional
    // array, and a single fwrite puts out all 220 rows.
    dir.write("dump.c",
              "#include <stdio.h>\n#include \"2 sky.h\"\n"
              "int main(void) {\n"
              "  _Static_assert(FRAME_2_SKY_WIDTH == 240 && FRAME_2_SKY_HEIGHT == 220, \"size\");\n"
              "  fwrite(frame_2_sky, sizeof frame_2_sky, 1, stdout);\n  return 0;\n}\n");
    // In big-endian order a red pixel is F8 00 in the raw frame and the word 0x00F8 in the header,
    // which a little-endian machine stores as F8 00 again. The comparison therefore needs a
    // little-endian machine to run on.
    for (const char* order : {"little", "big"}) {
        // Both files get the same options, dithering included, so their pixels can be compared
        // exactly.
        const Arguments options{"--byte-order", order, "--dither", "ordered"};
        Arguments raw{"p.png", "-o", "raw"}, header{"p.png", "-o", "2 sky.h", "--format", "c"};
        raw.insert(raw.end(), options.begin(), options.end());
        header.insert(header.end(), options.begin(), options.end());
        ASSERT_EQ(convert(dir, raw).exit_code, 0);
        ASSERT_EQ(convert(dir, header).exit_code, 0);
        const std::string text = text_of(dir / "2 sky.h");
        EXPECT_NE(text.find("#ifndef FRAME_2_SKY_H"), std::string::npos);
        EXPECT_NE(text.find("const uint16_t frame_2_sky[220][240] = {"), std::string::npos);
        // -Werror turns any warning about the header into a failed build, and the check of the
        // error text below also catches notes that do not stop it.
        const CliResult build =
            testing::run_program(compiler, {"-std=c11", "-Wall", "-Wextra", "-Werror", "-o", "dump", "dump.c"}, dir.path());
        ASSERT_EQ(build.exit_code, 0) << order;
        ASSERT_EQ(build.err, "") << order;
        const CliResult dump = testing::run_program(dir / "dump", {}, dir.path());
        ASSERT_EQ(dump.exit_code, 0) << order;
        // Equality covers length as well as content: a row too many or too few in the array would
        // fail.
        EXPECT_EQ(dump.out, text_of(dir / "raw")) << order;
    }
}

}  // namespace
}  // namespace velmora
