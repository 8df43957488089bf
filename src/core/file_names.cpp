/*
 * Cuts off the folder before seeking the last dot, so "a.b/sky" gives "sky", not "a".
 */
#include "core/file_names.h"

namespace velmora {

std::string file_stem(std::string_view file_name) {
    std::string_view name = file_name.substr(file_name.find_last_of(kPathSeparators) + 1);  // npos + 1 is 0
    if (const auto dot = name.rfind('.'); dot != std::string_view::npos && dot > 0)
        name = name.substr(0, dot);
    // Copied, because name only views the caller's characters.
    return std::string(name);
}

}  // namespace velmora
