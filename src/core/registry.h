#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/image.h"
#include "core/limits.h"
#include "core/picture.h"

namespace velmora {

using ContentCheck = void (*)(std::span<const std::uint8_t> file);
using PictureReader = std::vector<Image> (*)(std::span<const std::uint8_t> file, const Limits& limits);

// One entry of the picture-format registry.
struct KindEntry {
    Kind kind;
    std::string_view extensions;  // lower case, without dots, separated by ';'
    std::string_view description;
    ContentCheck check;   // throws Error with the kind's message when the bytes are not its format
    PictureReader read;   // decodes a file that passed the check; throws Error on failure
};

// The eight entries, in registration order.
std::span<const KindEntry> picture_kinds();

// The entry whose extension list holds ext (lower-cased, one leading dot removed),
// searched from the last entry to the first; nullptr when none does.
const KindEntry* find_kind(std::string_view ext);

// The text after the last dot of a file name when no '\', '/' or ':' follows that dot;
// empty otherwise.
std::string file_extension(std::string_view file_name);

}  // namespace velmora
