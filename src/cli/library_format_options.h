#pragma once

#include <optional>
#include <string>

#include "cli/pixel_options.h"

namespace velmora::cli {

// What a library's format takes without being told: an X bitmap is mono. Runs before the
// pixel options, which --pixel-format then overrides.
void library_format_defaults(Encoding& encoding);

// --format gfx and xbm checked against the options their libraries cannot take (a pixel
// format they do not draw, another byte or bit order, pages, transparency they have no
// room for, packing, a clip in one file), and an X bitmap's bits put in its own order.
// Runs after the pixel options. Returns the usage error, naming both options.
std::optional<std::string> apply_library_format(const ValueOf& value_of, Encoding& encoding);

}  // namespace velmora::cli
