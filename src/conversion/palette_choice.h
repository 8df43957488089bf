#pragma once

#include "conversion/encoding.h"
#include "core/encoding/palette.h"
#include "core/image_box.h"

namespace velmora {

// Adds the colours of a painted box's frame to a histogram, as an indexed format would
// take them: the pixels the picture fills and the white columns; not those a key makes
// transparent.
void add_frame_colours(ColourHistogram& histogram, ImageBox& box, const Encoding& encoding);

// The palette made from a histogram for the run's indexed format: as many colours as it
// holds, one fewer where the key takes an entry of its own.
Palette palette_from(const ColourHistogram& histogram, const Encoding& encoding);

// The pixel encoding for one painted picture: the run's, with a palette made from the
// picture's frame when the palette is automatic.
PixelEncoding pixels_for_picture(const Encoding& encoding, ImageBox& box);

}  // namespace velmora
