/*
 * Checks which platform Qt is told to use, given an environment and a command line. Each case
 * supplies both as plain data, so the result does not depend on the session the tests run in.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "gui/qt/platform_choice.h"

namespace velmora {
namespace {

struct Case {
    const char* what;
    std::map<std::string, std::string> environment;
    std::vector<const char*> arguments;  // after the program's name
    // Empty when no platform is preferred and the choice is left alone.
    std::optional<std::string> platform;
};

TEST(QtPlatformChoice, AWaylandSessionWithXWaylandRunsOnX11UnlessTheUserChoseAPlatform) {
    const std::map<std::string, std::string> wayland{{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}};
    // A preference needs both a sign of Wayland and a DISPLAY, and gives way to a platform named
    // by the user. The option must match as a whole and stand before the double dash, so
    // -platformer.png is just a picture.
    const Case cases[] = {
        {"Wayland with XWayland", wayland, {}, "xcb;wayland"},
        {"Wayland told by the session type", {{"XDG_SESSION_TYPE", "wayland"}, {"DISPLAY", ":1"}}, {"a.png"}, "xcb;wayland"},
        {"Wayland without XWayland", {{"WAYLAND_DISPLAY", "wayland-0"}}, {}, std::nullopt},
        {"X11", {{"DISPLAY", ":0"}, {"XDG_SESSION_TYPE", "x11"}}, {}, std::nullopt},
        {"no display at all", {}, {}, std::nullopt},
        {"QT_QPA_PLATFORM chosen", {{"WAYLAND_DISPLAY", "w"}, {"DISPLAY", ":0"}, {"QT_QPA_PLATFORM", "wayland"}}, {}, std::nullopt},
        {"-platform NAME", wayland, {"-platform", "wayland", "a.png"}, std::nullopt},
        {"--platform=NAME", wayland, {"--platform=wayland"}, std::nullopt},
        {"-platform after --", wayland, {"--", "-platform"}, "xcb;wayland"},
        {"a picture named like an option", wayland, {"-platformer.png"}, "xcb;wayland"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<const char*> argv{"velmora"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        // Stands in for the environment lookup; a variable that is not set reads as an empty
        // string.
        const auto variable = [&](const char* name) {
            const auto found = c.environment.find(name);
            return found == c.environment.end() ? std::string() : found->second;
        };
        EXPECT_EQ(preferred_qt_platform(variable, int(argv.size()), argv.data()), c.platform);
    }
}

}  // namespace
}  // namespace velmora
