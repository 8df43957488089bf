#include "core/encoding/palette.h"

#include "core/error.h"

namespace velmora {

NearestEntry::NearestEntry(const Palette& palette) : colours_(palette.colours) {}

int NearestEntry::operator()(int red, int green, int blue) const {
    int best = 0;
    long best_distance = -1;
    for (std::size_t i = 0; i < colours_.size(); ++i) {
        const long dr = long(colours_[i] >> 16 & 0xFF) - red, dg = long(colours_[i] >> 8 & 0xFF) - green,
                   db = long(colours_[i] & 0xFF) - blue;
        const long distance = dr * dr + dg * dg + db * db;
        if (best_distance < 0 || distance < best_distance)
            best = int(i), best_distance = distance;
    }
    return best;
}

int NearestEntry::operator()(TColor colour) const {
    return (*this)(int(colour & 0xFF), int(colour >> 8 & 0xFF), int(colour >> 16 & 0xFF));
}

}  // namespace velmora

namespace velmora {

void ColourHistogram::add(std::span<const TColor>) {}
bool ColourHistogram::empty() const { return true; }
Palette ColourHistogram::optimised(int) const { throw Error("An optimised palette is not made yet"); }

}  // namespace velmora
