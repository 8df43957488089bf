#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "core/color.h"
#include "core/image.h"
#include "core/painted_image.h"

namespace velmora {

// The area-averaging shrink of a source_width x source_height image to `destination`,
// fed rows (or scattered pixels of rows) in any order: every destination pixel is the
// average of the source pixels it covers, each weighted by how much of it is covered.
// Weights are exact fractions and the average is rounded once at the end, so the order
// of the rows changes nothing. Alpha is ignored.
class AreaShrink {
public:
    AreaShrink(int source_width, int source_height, Size destination);
    // Only the destination pixels inside `window` are made; result() holds them alone.
    AreaShrink(int source_width, int source_height, Size destination, Rect window);
    void add_row(int y, const std::uint32_t* pixels);
    void add_scattered(int y, int first, int step, const std::uint32_t* pixels);
    // Takes over the rows that another shrink of the same image took.
    void merge(AreaShrink&& other);
    // The window's colours (byte 3 zero), row-major.
    std::vector<TColor> result() const;

private:
    struct FreeSums {
        void operator()(std::uint64_t* sums) const { std::free(sums); }
    };
    // Weighted sums per destination pixel, 3 channels, of the destination rows first to
    // end (exclusive) that any source row was added to. They are made zeroed on demand,
    // so a page that no row is added to stays untouched: each decoder of a large picture
    // adds only its own part of the rows.
    struct Sums {
        std::unique_ptr<std::uint64_t[], FreeSums> values;
        int first = 0, end = 0;
    };

    void add_column_sums(int y);
    bool reaches_window(int y) const;
    const std::uint64_t* sums_of_row(const Sums& sums, int k) const {
        return sums.values.get() + std::size_t(k) * row_sums_.size();
    }

    int source_width_, source_height_;
    Size destination_;
    Rect window_;
    std::vector<int> first_column_;           // per window column: first source column
    std::vector<int> column_count_;           // and how many it covers
    std::vector<std::uint32_t> column_weight_;  // their overlaps, one run per destination column
    std::vector<std::uint32_t> row_sums_;     // one row's weighted sums per destination column, 3 channels
    // Where a destination column covers few source columns, a row's pixels are spread into
    // three 21-bit lanes of a 64-bit word each, so that one multiply weighs all three.
    bool in_lanes_ = false;
    std::vector<std::uint64_t> lanes_;
    Sums sums_;                               // of the rows added here
    std::vector<Sums> merged_;                // taken over from other shrinks
};

// Resamples an image to width x height by area averaging (see AreaShrink).
std::vector<TColor> shrink_area_average(const Image& image, int width, int height);

}  // namespace velmora
