#pragma once

#include <string>

#include "core/limits.h"
#include "core/picture.h"
#include "core/placement.h"

namespace velmora {

// Opens a picture file: the kind comes from the extension, the content is checked
// and decoded by that kind's reader. Throws Error with the message the user sees:
// "Unable to open file "<name>"" when the file cannot be opened for reading (checked
// before the extension), "Unknown picture extension", or the reader's own message.
// An empty file gives an empty picture of the kind.
// The picture is painted as the placement says (by default as the box paints it).
// With `all_kinds` the kinds the window does not open are opened too.
Picture open_picture_file(const std::string& file_name, const Limits& limits = {}, const Placement& placement = {},
                          bool all_kinds = false);

}  // namespace velmora
