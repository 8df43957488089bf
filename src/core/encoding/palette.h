#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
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

// A palette file, told by its content, not its name:
//   a PNG (its signature): the colours of its PLTE chunk;
//   a GIMP palette: first line "GIMP Palette", then "R G B [name]" lines in decimal, with
//     "Name:" and "Columns:" lines, # comments and blank lines allowed;
//   anything else, a list of colours, one a line: RRGGBB in hex, optionally written #RRGGBB
//     or 0xRRGGBB, or AARRGGBB as Paint.NET writes them (the alpha ignored); a name may
//     follow after a space. Blank lines, lines starting with ';', and lines starting with
//     '#' not followed by a hex digit are comments ("#abc" is an error, not a comment).
// Throws Error naming the file and the line (or what is wrong) for anything else, an empty
// palette or more than 256 colours.
Palette read_palette_file(std::span<const std::uint8_t> bytes, const std::string& file_name);

// Counts colours for an optimised palette: add every pixel (or a frame's pixels of a
// clip) and ask for the palette; deterministic for the same colours in any order, added
// to one histogram or to several merged in any order. Memory is bounded, whatever is
// added: a count and a sum of each channel for every 5-5-5-bit bin (1 MiB), and while
// there are at most 16384 distinct colours, those colours and their counts (512 KiB more).
class ColourHistogram {
public:
    // Colours with alpha in byte 3; only their RGB is counted (weight 1 each).
    void add(std::span<const TColor> colours);
    // Adds what another histogram counted (one filled by another thread, say).
    void add(const ColourHistogram& other);
    bool empty() const;
    // At most `count` colours (1 to 256; a power of two for the indexed formats) that
    // represent the added colours with little squared RGB error; exactly the distinct
    // colours when there are no more than `count`; black alone for an empty histogram.
    // Entries are ordered darkest first: by (19595 R + 38470 G + 7471 B), then by 0xRRGGBB.
    // Made by median cut (the box of the largest squared error split where its two halves'
    // errors add up to the least) and then Lloyd's iterations, on the exact colours while
    // they are kept and on the bins' means after. Throws Error for another count.
    Palette optimised(int count) const;

private:
    struct Bin {
        std::uint64_t count, red, green, blue;
    };
    struct ExactColour {
        std::uint32_t colour;  // 0xRRGGBB + 1; 0 for a free slot
        std::uint64_t count;
    };
    void add_run(TColor colour, std::uint64_t count);
    void track_exact(std::uint32_t rgb, std::uint64_t count);
    // Past the colours kept exactly, the bins alone stand for the picture.
    void forget_exact();

    std::vector<Bin> bins_;           // empty until something is added
    std::vector<ExactColour> exact_;  // an open-addressed table, emptied when too many
    int exact_count_ = 0;
    bool too_many_exact_ = false;
};

// Finds the nearest entry of a palette by squared RGB distance, ties to the lower index.
// Safe to call from several threads at once: answers are remembered in a small table of
// atomic words, each holding a colour and its entry.
class NearestEntry {
public:
    explicit NearestEntry(const Palette& palette);
    NearestEntry(const NearestEntry& other);
    NearestEntry& operator=(const NearestEntry& other);
    NearestEntry(NearestEntry&&) noexcept;
    NearestEntry& operator=(NearestEntry&&) noexcept;
    ~NearestEntry();

    int operator()(int red, int green, int blue) const;
    int operator()(TColor colour) const;

private:
    int search(int red, int green, int blue) const;
    void fill_cache();

    std::vector<std::uint32_t> colours_;
    // The entries ordered by green (then index), each with its channels and index, for a
    // search that stops once green alone is farther than the best found.
    struct Entry {
        std::int32_t green, red, blue, index;
    };
    std::vector<Entry> by_green_;
    std::uint16_t first_at_green_[257] = {};               // the first of by_green_ with green >= g
    std::unique_ptr<std::atomic<std::uint32_t>[]> cache_;  // colour << 8 | index
};

}  // namespace velmora
