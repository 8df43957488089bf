#pragma once

#include <optional>
#include <string>

#include "cli/options.h"

namespace velmora::cli {

// The options of a sprite whose values are not one of a list: --size, --background and
// --alpha (which keeps transparency), each value checked and put into the encoding.
// Returns the usage error for a value that is none of the option's.
std::optional<std::string> apply_sprite_option(const std::string& option, const std::string& value, Encoding& encoding);

// The usage error for two of them that cannot go together, if any are given together.
std::optional<std::string> sprite_option_conflict(const Encoding& encoding, bool background_given);

}  // namespace velmora::cli
