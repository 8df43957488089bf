/*
 * Narrows a view of the path from both ends and copies only what remains.
 */
#include "gui/application_title.h"

namespace velmora {

std::string application_title(std::string_view executable_path) {
    std::string_view name = executable_path;
    if (auto slash = name.find_last_of("\\:/"); slash != std::string_view::npos)
        name.remove_prefix(slash + 1);
    // The folder is already gone, so C:\a.b\tool gives "tool".
    if (auto dot = name.rfind('.'); dot != std::string_view::npos)
        name = name.substr(0, dot);
    return std::string(name);
}

}  // namespace velmora
