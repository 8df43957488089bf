#pragma once

#include <functional>
#include <optional>
#include <string>

namespace velmora {

// Wayland lets no program place its own window, so there the window could not open
// centred. In a Wayland session that also offers X11 (XWayland: DISPLAY is set), the
// window runs on X11 ("xcb", with Wayland as Qt's fallback should X11 fail to start),
// unless the user chose a platform (QT_QPA_PLATFORM, or -platform on the command line).
// The platform list for Qt, or nothing where Qt's own choice stands. variable reads the
// environment (empty when unset); arguments are the program's, argv[0] first.
std::optional<std::string> preferred_qt_platform(const std::function<std::string(const char*)>& variable, int argc,
                                                 const char* const* argv);

// Sets QT_QPA_PLATFORM to the preferred platform, if any: before Qt starts.
void choose_qt_platform(int argc, const char* const* argv);

}  // namespace velmora
