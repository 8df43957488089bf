// gdk-pixbuf's GIF test suite (Debian's gdk-pixbuf-tests): every file of it read as
// --frames reads a clip, and compared with the frames, delays and loop count its
// description expects (its TESTS list leaves out some that gdk-pixbuf itself fails; they
// are run here all the same, except those that browsers read otherwise, named below).

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/animation/frame_source.h"
#include "core/error.h"
#include "support/test_files.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

// A test's description: "[section]" lines, then "key = value" lines; '#' starts a comment.
using Description = std::map<std::string, std::map<std::string, std::string>>;

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r");
    const auto last = text.find_last_not_of(" \t\r");
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

Description read_description(const fs::path& path) {
    Description description;
    std::ifstream in(path);
    std::string section;
    for (std::string line; std::getline(in, line);) {
        line = trimmed(line);
        if (line.empty() || line[0] == '#')
            continue;
        if (line.front() == '[' && line.back() == ']') {
            section = line.substr(1, line.size() - 2);
        } else if (const auto equals = line.find('='); equals != std::string::npos) {
            description[section][trimmed(line.substr(0, equals))] = trimmed(line.substr(equals + 1));
        }
    }
    return description;
}

std::vector<std::string> listed(const std::string& list) {
    std::vector<std::string> items;
    for (std::size_t at = 0; at < list.size();) {
        const auto comma = std::min(list.find(',', at), list.size());
        if (const std::string item = trimmed(list.substr(at, comma - at)); !item.empty())
            items.push_back(item);
        at = comma + 1;
    }
    return items;
}

// Pixels as the suite stores them: R, G, B, A bytes; the colour of a transparent pixel
// is left open, so it is made 0 on both sides.
std::vector<std::uint32_t> suite_pixels(const std::vector<std::uint8_t>& bytes) {
    std::vector<std::uint32_t> pixels;
    for (std::size_t i = 0; i + 3 < bytes.size(); i += 4)
        pixels.push_back(bytes[i + 3] == 0 ? 0
                                           : std::uint32_t(bytes[i]) | std::uint32_t(bytes[i + 1]) << 8 |
                                                 std::uint32_t(bytes[i + 2]) << 16 | std::uint32_t(bytes[i + 3]) << 24);
    return pixels;
}

std::vector<std::uint32_t> shown_pixels(const Canvas& canvas) {
    std::vector<std::uint32_t> pixels = canvas.pixels;
    for (std::uint32_t& p : pixels)
        p = p >> 24 == 0 ? 0 : p;
    return pixels;
}

// The suite's "loop-count" is the looping block's value ("infinite" for 0), 0 where the
// file has none; plays() counts the first play too, 0 for ever.
std::uint32_t expected_plays(const std::string& loop_count) {
    return loop_count == "infinite" ? 0 : std::uint32_t(std::stoul(loop_count)) + 1;
}

// Where the suite gives no delay the file has none, shown as a delay of 0 is: 100 ms.
int expected_delay_ms(const std::map<std::string, std::string>& frame) {
    const auto delay = frame.find("delay");
    const int ms = delay == frame.end() ? 0 : std::stoi(delay->second) * 10;
    return ms <= 10 ? 100 : ms;
}

// Where the suite expects what browsers do not do, and so the converter does not either:
// images without a delay between them shown as one frame (browsers show each image for
// at least 100 ms: a frame of its own). gdk-pixbuf leaves these out of its run too.
const std::set<std::string> kImagesAsOneFrame = {
    "animation-multi-image", "animation-multi-image-explicit-zero-delay", "dispose-restore-previous",
    "high-color", "images-combine", "images-overlap"};
// A GIF without a looping block plays once in browsers, as here; the suite loops this one
// for ever.
const std::set<std::string> kPlaysOnce = {"gif87a-animation"};

// Each test's description says what a decoder gives: a screen of no size is refused; a
// list of frames is what is on screen frame by frame, with each delay (in hundredths) and
// the loop count; an empty list leaves the result open (a file no decoder agrees on),
// where the file is decoded or refused, never more. Returns the frames compared.
std::size_t check_test(const fs::path& suite, const fs::path& path) {
    Description description = read_description(path);
    auto& config = description["config"];
    const int width = std::stoi(config["width"]), height = std::stoi(config["height"]);
    const std::vector<std::string> frames = listed(config["frames"]);
    std::vector<Canvas> canvases;
    std::vector<int> delays;
    std::uint32_t plays = 0;
    std::string error;
    try {
        const auto source = open_frame_source((suite / config["input"]).string());
        while (source->next()) {
            canvases.push_back(source->canvas());
            delays.push_back(source->delay_ms());
        }
        plays = source->plays();
    } catch (const Error& e) {
        error = e.what();
    }
    if (width == 0 || height == 0) {
        EXPECT_FALSE(error.empty());
        return 0;
    }
    if (frames.empty())
        return 0;
    EXPECT_EQ(error, "");
    EXPECT_EQ(canvases.size(), frames.size());
    if (!kPlaysOnce.contains(path.stem().string()))
        EXPECT_EQ(plays, expected_plays(config["loop-count"]));
    else
        EXPECT_EQ(plays, 1u);
    std::size_t compared = 0;
    for (std::size_t k = 0; k < std::min(frames.size(), canvases.size()); ++k) {
        SCOPED_TRACE(frames[k]);
        const auto& frame = description[frames[k]];
        EXPECT_EQ(canvases[k].width, width);
        EXPECT_EQ(canvases[k].height, height);
        EXPECT_EQ(shown_pixels(canvases[k]), suite_pixels(testing::read_bytes((suite / frame.at("pixels")).string())));
        EXPECT_EQ(delays[k], expected_delay_ms(frame));
        ++compared;
    }
    return compared;
}

TEST(GifTestSuite, EveryFileGivesTheFramesItsDescriptionExpects) {
    const fs::path suite = VELMORA_GIF_TEST_SUITE_DIR;
    if (!fs::is_directory(suite))
        GTEST_SKIP() << "no gdk-pixbuf GIF test suite at " << suite.string()
                     << ": install Debian's gdk-pixbuf-tests (scripts/install-deps does)";
    std::vector<fs::path> descriptions;
    for (const auto& entry : fs::directory_iterator(suite))
        if (entry.path().extension() == ".conf")
            descriptions.push_back(entry.path());
    std::sort(descriptions.begin(), descriptions.end());
    ASSERT_GE(descriptions.size(), 80u) << "an incomplete suite in " << suite.string();
    std::size_t compared = 0;
    for (const fs::path& path : descriptions) {
        SCOPED_TRACE(path.stem().string());
        if (!kImagesAsOneFrame.contains(path.stem().string()))
            compared += check_test(suite, path);
    }
    RecordProperty("frames_compared", int(compared));
}

}  // namespace
}  // namespace velmora
