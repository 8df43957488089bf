#pragma once

#include <span>
#include <string>
#include <string_view>

#include "core/encoding/packer.h"
#include "core/encoding/pixel_format.h"

namespace velmora {

// A display panel as its controller takes a whole frame: the frame's size and how its
// pixels are stored and laid out. --display NAME stands for these values; each option
// given beside it overrides its own.
struct PanelInfo {
    std::string_view name;  // "ssd1306-128x64", "epd-2.9-bwr"
    int width = 0;
    int height = 0;
    PixelFormat format = PixelFormat::Rgb565;
    Scan scan = Scan::Rows;
    BitOrder bit_order = BitOrder::Msb;
    ByteOrder byte_order = ByteOrder::Little;
    ColourOrder colour_order = ColourOrder::Rgb;
    std::string_view palette = {};  // a named palette for indexed and planes formats; empty otherwise
    std::string_view help;          // the controller and the glass, in one line
};

// The table, in the order --display list prints it.
std::span<const PanelInfo> panels();
const PanelInfo* panel_named(std::string_view name);

// "pages, lsb", "rows, msb", "big-endian words", "planes of bwr": how a panel's pixels
// are laid out, for the list.
std::string panel_layout(const PanelInfo& panel);

}  // namespace velmora
