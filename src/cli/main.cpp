// velmora-convert: opens a picture as the window's open button does, paints it into the
// image box as the window does, and writes the frame as the save button does, without
// adding a suffix to the name given.

#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/frame_export.h"
#include "core/image_box.h"
#include "core/open_picture.h"
#include "core/system/process.h"

namespace {

constexpr const char* kProgram = "velmora-convert";
constexpr const char* kUsage = "Usage: velmora-convert PICTURE -o FRAME\n";
constexpr const char* kHelp =
    "Turns a picture file (bmp, xpm, png, pbm, pgm, ppm, ico, cur, icns, jpg, jpeg, jpe, jfif)\n"
    "into a raw 240 x 220 RGB565 frame: 105,600 bytes, 16-bit little-endian words, row by\n"
    "row from the top-left, the right 64 columns white.\n"
    "\n"
    "  -o, --output FRAME  where the frame goes; no suffix is added; \"-\" is standard output\n"
    "  -h, --help          show this help and exit\n"
    "      --version       show the version and exit\n"
    "      --              end of options\n"
    "\n"
    "A regular FRAME file is written under a temporary name and renamed when complete, so a\n"
    "failure leaves no frame behind. Exit status: 0 on success, 1 when the picture cannot be\n"
    "converted or the frame cannot be written, 2 on a usage error.\n";

int usage_error(const std::string& problem) {
    std::fprintf(stderr, "%s: %s\n%s", kProgram, problem.c_str(), kUsage);
    return 2;
}

struct Arguments {
    std::optional<std::string> picture;
    std::optional<std::string> frame;
};

}  // namespace

int main(int argc, char** argv) {
    // The arguments in UTF-8 on every system.
    const std::vector<std::string> utf8_arguments = velmora::command_line_arguments(argc, argv);
    std::vector<char*> utf8_argv;
    for (const std::string& argument : utf8_arguments)
        utf8_argv.push_back(const_cast<char*>(argument.c_str()));
    argc = int(utf8_argv.size());
    utf8_argv.push_back(nullptr);
    argv = utf8_argv.data();

    Arguments args;
    bool options_done = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        std::optional<std::string> output;
        if (!options_done && arg == "--") {
            options_done = true;
            continue;
        } else if (!options_done && (arg == "-h" || arg == "--help")) {
            std::fputs(kUsage, stdout);
            std::fputs(kHelp, stdout);
            return 0;
        } else if (!options_done && arg == "--version") {
            std::printf("%s %s\n", kProgram, VELMORA_VERSION);
            return 0;
        } else if (!options_done && (arg == "-o" || arg == "--output")) {
            if (i + 1 >= argc)
                return usage_error("option " + std::string(arg) + " needs a FRAME file name");
            output = argv[++i];
        } else if (!options_done && arg.starts_with("--output=")) {
            output = std::string(arg.substr(9));
        } else if (!options_done && arg.starts_with("-o")) {
            output = std::string(arg.substr(2));
        } else if (!options_done && arg.size() > 1 && arg[0] == '-') {
            return usage_error("unknown option " + std::string(arg));
        } else {
            if (args.picture)
                return usage_error("only one PICTURE can be converted at a time");
            args.picture = std::string(arg);
            continue;
        }
        if (args.frame)
            return usage_error("only one FRAME can be given");
        if (output->empty())
            return usage_error("the FRAME file name is empty");
        args.frame = std::move(output);
    }
    if (!args.picture)
        return usage_error("no PICTURE given");
    if (!args.frame)
        return usage_error("no FRAME given (-o FRAME)");

    // A reader that has gone away, or a file size limit reached, is a write error, not a
    // silent death.
    velmora::ignore_write_signals();
    try {
        velmora::ImageBox box;
        box.set_picture(velmora::open_picture_file(*args.picture));
        box.paint();
        if (*args.frame == "-")
            velmora::export_frame_to_standard_output(box);
        else
            velmora::export_frame_file(box, *args.frame);
    } catch (const std::exception& error) {
        // The message alone, exactly as the window's error report would carry it.
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
