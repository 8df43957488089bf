#pragma once

#include <optional>
#include <string>

#include "cli/pixel_options.h"

namespace velmora::cli {

// With --format lvgl, lvgl-bin or lvgl8: the pixel options checked against what LVGL's
// images hold (the usage error, naming both options), and LVGL's own colour order put
// into the encoding (its RGB888 is stored blue first). Runs after the pixel options.
std::optional<std::string> apply_lvgl_options(const ValueOf& value_of, bool clip_in_one_file, Encoding& encoding);

}  // namespace velmora::cli
