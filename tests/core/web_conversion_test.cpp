// The web page's conversion in memory writes what velmora-convert -d writes: the same
// frame name, the same bytes, the same preview, or the converter's own message.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/error.h"
#include "support/run_converter.h"
#include "support/temp_dir.h"
#include "support/test_files.h"
#include "web/web_conversion.h"

namespace velmora {
namespace {

using Arguments = std::vector<std::string>;

// The name is passed apart from the corpus file, so a test can give a picture's bytes any
// extension, or none that is known.
web::WebConversion in_memory(const std::string& corpus_file, const std::string& name, const Arguments& options) {
    return web::convert_in_memory(testing::read_bytes(testing::testdata(corpus_file)), name, options);
}

TEST(WebConversion, WritesTheConvertersBytes) {
    const char* const pictures[] = {"jpeg/generated/testorig-444.jpg", "bmpsuite/g/rgb24.bmp",
                                    "pngsuite/basn6a08.png", "ico/generated/xterm-multi-size-depth.ico",
                                    "pnm/generated/comments-p6.ppm", "icns/rust-icns/ic07.icns"};
    // The empty set compares the defaults; the others mix byte order, colour order, dithering,
    // compression and C output, so that each picture goes through several ways of writing a frame.
    const Arguments option_sets[] = {
        {},
        {"--byte-order=big", "--dither=ordered", "--format=c"},
        {"--colour-order=bgr", "--dither=floyd-steinberg"},
        {"--compress=lz4", "--format=c"},
    };
    for (const char* picture : pictures) {
        for (const Arguments& options : option_sets) {
            const std::string name = std::filesystem::path(picture).filename().string();
            SCOPED_TRACE(name + " " + (options.empty() ? "" : options.front()));
            const testing::TempDir dir;
            // The picture is copied under its bare name, so that the converter and the conversion
            // in memory are given the same name and derive their output names from the same text.
            std::filesystem::copy_file(testing::testdata(picture), dir / name);
            Arguments arguments = options;
            // Here --preview takes no value and the name after it is the input picture. In the
            // clip test, which uses -o, a file name follows --preview.
            arguments.insert(arguments.end(), {"-d", "out", "--preview", name});
            const auto run = testing::convert(dir, arguments);
            ASSERT_EQ(run.exit_code, 0) << run.err;

            const web::WebConversion converted = in_memory(picture, name, options);
            // The converter's file is looked up by the name the conversion in memory chose, so
            // this checks the frame's name together with its bytes.
            const auto written = testing::read_bytes(dir / ("out/" + converted.frame_name));
            EXPECT_EQ(converted.frame, written);
            // The preview is named after the picture with its extension replaced: rgb24.bmp gives
            // out/rgb24.png.
            const std::string stem = std::filesystem::path(name).stem().string();
            EXPECT_EQ(converted.preview, testing::read_bytes(dir / ("out/" + stem + ".png")));
            // Without the preview (velmora.convert asks for none) the frame is the same.
            const web::WebConversion frame_only = web::convert_in_memory(
                testing::read_bytes(testing::testdata(picture)), name, options, /*with_preview=*/false);
            EXPECT_EQ(frame_only.frame, written);
            EXPECT_TRUE(frame_only.preview.empty());
        }
    }
}

// Only velmora's Error is caught; another exception escapes and fails the test. A conversion that
// succeeds returns "no error", which matches none of the expected messages.
std::string message_of(const std::string& corpus_file, const std::string& name, const Arguments& options) {
    try {
        (void)in_memory(corpus_file, name, options);
    } catch (const Error& e) {
        return e.what();
    }
    return "no error";
}

TEST(WebConversion, FailsInTheConvertersWords) {
    struct Case {
        const char* picture;
        const char* name;
        Arguments options;
        const char* message;
    };
    // An empty message marks a case whose expected text is taken from a run of the converter
    // instead of being written here.
    const Case cases[] = {
        {"pnm/generated/bad-height0.ppm", "bad.ppm", {}, ""},  // the converter's message, below
        {"pngsuite/basn6a08.png", "x.txt", {}, "Unknown picture extension"},
        {"pngsuite/basn6a08.png", "x.png", {"--dither=sideways"},
         "--dither is none, floyd-steinberg or ordered, not sideways"},
        {"pngsuite/basn6a08.png", "x.png", {"--sideways"}, "unknown option --sideways"},
        {"pngsuite/basn6a08.png", "x.png", {"--jobs=2"}, "--jobs is not an option of a conversion in memory"},
        {"pngsuite/basn6a08.png", "x.png", {"-o", "frame"}, "--output is not an option of a conversion in memory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string expected = c.message;
        if (expected.empty()) {
            const testing::TempDir dir;
            std::filesystem::copy_file(testing::testdata(c.picture), dir / c.name);
            const auto run = testing::convert(dir, {c.name, "-o", "frame"});
            // Only the first line of the error output is compared. Without a line break find()
            // gives npos and the whole output is kept.
            expected = run.err.substr(0, run.err.find('\n'));
        }
        EXPECT_EQ(message_of(c.picture, c.name, c.options), expected);
    }
}

// The page tells a bad option from a picture that cannot be converted by the error's kind.
TEST(WebConversion, ErrorsSayTheirKind) {
    // All cases use the same PNG bytes, so the name and the options alone decide the kind. Without
    // --frames a .gif name is an unknown extension, while .jpg is a known one and fails later, in
    // the conversion.
    const struct {
        const char* name;
        Arguments options;
        ErrorKind kind;
    } cases[] = {
        {"x.png", {"--dither=sideways"}, ErrorKind::Usage},
        {"x.png", {"--jobs=2"}, ErrorKind::Usage},
        {"x.png", {"--fps", "5"}, ErrorKind::Usage},
        {"x.gif", {}, ErrorKind::UnknownExtension},
        {"x.jpg", {}, ErrorKind::Conversion},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            (void)in_memory("pngsuite/basn6a08.png", c.name, c.options);
            // Reached only if nothing was thrown. It records the failure and lets the remaining
            // cases run.
            ADD_FAILURE() << "converted";
        } catch (const Error& e) {
            EXPECT_EQ(e.kind(), c.kind) << e.what();
            // A usage error is the problem alone, without the program's name or the usage lines.
            EXPECT_EQ(std::string(e.what()).find("velmora-convert"), std::string::npos);
        }
    }
}

// A clip (--frames) as velmora-convert --frames CLIP -o NAME --preview NAME.png writes it,
// NAME the name -d gives a still's frame.
TEST(WebConversion, WritesAClipsFramesAsTheConverterDoes) {
    const char* const clips[] = {"disposal.gif", "glass.png", "glass.webp"};
    const Arguments option_sets[] = {
        {"--frames"},
        {"--frames", "--fps=7", "--byte-order=big", "--dither=floyd-steinberg", "--format=c"},
        {"--frames", "--compress=lz4", "--delta", "--size=64x40", "--fit=cover", "--alpha=a8"},
        {"--frames", "--colour-order=bgr", "--compress=rle", "--format=c"},
    };
    for (const char* clip : clips) {
        for (const Arguments& options : option_sets) {
            SCOPED_TRACE(std::string(clip) + " " + options.back());
            const auto bytes = testing::read_bytes(std::string(VELMORA_TESTDATA_DIR) + "/../web/clips/" + clip);
            // The conversion in memory runs first because its frame_name is then given to the
            // converter as the -o name.
            const web::WebConversion converted = web::convert_in_memory(bytes, clip, options);

            const testing::TempDir dir;
            // Built from an iterator pair, the string keeps the clip's zero bytes, where a C
            // string would end at the first one.
            dir.write(clip, std::string(bytes.begin(), bytes.end()));
            Arguments arguments = options;
            arguments.insert(arguments.end(), {clip, "-o", converted.frame_name, "--preview", "preview.png"});
            const auto run = testing::convert(dir, arguments);
            ASSERT_EQ(run.exit_code, 0) << run.err;
            EXPECT_EQ(converted.frame, testing::read_bytes(dir / converted.frame_name));
            EXPECT_EQ(converted.preview, testing::read_bytes(dir / "preview.png"));
        }
    }
    // The frame's name drops the directory and the clip's extension, and the options choose the
    // new one: rgb565 by default, h for C output, vmpk for a compressed clip.
    const auto gif = testing::read_bytes(std::string(VELMORA_TESTDATA_DIR) + "/../web/clips/disposal.gif");
    EXPECT_EQ(web::convert_in_memory(gif, "a/disposal.gif", {"--frames"}).frame_name, "disposal.rgb565");
    EXPECT_EQ(web::convert_in_memory(gif, "disposal.gif", {"--frames", "--format=c"}).frame_name, "disposal.h");
    EXPECT_EQ(web::convert_in_memory(gif, "disposal.gif", {"--frames", "--compress=rle"}).frame_name, "disposal.vmpk");
    // The callback must report 1, 2, 3 and so on, one call a frame, since told is raised before
    // each comparison. It ends as the number of frames, so the uncompressed clip must hold told
    // times 105600 bytes.
    std::uint64_t told = 0;
    const auto without_preview = web::convert_in_memory(gif, "disposal.gif", {"--frames"}, false,
                                                        [&](std::uint64_t frames) { EXPECT_EQ(frames, ++told); });
    EXPECT_TRUE(without_preview.preview.empty());
    EXPECT_EQ(without_preview.frame.size(), told * 105600);
}

TEST(WebConversion, AClipFailsInTheConvertersWords) {
    const auto cut = testing::read_bytes(std::string(VELMORA_TESTDATA_DIR) + "/../web/clips/disposal-cut.gif");
    const testing::TempDir dir;
    dir.write("cut.gif", std::string(cut.begin(), cut.end()));
    const auto run = testing::convert(dir, {"--frames", "cut.gif", "-o", "out"});
    ASSERT_EQ(run.exit_code, 1);
    const std::string native = run.err.substr(0, run.err.find('\n'));
    // Makes sure the converter failed on a frame of the clip. Otherwise a message about something
    // else, such as a file it could not open, could become the expected text below.
    EXPECT_TRUE(native.starts_with("Frame ")) << native;
    struct Case {
        std::string name;
        Arguments options;
        std::string message;
    };
    // Every case is given the cut clip, yet only the first expects the frame's message: a bad
    // option or name must be reported ahead of the damage in the clip. The .jpg name, known for a
    // still, is unknown with --frames.
    const Case cases[] = {
        {"cut.gif", {"--frames"}, native},
        {"cut.gif", {"--frames", "--fps=0"}, "--fps takes a number from 1 to 1000, not 0"},
        {"cut.gif", {"--fps=5"}, "--fps goes with --frames"},
        {"cut.gif", {"--frames", "-d", "out"}, "--directory is not an option of a conversion in memory"},
        {"-", {"--frames"}, "--frames - reads standard input, which a conversion in memory does not have"},
        {"cut.jpg", {"--frames"}, "Unknown picture extension"},
    };
    for (const Case& c : cases) {
        // back() needs at least one option, which every case here has.
        SCOPED_TRACE(c.name + " " + c.options.back());
        std::string message = "no error";
        try {
            (void)web::convert_in_memory(cut, c.name, c.options);
        } catch (const Error& e) {
            message = e.what();
        }
        EXPECT_EQ(message, c.message);
    }
}

}  // namespace
}  // namespace velmora
