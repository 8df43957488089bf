// --display: a panel's values as if given, each option beside it overriding its own, and
// --display list.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli/options.h"
#include "core/encoding/panels.h"

namespace velmora::cli {
namespace {

// Puts an input picture and an output file in front of the options, which makes a full command
// line of the few words a case is about. The vector is taken by value, so the insertion leaves the
// case's own list as it was.
ParsedCommandLine parsed(std::vector<std::string> options) {
    options.insert(options.begin(), {"a.png", "-o", "f"});
    return parse_command_line(options);
}

TEST(DisplayOptions, ListPrintsEveryPanelAndExits) {
    // The word list counts as a separate argument or after an equals sign, in capitals too, and
    // beside a picture that has no output named.
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{"--display", "list"},
                                                      {"--display=LIST", "a.png"}}) {
        const ParsedCommandLine command = parse_command_line(arguments);
        ASSERT_EQ(command.exit_status, 0);
        EXPECT_EQ(command.err, "");
        std::istringstream lines(command.out);
        std::string line;
        std::getline(lines, line);
        EXPECT_TRUE(line.starts_with("NAME ")) << line;
        // Rows are read in step with panels(), so they must come in that order; the heading has
        // already been consumed.
        for (const PanelInfo& panel : panels()) {
            ASSERT_TRUE(std::getline(lines, line));
            // The added space makes the match cover the whole name: a row for a longer name that
            // merely begins with this one fails.
            EXPECT_TRUE(line.starts_with(std::string(panel.name) + " ")) << line;
            EXPECT_NE(line.find(panel_layout(panel)), std::string::npos) << line;
            EXPECT_TRUE(line.ends_with(panel.help)) << line;
        }
        EXPECT_FALSE(std::getline(lines, line));
    }
    const std::string out = parse_command_line({"--display", "list"}).out;
    // The runs of spaces pin the columns: 18 characters for the name (14 + 4 here), 10 for the
    // size (6 + 4 for 128x64, 7 + 3 for 240x320) and 9 for the format (4 + 5 for mono, 6 + 3 for
    // rgb565).
    EXPECT_NE(out.find("ssd1306-128x64    128x64    mono     pages, lsb"), std::string::npos) << out;
    EXPECT_NE(out.find("st7789-240x320    240x320   rgb565   big-endian, rgb"), std::string::npos) << out;
}

// A panel sets the frame's size and its pixels' format and layout; an option beside it
// sets its own value, and a preset value the format given takes no part in is left out.
TEST(DisplayOptions, PresetsAndOverrides) {
    struct Case {
        std::vector<std::string> options;
        Size size;
        PixelFormat format;
        PackLayout layout;
        std::size_t palette_colours = 0;
    };
    // Fields not named here keep their defaults, and the whole layout is compared below, so a
    // stray value in another field fails too.
    const PackLayout pages{.bit_order = BitOrder::Lsb, .scan = Scan::Pages};
    const PackLayout big{.byte_order = ByteOrder::Big};
    // The st7789 panel gives big-endian for rgb565, yet with grey8 the default layout, {}, is
    // expected; likewise mono on epd-2.9-bwr drops the panel's 3 colours to 0 while i2 keeps them.
    // Asking for little also expects {}, since that is the default byte order.
    const Case cases[] = {
        {{"--display", "ssd1306-128x32"}, {128, 32}, PixelFormat::Mono, pages},
        {{"--display", "st7789-240x320"}, {240, 320}, PixelFormat::Rgb565, big},
        {{"--display", "ST7789-240x320", "--byte-order", "little"}, {240, 320}, PixelFormat::Rgb565, {}},
        {{"--display", "st7789-240x320", "--colour-order", "bgr"}, {240, 320}, PixelFormat::Rgb565,
         {.byte_order = ByteOrder::Big, .colour_order = ColourOrder::Bgr}},
        {{"--display", "st7789-240x320", "--size", "100x50"}, {100, 50}, PixelFormat::Rgb565, big},
        {{"--display", "st7789-240x320", "--pixel-format", "grey8"}, {240, 320}, PixelFormat::Grey8, {}},
        {{"--display", "ssd1306-128x64", "--pixel-format", "rgb565"}, {128, 64}, PixelFormat::Rgb565, {}},
        {{"--display", "ssd1306-128x64", "--bit-order", "msb"}, {128, 64}, PixelFormat::Mono,
         {.bit_order = BitOrder::Msb, .scan = Scan::Pages}},
        {{"--display", "ssd1322-256x64"}, {256, 64}, PixelFormat::Grey4, {}},
        {{"--display", "ili9488-480x320"}, {480, 320}, PixelFormat::Rgb666, {}},
        {{"--display", "epd-2.9-bwr"}, {296, 128}, PixelFormat::Planes, {}, 3},
        {{"--display", "epd-2.9-bwr", "--pixel-format", "mono"}, {296, 128}, PixelFormat::Mono, {}},
        {{"--display", "epd-2.9-bwr", "--pixel-format", "i2"}, {296, 128}, PixelFormat::I2, {}, 3},
        {{"--display", "epd-5.65-acep7"}, {600, 448}, PixelFormat::I4, {}, 7},
        {{"--display", "epd-5.65-acep7", "--palette", "bw"}, {600, 448}, PixelFormat::I4, {}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.options));
        const ParsedCommandLine command = parsed(c.options);
        ASSERT_FALSE(command.exit_status) << command.err;
        const Encoding& encoding = command.options.encoding;
        EXPECT_EQ(encoding.placement.target, c.size);
        EXPECT_TRUE(encoding.placement.frame_is_target);
        EXPECT_EQ(encoding.pixels.format, c.format);
        EXPECT_TRUE(encoding.pixels.layout == c.layout);
        EXPECT_EQ(encoding.pixels.quantise.palette.colours.size(), c.palette_colours);
    }
}

TEST(DisplayOptions, UsageErrors) {
    // A panel's values join in these checks as if typed: planes is named in the message though the
    // panel gave it, and i4 lacks a palette because ssd1306-128x64 brings none.
    const struct {
        std::vector<std::string> options;
        std::string problem;
    } cases[] = {
        {{"--display", "ssd1306"}, "--display is ssd1306-128x64, ssd1306-128x32, "},
        {{"--display", "ssd1306-128x64", "--pixel-format", "i4"}, "--pixel-format i4 needs --palette"},
        {{"--display", "epd-2.9-bwr", "--alpha", "a8"}, "--alpha and --pixel-format planes cannot be combined"},
        {{"--display", "ssd1306-128x64", "--display", "st7789-240x240"}, "option --display is given twice"},
    };
    for (const auto& c : cases) {
        const ParsedCommandLine command = parsed(c.options);
        EXPECT_EQ(command.exit_status, 2);
        EXPECT_TRUE(command.err.starts_with("velmora-convert: " + c.problem)) << command.err;
    }
    // The first case above fixes how the list of names begins, this one how it ends, with the
    // refused value after it.
    const ParsedCommandLine unknown = parsed({"--display", "nope"});
    EXPECT_NE(unknown.err.find(", epd-5.65-acep7 or list, not nope\n"), std::string::npos) << unknown.err;
    // Built without parsed(), whose a.png and -o f would be put in front of the --inspect line.
    const ParsedCommandLine inspect = parse_command_line({"--inspect", "f", "-o", "p.png", "--display", "ssd1306-128x64"});
    EXPECT_TRUE(inspect.err.starts_with("velmora-convert: --inspect and --display cannot be combined")) << inspect.err;
}

}  // namespace
}  // namespace velmora::cli
