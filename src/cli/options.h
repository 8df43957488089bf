#pragma once

#include <optional>
#include <string>
#include <vector>

#include "conversion/encoding.h"
#include "core/error.h"

namespace velmora::cli {

enum class Mode { Single, Batch, Inspect, Frames };

struct Options {
    Mode mode = Mode::Single;
    std::vector<std::string> pictures;
    std::string output;                  // -o: the frame, or the PNG with --inspect; "-" is standard output
    std::string folder;                  // -d
    std::optional<std::string> preview;  // --preview PNG, with -o
    bool previews_in_folder = false;     // --preview, with -d
    std::string inspected_frame;         // --inspect FRAME; without -o, a packed file is described
    unsigned jobs = 0;                   // -j; 0 is one per core
    std::optional<int> frames_per_second;  // --fps, with --frames
    bool test_pattern = false;           // --test-pattern stands instead of the PICTURE
    Encoding encoding;
};

// What the command line asks for, or how to end at once: exit status and text for
// standard output (help, version) or standard error (usage errors).
struct ParsedCommandLine {
    Options options;
    std::optional<int> exit_status;
    std::string out;
    std::string err;
    std::optional<Error> usage_error;  // the problem alone, of ErrorKind::Usage, when there is one
};

// With `standard_output_is_terminal`, binary output to standard output ("-o -" of a raw
// frame, a packed file or a PNG) is a usage error.
ParsedCommandLine parse_command_line(const std::vector<std::string>& arguments,
                                     bool standard_output_is_terminal = false);

}  // namespace velmora::cli
