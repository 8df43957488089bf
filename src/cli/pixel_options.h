#pragma once

#include <functional>
#include <optional>
#include <string>

#include "cli/options.h"

namespace velmora::cli {

// An option's value as given, or null when it is not given.
using ValueOf = std::function<const std::string*(const char* option)>;

// The options that choose the pixel format, its palette and how its pixels are laid out
// (--pixel-format, --bit-order, --scan, --threshold, --invert, --palette), checked against
// each other and against --byte-order, --colour-order, --alpha and --background, and put
// into the encoding. Runs after the sprite options. Returns the usage error, naming both
// options where two cannot go together.
std::optional<std::string> apply_pixel_options(const ValueOf& value_of, Encoding& encoding);

}  // namespace velmora::cli
