#pragma once

#include <optional>
#include <string>
#include <vector>

namespace velmora {

// What the window program's command line asks for.
struct StartArguments {
    enum class Action { Run, Help, Version };
    Action action = Action::Run;
    // The picture to open once the window is shown: the first one named; the others are
    // not opened, since the box shows one picture.
    std::optional<std::string> picture;
    // An option the program does not know, as the message the error report shows once the
    // window is shown; no picture is opened then.
    std::string problem;
};

// Reads the arguments that follow the program's name. "--help" (or "-h") and "--version"
// win over everything else; "--" ends the options, so that a picture whose name begins
// with "-" can be named; "-" alone is a name.
StartArguments read_start_arguments(const std::vector<std::string>& arguments);

// What --help and --version print.
std::string start_help_text();
std::string start_version_text();

}  // namespace velmora
