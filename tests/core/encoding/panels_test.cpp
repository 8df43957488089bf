// The panel table: each panel's frame as its controller takes it.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/encoding/palette.h"
#include "core/encoding/panels.h"

namespace velmora {
namespace {

// Name, size, format and layout, as --display list prints them.
std::string row(const PanelInfo& panel) {
    return std::string(panel.name) + " " + std::to_string(panel.width) + "x" + std::to_string(panel.height) + " " +
           std::string(pixel_format_info(panel.format).name) + " " + panel_layout(panel);
}

TEST(Panels, EachPanelsFrame) {
    const char* const expected[] = {
        "ssd1306-128x64 128x64 mono pages, lsb",
        "ssd1306-128x32 128x32 mono pages, lsb",
        "sh1106-128x64 128x64 mono pages, lsb",
        "ssd1309-128x64 128x64 mono pages, lsb",
        "ssd1322-256x64 256x64 grey4 rows, msb",
        "ssd1327-128x128 128x128 grey4 rows, msb",
        "st7735-160x128 160x128 rgb565 big-endian, rgb",
        "st7735-128x160 128x160 rgb565 big-endian, rgb",
        "st7735-80x160 80x160 rgb565 big-endian, rgb",
        "st7789-240x240 240x240 rgb565 big-endian, rgb",
        "st7789-240x320 240x320 rgb565 big-endian, rgb",
        "st7789-135x240 135x240 rgb565 big-endian, rgb",
        "st7789-172x320 172x320 rgb565 big-endian, rgb",
        "ili9341-320x240 320x240 rgb565 big-endian, rgb",
        "ili9488-480x320 480x320 rgb666 rgb",
        "gc9a01-240x240 240x240 rgb565 big-endian, rgb",
        "epd-1.54-bw 200x200 mono rows, msb",
        "epd-1.54-bwr 200x200 planes rows, msb, palette bwr",
        "epd-2.13-bw 250x122 mono rows, msb",
        "epd-2.13-bwr 250x122 planes rows, msb, palette bwr",
        "epd-2.9-bw 296x128 mono rows, msb",
        "epd-2.9-bwr 296x128 planes rows, msb, palette bwr",
        "epd-4.2-bw 400x300 mono rows, msb",
        "epd-4.2-bwr 400x300 planes rows, msb, palette bwr",
        "epd-7.5-bw 800x480 mono rows, msb",
        "epd-7.5-bwr 800x480 planes rows, msb, palette bwr",
        "epd-5.65-acep7 600x448 i4 rows, msb, palette acep7",
    };
    ASSERT_EQ(panels().size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i)
        EXPECT_EQ(row(panels()[i]), expected[i]);
}

// Names are unique and found; every palette a panel names is one of the named palettes and
// fits its format; the help names the controller or the glass.
TEST(Panels, NamesAndPalettesHold) {
    std::set<std::string_view> names;
    for (const PanelInfo& panel : panels()) {
        SCOPED_TRACE(std::string(panel.name));
        EXPECT_TRUE(names.insert(panel.name).second);
        EXPECT_EQ(panel_named(panel.name), &panel);
        EXPECT_FALSE(panel.help.empty());
        const PixelFormatInfo& info = pixel_format_info(panel.format);
        EXPECT_EQ(info.has_palette(), !panel.palette.empty());
        if (!panel.palette.empty()) {
            const Palette palette = named_palette(std::string(panel.palette));
            ASSERT_FALSE(palette.colours.empty());
            EXPECT_LE(palette.colours.size(), std::size_t(1) << info.index_bits);
        }
    }
    EXPECT_EQ(panel_named("list"), nullptr);
    EXPECT_EQ(panel_named("SSD1306-128x64"), nullptr);  // the command line folds the case, not the table
}

}  // namespace
}  // namespace velmora
