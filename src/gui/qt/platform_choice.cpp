/*
 * Decides from the environment and the command line whether Qt should try X11 before Wayland, and
 * passes the choice on through QT_QPA_PLATFORM, which Qt reads as its application object is
 * constructed.
 */
#include "gui/qt/platform_choice.h"

#include <cstdlib>
#include <string_view>

namespace velmora {
namespace {

// Qt takes "-platform NAME" (and "--platform"), also written with "=".
bool platform_argument(std::string_view argument) {
    // Dropping one dash lets both spellings share the tests below: "--platform=xcb" is compared as
    // "-platform=xcb".
    if (argument.starts_with("--"))
        argument.remove_prefix(1);
    return argument == "-platform" || argument.starts_with("-platform=");
}

}  // namespace

std::optional<std::string> preferred_qt_platform(const std::function<std::string(const char*)>& variable, int argc,
                                                 const char* const* argv) {
    if (!variable("QT_QPA_PLATFORM").empty())
        return std::nullopt;
    for (int i = 1; i < argc; ++i) {
        if (!argv[i])
            continue;
        const std::string_view argument = argv[i];
        // Whatever follows "--" is an operand, so a file named "-platform" there does not count as
        // a choice.
        if (argument == "--")
            break;
        if (platform_argument(argument))
            return std::nullopt;
    }
    const bool wayland = !variable("WAYLAND_DISPLAY").empty() || variable("XDG_SESSION_TYPE") == "wayland";
    if (!wayland || variable("DISPLAY").empty())
        return std::nullopt;
    return "xcb;wayland";
}

void choose_qt_platform(int argc, const char* const* argv) {
    const auto variable = [](const char* name) {
        const char* value = std::getenv(name);
        return std::string(value ? value : "");
    };
    // Overwriting matters when the variable is set but empty: that counts as unset above, and
    // without the final 1 the empty value would stay.
    if (const std::optional<std::string> platform = preferred_qt_platform(variable, argc, argv))
        setenv("QT_QPA_PLATFORM", platform->c_str(), 1);
}

}  // namespace velmora
