/*
 * Reads the command line in one pass and builds the help and version texts. An unknown option is
 * recorded rather than thrown because velmora_main reads the arguments twice: first with the
 * toolkit's own options still present, using only the action, then without them for the picture
 * and the problem.
 */
#include "app/start_arguments.h"

#include "core/registry.h"

namespace velmora {
namespace {

// "bmp, xpm, png, ...": every extension of the picture kinds, in the registry's order.
std::string extension_list() {
    std::string list;
    for (const KindEntry& entry : picture_kinds()) {
        if (!list.empty())
            list += ", ";
        // One entry's extensions are separated by ';': "jpg;jpeg" is listed as "jpg, jpeg".
        for (const char c : entry.extensions)
            list += c == ';' ? std::string(", ") : std::string(1, c);
    }
    return list;
}

}  // namespace

StartArguments read_start_arguments(const std::vector<std::string>& arguments) {
    StartArguments result;
    bool options_done = false;
    for (const std::string& argument : arguments) {
        // The size test makes "-" and an empty argument names.
        const bool option = !options_done && argument.size() > 1 && argument[0] == '-';
        if (!option) {
            if (!result.picture)
                result.picture = argument;
        } else if (argument == "--") {
            options_done = true;
        } else if (argument == "-h" || argument == "--help") {
            return {StartArguments::Action::Help, std::nullopt, {}};
        } else if (argument == "--version") {
            return {StartArguments::Action::Version, std::nullopt, {}};
        } else if (result.problem.empty()) {
            // The first unknown option is kept, and the scan goes on so that a later --help still
            // wins.
            result.problem = "Unknown option \"" + argument + "\"";
        }
    }
    if (!result.problem.empty())
        result.picture.reset();
    return result;
}

std::string start_help_text() {
    // The literal is split after \x96 because the hex escape would otherwise take in the "ff" that
    // follows.
    return "Usage: velmora [PICTURE]\n"
           "Shows the Velmora window. With PICTURE, opens it at start as \"\xC3\x96" "ffnen\" does; an error\n"
           "goes to the error report. Of several pictures only the first is opened. A picture\n"
           "file dropped onto the window opens the same way.\n"
           "Picture kinds, by extension: " + extension_list() + ".\n"
           "\n"
           "  -h, --help     show this help and exit\n"
           "      --version  show the version and exit\n"
           "      --         end of options: what follows is a picture even if it begins with \"-\"\n"
#ifndef _WIN32
           "\n"
           "Qt's own options (-platform, -style, ...) are taken as well.\n"
#endif
        ;
}

std::string start_version_text() { return std::string("velmora ") + VELMORA_VERSION + "\n"; }

}  // namespace velmora
