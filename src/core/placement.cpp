#include "core/placement.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "core/painting.h"

namespace velmora {

// Mirroring then turning by r equals turning by -r then mirroring, so two orientations
// compose by adding their turns, the later one's mirror reversing the earlier turns.
Orientation Orientation::then(Orientation next) const {
    const int turns = next.mirrored ? next.quarter_turns - quarter_turns : next.quarter_turns + quarter_turns;
    return {((turns % 4) + 4) % 4, mirrored != next.mirrored};
}

Orientation Orientation::inverse() const {
    return {mirrored ? quarter_turns : (4 - quarter_turns) % 4, mirrored};
}

void Orientation::map(int width, int height, int& x, int& y) const {
    if (mirrored)
        x = width - 1 - x;
    for (int turn = 0; turn < quarter_turns; ++turn) {
        // A quarter turn clockwise: row y becomes column height - 1 - y.
        const int turned_x = height - 1 - y;
        y = x;
        x = turned_x;
        std::swap(width, height);
    }
}

Orientation Orientation::from_exif(int value) {
    switch (value) {
        case 2: return {0, true};
        case 3: return {2, false};
        case 4: return {2, true};
        case 5: return {3, true};
        case 6: return {1, false};
        case 7: return {1, true};
        case 8: return {3, false};
        default: return {};
    }
}

Size fitted_size(int width, int height, Size target, Fit fit) {
    switch (fit) {
        case Fit::Contain:
            return destination_size(width, height, target.width, target.height);
        case Fit::Stretch:
            return target;
        case Fit::None:
            return {width, height};
        case Fit::Cover:
            break;
    }
    if (width <= 0 || height <= 0)
        return {std::max(width, 0), std::max(height, 0)};
    const std::int64_t w = width, h = height, tw = target.width, th = target.height;
    Size covering;
    if (w * th >= h * tw)
        covering = {int(w * th / h), target.height};
    else
        covering = {target.width, int(h * tw / w)};
    if (covering.width > width || covering.height > height)
        return {width, height};
    return covering;
}

Size anchored_offset(Size picture, Size target, Anchor anchor) {
    // 0 at the start of an axis, 1 in the middle, 2 at the end.
    const int column = int(anchor) % 3, row = int(anchor) / 3;
    auto along = [](int room, int place) {
        const std::int64_t offset = std::int64_t(room) * place;
        return int(offset >= 0 ? offset / 2 : -((-offset + 1) / 2));
    };
    return {along(target.width - picture.width, column), along(target.height - picture.height, row)};
}

}  // namespace velmora
