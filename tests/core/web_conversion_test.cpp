// The web page's conversion in memory writes what velmora-convert -d writes: the same
// frame name, the same bytes, the same preview, or the converter's own message.
#include <gtest/gtest.h>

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
        }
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
            expected = run.err.substr(0, run.err.find('\n'));
        }
        EXPECT_EQ(message_of(c.picture, c.name, c.options), expected);
    }
}

}  // namespace
}  // namespace velmora
