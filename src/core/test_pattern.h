#pragma once

#include "core/image.h"
#include "core/picture.h"
#include "core/placement.h"

namespace velmora {

// A picture that shows at one look how a display takes a frame. From the top: bars of
// full red, green, blue, white and black, then of half red, green, blue and white (each
// named in its own pixels where the name fits), a grey ramp from black at the left to
// white at the right, and a mark in the top-left corner: a triangle twice as wide as it
// is high, so that every turn and mirror moves it or stands it up. A swapped byte order
// turns the bars into other colours, a swapped colour order trades the red and blue bars
// under their names, and a wrong turn moves the mark out of its corner.

// The pattern drawn at width x height (each at least 1), opaque.
Image test_pattern_image(int width, int height);

// The pattern as a picture painted with the placement: drawn at the target's size, its
// sides swapped where the placement's orientation turns it a quarter, so that it fills
// the frame once turned as a picture of that size would.
Picture test_pattern_picture(const Placement& placement);

}  // namespace velmora
