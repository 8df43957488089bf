#include "core/encoding/panels.h"

#include <array>

namespace velmora {
namespace {

using enum PixelFormat;

// OLEDs in pages: each byte a column of 8 pixels, bit 0 the top one.
constexpr PanelInfo oled(std::string_view name, int width, int height, std::string_view help) {
    return {name, width, height, Mono, Scan::Pages, BitOrder::Lsb, ByteOrder::Little, ColourOrder::Rgb, {}, help};
}

// Grey OLEDs: two pixels a byte, the high nibble the left one.
constexpr PanelInfo grey(std::string_view name, int width, int height, std::string_view help) {
    return {name, width, height, Grey4, Scan::Rows, BitOrder::Msb, ByteOrder::Little, ColourOrder::Rgb, {}, help};
}

// Colour TFTs over SPI. Their controllers' 16-bit interface over a byte-wide bus takes
// a pixel's high byte first (R4-R0 G5-G3, then G2-G0 B4-B0), so a frame sent to them byte
// after byte, by DMA or a bulk write, holds big-endian words.
constexpr PanelInfo tft(std::string_view name, int width, int height, std::string_view help) {
    return {name, width, height, Rgb565, Scan::Rows, BitOrder::Msb, ByteOrder::Big, ColourOrder::Rgb, {}, help};
}

// E-paper: 1 bit a pixel, 1 white, the leftmost pixel in the high bit; three-colour
// glass takes the black plane, then the red one.
constexpr PanelInfo paper(std::string_view name, int width, int height, std::string_view help) {
    return {name, width, height, Mono, Scan::Rows, BitOrder::Msb, ByteOrder::Little, ColourOrder::Rgb, {}, help};
}
constexpr PanelInfo paper_bwr(std::string_view name, int width, int height, std::string_view help) {
    return {name, width, height, Planes, Scan::Rows, BitOrder::Msb, ByteOrder::Little, ColourOrder::Rgb, "bwr", help};
}

constexpr std::array kPanels = {
    oled("ssd1306-128x64", 128, 64, "SSD1306 OLED, 0.96\", 128 x 64 in 8 pages"),
    oled("ssd1306-128x32", 128, 32, "SSD1306 OLED, 0.91\", 128 x 32 in 4 pages"),
    oled("sh1106-128x64", 128, 64,
         "SH1106 OLED, 1.3\": its RAM is 132 columns wide, the glass shows 128 from column 2; the frame is those 128"),
    oled("ssd1309-128x64", 128, 64, "SSD1309 OLED, 2.42\", SSD1306's pages"),
    grey("ssd1322-256x64", 256, 64, "SSD1322 OLED, 3.12\", 16 greys, the high nibble the left pixel"),
    grey("ssd1327-128x128", 128, 128, "SSD1327 OLED, 1.5\", 16 greys, the high nibble the left pixel (nibble remap on)"),
    tft("st7735-160x128", 160, 128, "ST7735 TFT, 1.8\", landscape"),
    tft("st7735-128x160", 128, 160, "ST7735 TFT, 1.8\", portrait"),
    tft("st7735-80x160", 80, 160, "ST7735 TFT, 0.96\""),
    tft("st7789-240x240", 240, 240, "ST7789 TFT, 1.3\" or 1.54\""),
    tft("st7789-240x320", 240, 320, "ST7789 TFT, 2.0\" or 2.4\""),
    tft("st7789-135x240", 135, 240, "ST7789 TFT, 1.14\""),
    tft("st7789-172x320", 172, 320, "ST7789 TFT, 1.47\""),
    tft("ili9341-320x240", 320, 240, "ILI9341 TFT, 2.4\" to 3.2\", landscape"),
    PanelInfo{"ili9488-480x320", 480, 320, Rgb666, Scan::Rows, BitOrder::Msb, ByteOrder::Little, ColourOrder::Rgb, {},
              "ILI9488 TFT, 3.5\": 18-bit colour over SPI, three bytes a pixel"},
    tft("gc9a01-240x240", 240, 240, "GC9A01 round TFT, 1.28\""),
    paper("epd-1.54-bw", 200, 200, "e-paper 1.54\", black and white"),
    paper_bwr("epd-1.54-bwr", 200, 200, "e-paper 1.54\", black, white and red"),
    paper("epd-2.13-bw", 250, 122, "e-paper 2.13\", black and white"),
    paper_bwr("epd-2.13-bwr", 250, 122, "e-paper 2.13\", black, white and red"),
    paper("epd-2.9-bw", 296, 128, "e-paper 2.9\", black and white"),
    paper_bwr("epd-2.9-bwr", 296, 128, "e-paper 2.9\", black, white and red"),
    paper("epd-4.2-bw", 400, 300, "e-paper 4.2\", black and white"),
    paper_bwr("epd-4.2-bwr", 400, 300, "e-paper 4.2\", black, white and red"),
    paper("epd-7.5-bw", 800, 480, "e-paper 7.5\", black and white"),
    paper_bwr("epd-7.5-bwr", 800, 480, "e-paper 7.5\", black, white and red"),
    PanelInfo{"epd-5.65-acep7", 600, 448, I4, Scan::Rows, BitOrder::Msb, ByteOrder::Little, ColourOrder::Rgb, "acep7",
              "e-paper 5.65\", seven colours, two pixels a byte"},
};

}  // namespace

std::span<const PanelInfo> panels() { return kPanels; }

const PanelInfo* panel_named(std::string_view name) {
    for (const PanelInfo& panel : kPanels)
        if (panel.name == name)
            return &panel;
    return nullptr;
}

std::string panel_layout(const PanelInfo& panel) {
    const PixelFormatInfo& info = pixel_format_info(panel.format);
    std::string layout;
    const auto add = [&](std::string_view part) { layout += (layout.empty() ? "" : ", ") + std::string(part); };
    if (info.takes(kTakesPages) || info.takes(kTakesBitOrder)) {
        add(panel.scan == Scan::Pages ? "pages" : "rows");
        add(panel.bit_order == BitOrder::Msb ? "msb" : "lsb");
    }
    if (info.takes(kTakesByteOrder))
        add(panel.byte_order == ByteOrder::Big ? "big-endian" : "little-endian");
    if (info.takes(kTakesColourOrder))
        add(panel.colour_order == ColourOrder::Bgr ? "bgr" : "rgb");
    if (!panel.palette.empty())
        add("palette " + std::string(panel.palette));
    return layout;
}

}  // namespace velmora
