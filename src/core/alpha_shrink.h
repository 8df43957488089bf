#pragma once

#include <cstdint>
#include <vector>

#include "core/painted_image.h"

namespace velmora {

// The area-averaging shrink (see AreaShrink) of an image whose transparency is kept:
// alpha is averaged like a colour, and each colour is weighted by its alpha, so that the
// colour of a hidden pixel does not bleed into its visible neighbours. Only the
// destination pixels inside the window are made.
class AlphaAreaShrink {
public:
    AlphaAreaShrink(int source_width, int source_height, Size destination, Rect window);
    // The pixels of source row y at the listed columns (pixels[x] for each column x).
    void add(int y, const std::vector<int>& columns, const std::uint32_t* pixels);
    // Takes over the rows that another shrink of the same image took.
    void merge(const AlphaAreaShrink& other);
    // The window's pixels, 0xAABBGGRR, row-major; a pixel without alpha is 0.
    std::vector<std::uint32_t> result() const;

private:
    int source_width_, source_height_;
    Size destination_;
    Rect window_;
    std::vector<std::uint64_t> row_sums_;  // one source row's weighted sums: alpha, then colours times alpha
    std::vector<std::uint64_t> sums_;      // per window pixel, the same four
};

}  // namespace velmora
