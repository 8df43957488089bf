#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/color.h"

namespace velmora {

// The colours of an indexed frame, entry 0 first: 0xRRGGBB each (no alpha), at most 256.
struct Palette {
    std::vector<std::uint32_t> colours;
    bool operator==(const Palette&) const = default;
};

// The fixed palettes --palette names: bw, bwr, bwy, grey4, acep7, spectra6 (pure colours,
// indices in the order of their names); empty for any other name.
Palette named_palette(std::string_view name);
std::span<const std::string_view> palette_names();

// A palette file: a GIMP palette (.gpl), a text file of RRGGBB lines (# comments and
// blank lines allowed), or a PNG whose PLTE chunk is used. Throws Error naming the file
// and the line (or what is wrong) for anything else, an empty palette or more than 256 colours.
Palette read_palette_file(std::span<const std::uint8_t> bytes, const std::string& file_name);

// Counts colours for an optimised palette: add every pixel (or a frame's pixels of a
// clip) and ask for the palette; deterministic for the same colours in any order.
class ColourHistogram {
public:
    // Colours with alpha in byte 3; only their RGB is counted (weight 1 each).
    void add(std::span<const TColor> colours);
    bool empty() const;
    // At most `count` colours (a power of two from 2 to 256) that represent the added
    // colours with little error; fewer when there are fewer distinct colours.
    Palette optimised(int count) const;

private:
    // Implementation's own; a fixed-size table keeps memory bounded whatever the picture.
    std::vector<std::uint32_t> counts_;
};

// Finds the nearest entry of a palette by squared RGB distance, ties to the lower index.
class NearestEntry {
public:
    explicit NearestEntry(const Palette& palette);
    int operator()(int red, int green, int blue) const;
    int operator()(TColor colour) const;

private:
    std::vector<std::uint32_t> colours_;
};

}  // namespace velmora
