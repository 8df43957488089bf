// The web page's conversion in memory writes what velmora-convert -d writes: the same
// frame name, the same bytes, the same preview, or the converter's own message.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "cli/option_table.h"
#include "core/error.h"
#include "support/run_converter.h"
#include "support/temp_dir.h"
#include "support/test_files.h"
#include "web/web_conversion.h"

namespace velmora {
namespace {

using Arguments = std::vector<std::string>;

web::WebConversion in_memory(const std::string& corpus_file, const std::string& name, const Arguments& options) {
    return web::convert_in_memory(testing::read_bytes(testing::testdata(corpus_file)), name, options);
}

TEST(WebConversion, WritesTheConvertersBytes) {
    const char* const pictures[] = {"jpeg/generated/testorig-444.jpg", "bmpsuite/g/rgb24.bmp",
                                    "pngsuite/basn6a08.png", "ico/generated/xterm-multi-size-depth.ico",
                                    "pnm/generated/comments-p6.ppm", "icns/rust-icns/ic07.icns"};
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
            std::filesystem::copy_file(testing::testdata(picture), dir / name);
            Arguments arguments = options;
            arguments.insert(arguments.end(), {"-d", "out", "--preview", name});
            const auto run = testing::convert(dir, arguments);
            ASSERT_EQ(run.exit_code, 0) << run.err;

            const web::WebConversion converted = in_memory(picture, name, options);
            const auto written = testing::read_bytes(dir / ("out/" + converted.frame_name));
            EXPECT_EQ(converted.frame, written);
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

// What a still's conversion gives: its frame's name, frame and preview, or its message
// (the converter's lines, without the program's name on the second).
struct StillOutcome {
    std::string frame_name;
    std::vector<std::uint8_t> frame;
    std::vector<std::uint8_t> preview;
    std::string message;
    bool operator==(const StillOutcome&) const = default;
};

StillOutcome converted_by_program(const std::string& picture, const Arguments& options) {
    const std::string name = std::filesystem::path(picture).filename().string();
    const testing::TempDir dir;
    std::filesystem::copy_file(picture, dir / name);
    Arguments arguments = options;
    arguments.insert(arguments.end(), {"-d", "out", "--preview", "--", name});
    const auto run = testing::convert(dir, arguments);
    StillOutcome outcome;
    if (run.exit_code != 0) {
        // A usage error's text ends with the usage; a conversion's hint is its second line.
        std::string text = run.err;
        constexpr std::string_view program = "velmora-convert: ";
        if (text.starts_with(program))
            text.erase(0, program.size());
        if (const auto usage = text.find("\nUsage:"); usage != std::string::npos)
            text.erase(usage);
        if (const auto second = text.find("\n" + std::string(program)); second != std::string::npos)
            text.erase(second + 1, program.size());
        while (text.ends_with('\n'))
            text.pop_back();
        outcome.message = text;
        return outcome;
    }
    for (const auto& file : std::filesystem::directory_iterator(dir / "out")) {
        if (file.path().extension() == ".png") {
            outcome.preview = testing::read_bytes(file.path().string());
        } else {
            outcome.frame_name = file.path().filename().string();
            outcome.frame = testing::read_bytes(file.path().string());
        }
    }
    return outcome;
}

StillOutcome converted_in_memory(const std::string& picture, const Arguments& options) {
    StillOutcome outcome;
    try {
        const std::string name = std::filesystem::path(picture).filename().string();
        web::WebConversion conversion = web::convert_in_memory(testing::read_bytes(picture), name, options);
        outcome.frame_name = conversion.frame_name;
        outcome.frame = std::move(conversion.frame);
        outcome.preview = std::move(conversion.preview);
    } catch (const Error& e) {
        outcome.message = e.what();
    }
    return outcome;
}

// Every option of the table that shapes a still (all but --frames) with each of its
// choices, or the values below, on a picture that shows it: the page's conversion is the
// converter's, and the option changes what the converter writes, so that a conversion
// that left it out would be caught. An option the table gains needs its row here.
TEST(WebConversion, EveryOptionThatShapesAStillIsTheConverters) {
    const std::string jpeg = testing::testdata("jpeg/generated/testorig-444.jpg");  // 227 x 149
    const std::string alpha = testing::testdata("pngsuite/basn6a08.png");           // 32 x 32, translucent
    const std::string clips = std::string(VELMORA_TESTDATA_DIR) + "/../web/clips/";
    // The formats that index a palette need --palette; every other one is tried without.
    const std::vector<std::string> indexed = {"i1", "i2", "i4", "i8"};
    std::vector<std::string> direct;
    for (const cli::Choice& choice : cli::find_option("--pixel-format")->choices)
        if (std::find(indexed.begin(), indexed.end(), choice.name) == indexed.end() && choice.name != "planes")
            direct.emplace_back(choice.name);
    std::vector<std::string> palettes(cli::find_option("--palette")->named_values.begin(),
                                      cli::find_option("--palette")->named_values.end());
    struct Case {
        std::string option;
        std::vector<std::string> pictures;
        Arguments with = {};                 // what the option needs beside it to show
        std::vector<std::string> values = {};  // a Choice's are all its choices; a switch's is ""
        bool changes = true;                 // false where the option rightly changes nothing
    };
    const Case cases[] = {
        {"--byte-order", {jpeg}},
        {"--colour-order", {jpeg}},
        {"--dither", {jpeg}},
        {"--dither", {jpeg}, {"--pixel-format=mono"}},
        {"--dither", {jpeg}, {"--pixel-format=i4", "--palette=auto"}},
        {"--pixel-format", {jpeg, alpha}, {}, direct},
        {"--pixel-format", {jpeg}, {"--palette=auto"}, indexed},
        {"--pixel-format", {jpeg}, {"--palette=bwr"}, {"planes"}},
        {"--bit-order", {jpeg}, {"--pixel-format=mono"}},
        {"--bit-order", {jpeg}, {"--pixel-format=grey2"}},
        {"--bit-order", {jpeg}, {"--pixel-format=mono", "--scan=pages"}, {"msb"}},  // pages' own is lsb
        {"--bit-order", {jpeg}, {}, {"lsb"}},  // a usage error: an RGB565 word is no bits of pixels
        {"--scan", {jpeg}, {"--pixel-format=mono"}},
        {"--scan", {jpeg}, {"--pixel-format=grey4"}, {"pages"}},  // a usage error: only mono has pages
        {"--threshold", {jpeg}, {"--pixel-format=mono"}, {"64", "200", "0"}},
        {"--threshold", {jpeg}, {}, {"64"}},  // a usage error without mono
        {"--invert", {jpeg}, {"--pixel-format=mono"}, {""}},
        {"--invert", {jpeg}, {"--pixel-format=planes", "--palette=bwr"}, {""}},
        {"--palette", {jpeg}, {"--pixel-format=i4"}, palettes},
        {"--palette", {jpeg}, {"--pixel-format=planes"}, {"bwr", "bwy", "auto"}},
        {"--palette", {jpeg}, {}, {"bw"}},  // a usage error without an indexed format
        {"--format", {jpeg, alpha}, {"--alpha=a8"}},
        {"--format", {jpeg}, {"--pixel-format=mono", "--dither=atkinson"}},
        {"--format", {alpha}, {"--pixel-format=grey8", "--alpha=key=FF00FF"}},
        {"--compress", {jpeg}},
        {"--compress", {alpha}, {"--format=c", "--alpha=a8"}},
        // LVGL's images: an indexed one with its palette, and LVGL's own compression.
        {"--format", {jpeg}, {"--pixel-format=i4", "--palette=auto"}},
        {"--compress", {alpha}, {"--format=lvgl-bin", "--pixel-format=argb8888"}},
        // A still has no frame before it to differ from.
        {"--delta", {jpeg}, {"--compress=lz4"}, {""}, false},
        {"--delta", {jpeg}, {}, {""}},  // a usage error without --compress
        {"--fps", {jpeg}, {}, {"12"}},  // a usage error without --frames
        {"--size", {jpeg, alpha}, {}, {"64x40", "240x220", "13x300", "0x10"}},
        {"--fit", {jpeg}, {"--size=64x40"}},
        {"--anchor", {jpeg}, {"--size=64x40", "--fit=none"}},
        {"--anchor", {alpha}},
        {"--background", {alpha}, {}, {"102030", "00ff00", "12345"}},
        {"--rotate", {jpeg, alpha}},
        {"--flip", {jpeg}},
        {"--orient", {testing::testdata("jpeg/pillow/hopper_orientation_6.jpg")}},
        {"--alpha", {alpha}, {}, {"key=FF00FF", "key=FF00FF,200", "a8", "a9"}},
        {"--alpha", {alpha}, {"--size=100x80", "--fit=cover", "--anchor=centre", "--rotate=90", "--flip=h"}, {"a8"}},
        // A few panels of each kind ("list" prints the table instead of converting).
        {"--display", {jpeg, alpha}, {}, {"ssd1306-128x64", "st7789-240x320", "ili9488-480x320", "epd-2.9-bwr",
                                          "epd-5.65-acep7", "nope"}},
        // Every value of the panel given beside it: the panel changes nothing.
        {"--display", {jpeg}, {"--byte-order=little", "--size=64x40"}, {"st7789-240x320"}, false},
        {"--all-kinds",
         {testing::testdata("tga/generated/top-left.tga"), testing::testdata("qoi/generated/basn6a08.qoi"),
          testing::testdata("tiff/generated/rgb-planes-packbits.tiff"), testing::testdata("xbm/generated/pillow-testorig.xbm"),
          clips + "glass.webp", clips + "disposal.gif"},
         {"--size=64x40", "--orient=exif"},
         {""}},
    };
    std::set<std::string> covered;
    for (const Case& c : cases) {
        const cli::OptionInfo* option = cli::find_option(c.option);
        ASSERT_NE(option, nullptr) << c.option;
        covered.insert(c.option);
        std::vector<std::string> values = c.values;
        if (values.empty())
            for (const cli::Choice& choice : option->choices)
                values.emplace_back(choice.name);
        for (const std::string& picture : c.pictures) {
            const StillOutcome without = converted_by_program(picture, c.with);
            for (const std::string& value : values) {
                Arguments arguments = c.with;
                arguments.push_back(value.empty() ? c.option : c.option + "=" + value);
                SCOPED_TRACE(std::filesystem::path(picture).filename().string() + " " + ::testing::PrintToString(arguments));
                const StillOutcome native = converted_by_program(picture, arguments);
                const StillOutcome in_memory = converted_in_memory(picture, arguments);
                EXPECT_EQ(in_memory.message, native.message);
                EXPECT_EQ(in_memory.frame_name, native.frame_name);
                EXPECT_TRUE(in_memory.frame == native.frame) << "the frames differ";
                EXPECT_TRUE(in_memory.preview == native.preview) << "the previews differ";
                if (c.changes && value != option->fallback) {
                    EXPECT_FALSE(native == without) << "the option changes nothing here";
                }
            }
        }
    }
    for (const cli::OptionInfo& option : cli::option_table())
        if (option.shapes_output && option.name != "--frames") {
            EXPECT_TRUE(covered.count(std::string(option.name))) << option.name << " has no case here";
        }
}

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
    const Case cases[] = {
        {"pnm/generated/bad-height0.ppm", "bad.ppm", {}, ""},  // the converter's message, below
        {"pngsuite/basn6a08.png", "x.txt", {}, "Unknown picture extension"},
        // With the converter's second line where another option opens the kind.
        {"pngsuite/basn6a08.png", "x.gif", {}, "Unknown picture extension\n--frames opens GIF, animated PNG and WebP files"},
        {"pngsuite/basn6a08.png", "x.tga", {}, "Unknown picture extension\n--all-kinds opens TGA, QOI, TIFF and XBM pictures"},
        {"pngsuite/basn6a08.png", "x.png", {"--dither=sideways"},
         "--dither is none, floyd-steinberg, ordered or atkinson, not sideways"},
        // The page reads no files: a palette is one of the names.
        {"pngsuite/basn6a08.png", "x.png", {"--pixel-format=i4", "--palette=colours.gpl"},
         "--palette colours.gpl would be read from a file, which a conversion in memory does not have: give auto, "
         "auto-per-frame, bw, bwr, bwy, grey4, acep7 or spectra6"},
        {"pngsuite/basn6a08.png", "x.png", {"--palette", "bw.png"},
         "--palette bw.png would be read from a file, which a conversion in memory does not have: give auto, "
         "auto-per-frame, bw, bwr, bwy, grey4, acep7 or spectra6"},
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
            expected = run.err.substr(0, run.err.find('\n'));
        }
        EXPECT_EQ(message_of(c.picture, c.name, c.options), expected);
    }
}

// The page tells a bad option from a picture that cannot be converted by the error's kind.
TEST(WebConversion, ErrorsSayTheirKind) {
    const struct {
        const char* name;
        Arguments options;
        ErrorKind kind;
    } cases[] = {
        {"x.png", {"--dither=sideways"}, ErrorKind::Usage},
        {"x.png", {"--jobs=2"}, ErrorKind::Usage},
        {"x.png", {"--fps", "5"}, ErrorKind::Usage},
        {"x.png", {"--palette=colours.gpl"}, ErrorKind::Usage},
        {"x.gif", {}, ErrorKind::UnknownExtension},
        {"x.jpg", {}, ErrorKind::Conversion},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            (void)in_memory("pngsuite/basn6a08.png", c.name, c.options);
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
            const web::WebConversion converted = web::convert_in_memory(bytes, clip, options);

            const testing::TempDir dir;
            dir.write(clip, std::string(bytes.begin(), bytes.end()));
            Arguments arguments = options;
            arguments.insert(arguments.end(), {clip, "-o", converted.frame_name, "--preview", "preview.png"});
            const auto run = testing::convert(dir, arguments);
            ASSERT_EQ(run.exit_code, 0) << run.err;
            EXPECT_EQ(converted.frame, testing::read_bytes(dir / converted.frame_name));
            EXPECT_EQ(converted.preview, testing::read_bytes(dir / "preview.png"));
        }
    }
    const auto gif = testing::read_bytes(std::string(VELMORA_TESTDATA_DIR) + "/../web/clips/disposal.gif");
    EXPECT_EQ(web::convert_in_memory(gif, "a/disposal.gif", {"--frames"}).frame_name, "disposal.rgb565");
    EXPECT_EQ(web::convert_in_memory(gif, "disposal.gif", {"--frames", "--format=c"}).frame_name, "disposal.h");
    EXPECT_EQ(web::convert_in_memory(gif, "disposal.gif", {"--frames", "--compress=rle"}).frame_name, "disposal.vmpk");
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
    EXPECT_TRUE(native.starts_with("Frame ")) << native;
    struct Case {
        std::string name;
        Arguments options;
        std::string message;
    };
    const Case cases[] = {
        {"cut.gif", {"--frames"}, native},
        {"cut.gif", {"--frames", "--fps=0"}, "--fps takes a number from 1 to 1000, not 0"},
        {"cut.gif", {"--fps=5"}, "--fps goes with --frames"},
        {"cut.gif", {"--frames", "-d", "out"}, "--directory is not an option of a conversion in memory"},
        {"-", {"--frames"}, "--frames - reads standard input, which a conversion in memory does not have"},
        {"cut.jpg", {"--frames"}, "Unknown picture extension"},
    };
    for (const Case& c : cases) {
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
