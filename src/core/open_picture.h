#pragma once

#include <string>

#include "core/byte_source.h"
#include "core/limits.h"
#include "core/picture.h"
#include "core/placement.h"

namespace velmora {

// Opens a picture held by any byte source (a file, a buffer in memory): the kind comes
// from the extension of `file_name`, the content is checked and decoded by that kind's
// reader. Throws Error with the message the user sees: "Unknown picture extension",
// "Picture file too large: ..." or the reader's own message. An empty source gives an
// empty picture of the kind. The picture is painted as the placement says (by default as
// the box paints it). With `all_kinds` the kinds the window does not open are opened too,
// a GIF or WebP as its first frame.
Picture open_picture(const ByteSource& bytes, const std::string& file_name, const Limits& limits = {},
                     const Placement& placement = {}, bool all_kinds = false);

// Opens a picture file as open_picture does, and first "Unable to open file "<name>""
// when the file cannot be opened for reading (checked before the extension).
Picture open_picture_file(const std::string& file_name, const Limits& limits = {}, const Placement& placement = {},
                          bool all_kinds = false);

}  // namespace velmora
