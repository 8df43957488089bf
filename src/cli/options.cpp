/*
 * Turns the argument list into a settled set of options, or into text and an exit status that end
 * the run at once. Reading goes in two passes: arguments are first split into pictures and a map
 * of option values keyed by long name, then that map is applied to the encoding, placement and
 * mode. The second pass depends on its order, since later checks look at settings that earlier
 * steps have filled in. Each mode (inspect, clip, folder, single frame) then has its own rules
 * about what may be combined, and the first broken rule is the one reported. Whether binary output
 * may go to a terminal is judged last, on the finished options.
 */
#include "cli/options.h"

#include <charconv>
#include <map>

#include "cli/display_options.h"
#include "cli/library_format_options.h"
#include "cli/lvgl_options.h"
#include "cli/option_table.h"
#include "cli/pixel_options.h"
#include "cli/sprite_options.h"
#include "conversion/lvgl_output.h"

namespace velmora::cli {
namespace {

// Printed at the head of --help and again after every usage error, so a new mode's synopsis
// belongs here.
constexpr const char* kUsage =
    "Usage: velmora-convert PICTURE -o FRAME [OPTION]...\n"
    "       velmora-convert PICTURE... -d FOLDER [OPTION]...\n"
    "       velmora-convert --inspect FRAME|CLIP|HEADER -o PNG [--size WxH] [--pixel-format NAME] [LAYOUT]...\n"
    "       velmora-convert --inspect PACKED\n"
    "       velmora-convert --frames CLIP -o FRAMES | -d FOLDER [--fps N] [OPTION]...\n"
    "       velmora-convert --test-pattern -o FRAME [OPTION]...\n"
    "       velmora-convert --display list\n";

// A function rather than a constant because the list of extensions is asked for when the text is
// built. The byte count is 240 x 220 pixels at 2 bytes each, 105,600; with 64 white columns on the
// right, 176 are left for the picture.
std::string about() {
    return "Turns a picture file (" + extensions(Kinds::Window) +
           ")\n"
           "into a raw 240 x 220 RGB565 frame: 105,600 bytes, 16-bit little-endian words, row by\n"
           "row from the top-left, the right 64 columns white.\n"
           "\n";
}

// The exit statuses named here are a promise to scripts: the 2 must stay equal to the one
// usage_error sets.
constexpr const char* kClosing =
    "\n"
    "Without options the frame is byte for byte the one the window writes. Every file is\n"
    "written under a temporary name and renamed when complete, so a failure leaves no\n"
    "partial file behind. Exit status: 0 on success, 1 when a picture cannot be converted\n"
    "or a file cannot be written, 2 on a usage error.\n";

// What --inspect goes with: how the inspected frame is stored.
constexpr const char* kInspectTakes =
    "--inspect takes only -o PNG and how the frame is stored: --size, --pixel-format, --byte-order, --colour-order, "
    "--bit-order, --scan, --invert, --alpha and --palette";

// Starts from a fresh result, so whatever options were read before the problem are dropped. The
// caller gets the problem twice: in err with the program's name and the usage, and bare in
// usage_error.
ParsedCommandLine usage_error(const std::string& problem) {
    ParsedCommandLine result;
    result.exit_status = 2;
    result.err = "velmora-convert: " + problem + "\n" + kUsage;
    result.usage_error = Error(problem, ErrorKind::Usage);
    return result;
}

// True when -d appears among the options: --preview then takes no file name.
bool asks_for_folder(const std::vector<std::string>& arguments) {
    // Looks ahead over the whole line because --preview may stand before -d, and parse must know
    // whether it takes a value when it meets it. The loop has to step over values as parse does:
    // in "-o -d", the "-d" is the name of the output and asks for no folder.
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        if (arg == "--")
            return false;
        // Covers the four spellings: "-d out", "-dout", "--directory out" and "--directory=out".
        if (arg == "-d" || arg == "--directory" || arg.starts_with("--directory=") ||
            (arg.starts_with("-d") && arg.size() > 2))
            return true;
        // --preview is left out: with -d it takes no value.
        if (const OptionInfo* option = find_option(arg);
            option && option->kind != ValueKind::None && option->name != "--preview")
            ++i;
    }
    return false;
}

// The checks of a clip's conversion (--frames), once the options are read.
ParsedCommandLine frames_options(ParsedCommandLine& parsed, const std::string* folder, const std::string* fps,
                                 bool jobs) {
    // Works on the caller's result in place and moves it out at the end, so the caller must return
    // straight away. It expects the encoding to be settled already, as the checks below read its
    // format, palette source and compression.
    Options& options = parsed.options;
    options.mode = Mode::Frames;
    if (jobs)
        return usage_error("-j goes with a batch of pictures, not --frames: a clip's frames are made in order");
    if (fps) {
        int rate = 0;
        const auto [end, error] = std::from_chars(fps->data(), fps->data() + fps->size(), rate);
        // The whole text must be a number: "24.5" stops at the point and is refused, as are "0",
        // "1001" and a number too large for int. Without --fps, frames_per_second keeps its
        // default.
        if (error != std::errc() || end != fps->data() + fps->size() || rate < 1 || rate > 1000)
            return usage_error("--fps takes a number from 1 to 1000, not " + *fps);
        options.frames_per_second = rate;
    }
    if (options.pictures.empty())
        return usage_error("no CLIP given (--frames CLIP, or - for standard input)");
    if (options.pictures.size() > 1)
        return usage_error("--frames takes one CLIP");
    if (folder) {
        options.folder = *folder;
        if (!options.output.empty())
            return usage_error("-o names one file for all frames; with -d each frame is a file of its own");
    } else if (options.output.empty()) {
        return usage_error("no output given (-o FRAMES, or -d FOLDER)");
    }
    // The LVGL formats are let through with a folder; for the others a compressed clip is a single
    // file.
    if (options.encoding.compression && folder && !is_lvgl(options.encoding.format))
        return usage_error("--compress packs a clip into one file: -o PACKED, not -d");
    if (options.encoding.palette_source == PaletteSource::AutoPerFrame && !folder)
        return usage_error("--palette auto-per-frame and -o cannot be combined: one file holds one palette; write "
                           "the frames with -d, or give --palette auto");
    // A clip's C header of 16-bit words holds the words alone; other formats keep every plane.
    const PixelEncoding& pixels = options.encoding.pixels;
    if (!folder && options.encoding.format == Format::C && !options.encoding.compression && pixels.alpha_plane() &&
        pixels.info().pixel_bits == 16)
        return usage_error(std::string(pixels.quantise.alpha == AlphaOutput::A8 ? "--frames with --alpha a8"
                                                                               : "--frames with --pixel-format rgb565a8") +
                           " and --format c cannot be combined: pack the clip with --compress");
    // These outputs need the number of frames before the first one is written: previews, and an
    // uncompressed C header holding the whole clip. That means reading the clip beforehand, which
    // standard input cannot give twice.
    const bool counted = options.preview || options.previews_in_folder ||
                         (!folder && options.encoding.format == Format::C && !options.encoding.compression);
    if (options.pictures.front() == "-" && counted)
        return usage_error("--frames - reads standard input once, and " +
                           std::string(options.encoding.format == Format::C && !folder ? "--format c" : "--preview") +
                           " needs the frame count first: save the stream to a file");
    if (options.preview && (*options.preview == options.output || (*options.preview == "-" && options.output == "-")))
        return usage_error("the frames and the preview cannot go to the same file");
    // The move is needed because parsed is a reference to the caller's object; a plain return
    // would copy it.
    return std::move(parsed);
}

// The problem of an output to standard output that would put binary data on a terminal,
// which shows it as garbage and may take it for its own controls: refused, as compressors
// refuse it. A C header (or LVGL's C file) is text and goes there as any text does.
std::optional<std::string> binary_on_terminal(const Options& options) {
    // Every format but raw frames and LVGL's .bin is C source or an X bitmap: text.
    const Format format = options.encoding.format;
    // Inspecting writes a PNG whatever --format's setting is, so that mode never counts as text.
    const bool text_frame = options.mode != Mode::Inspect && format != Format::Raw && format != Format::LvglBin;
    if (options.output == "-" && !text_frame && options.mode != Mode::Batch)
        return std::string(options.mode == Mode::Inspect ? "-o - would write a PNG" : "-o - would write binary data") +
               " to the terminal: redirect standard output to a file or a pipe, or give -o a file name";
    // Checked apart from the frame's output: a preview is a PNG even when the frame beside it is a
    // C header.
    if (options.preview && *options.preview == "-")
        return std::string("--preview - would write a PNG to the terminal: redirect standard output to a file or a "
                           "pipe, or give --preview a file name");
    return std::nullopt;
}

// Returns early with exit_status set for help, the version, the panel list and usage errors;
// otherwise the options are complete and the run can start.
ParsedCommandLine parse(const std::vector<std::string>& arguments) {
    ParsedCommandLine parsed;
    Options& options = parsed.options;
    const bool batch = asks_for_folder(arguments);
    OptionValues values;  // by long option name; a switch's value is empty
    bool options_done = false;

    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        // A lone "-" is a picture (standard input), and after "--" so is everything else, which
        // lets a file name begin with a dash.
        if (options_done || arg == "-" || arg.empty() || arg[0] != '-') {
            options.pictures.push_back(arg);
            continue;
        }
        if (arg == "--") {
            options_done = true;
            continue;
        }
        // Acts as soon as it is met: "--help --bogus" prints the help, while "--bogus --help" is a
        // usage error.
        if (arg == "-h" || arg == "--help") {
            parsed.exit_status = 0;
            parsed.out = kUsage + about() + options_help() + kClosing;
            return parsed;
        }
        if (arg == "--version") {
            parsed.exit_status = 0;
            parsed.out = std::string("velmora-convert ") + VELMORA_VERSION + "\n";
            return parsed;
        }
        // With a folder this is a plain switch and never enters the map, so options.preview stays
        // unset and only previews_in_folder tells of it.
        if (arg == "--preview" && batch) {
            options.previews_in_folder = true;
            continue;
        }
        std::string name = arg, value;
        bool has_value = false;
        // A long option splits at its first '=', so "--output=a=b" has the value "a=b". A short
        // one splits after its letter: "-oout.raw" gives "-o" and "out.raw", and "-o=x" gives the
        // value "=x".
        if (const auto equals = arg.find('='); arg.starts_with("--") && equals != std::string::npos) {
            name = arg.substr(0, equals);
            value = arg.substr(equals + 1);
            has_value = true;
        } else if (!arg.starts_with("--") && arg.size() > 2) {
            name = arg.substr(0, 2);
            value = arg.substr(2);
            has_value = true;
        }
        const OptionInfo* option = find_option(name);
        if (!option)
            return usage_error("unknown option " + arg);
        if (option->name == "--preview" && batch && has_value)
            return usage_error("with -d, --preview takes no file name: each preview goes beside its frame");
        if (option->kind == ValueKind::None) {
            if (has_value)
                return usage_error("option " + std::string(option->name) + " takes no value");
        } else {
            if (!has_value) {
                if (i + 1 >= arguments.size())
                    return usage_error("option " + arg + " needs a value");
                // The next argument is taken whatever it looks like, so "-o -" names standard
                // output. Advancing i keeps it from being read again as a picture or an option.
                value = arguments[++i];
            }
            // Because empty values stop here, an empty string in the map can stand for a given
            // switch, and an empty options.output later means that -o is absent.
            if (value.empty())
                return usage_error("the value of " + name + " is empty");
            // Later code dereferences find_choice's result without a test and relies on this
            // check. A Choice value put into the map by any other route must be valid too.
            if (option->kind == ValueKind::Choice && !find_choice(*option, value))
                return usage_error(std::string(option->name) + " is " + choices_sentence(*option) + ", not " + value);
        }
        // The key is the table's long name, so "-o a --output=b" counts as the same option twice.
        if (!values.emplace(option->name, value).second)
            return usage_error("option " + std::string(option->name) + " is given twice");
    }

    // Needs no picture or output, so it is answered before those are checked, though the whole
    // line must have parsed first.
    if (const auto display = values.find("--display");
        display != values.end() && find_choice(*find_option("--display"), display->second)->name == "list") {
        parsed.exit_status = 0;
        parsed.out = panel_list();
        return parsed;
    }
    // Must run before the lookups below, so that values it puts into the map are read like typed
    // ones.
    add_display_values(values);

    // Null means not given; a given switch yields a pointer to an empty string. Only long names
    // are keys, so asking for "-o" would find nothing.
    auto value_of = [&](const char* option) -> const std::string* {
        const auto found = values.find(option);
        return found == values.end() ? nullptr : &found->second;
    };
    // A Choice option's value as what its choice stands for (see the option table).
    auto chosen = [&]<typename T>(const char* option, T& setting) {
        if (const auto* v = value_of(option))
            setting = static_cast<T>(find_choice(*find_option(option), *v)->value);
    };
    Encoding& encoding = options.encoding;
    chosen("--byte-order", encoding.pixels.layout.byte_order);
    chosen("--colour-order", encoding.pixels.layout.colour_order);
    chosen("--dither", encoding.pixels.quantise.dither);
    chosen("--format", encoding.format);
    if (value_of("--compress")) {
        // The optional must hold a value before the next line can dereference it.
        encoding.compression = Compression();
        chosen("--compress", *encoding.compression);
    }
    Placement& placement = encoding.placement;
    chosen("--fit", placement.fit);
    chosen("--anchor", placement.anchor);
    int degrees = 0;
    chosen("--rotate", degrees);
    // The turn is applied before the flip, wherever they stand on the line, and the order matters:
    // a clockwise quarter turn then a left-to-right flip returns the top-left corner to the top
    // left, while the reverse order sends it to the bottom right.
    placement.orientation = placement.orientation.then(Orientation::turned(degrees));
    if (value_of("--flip")) {
        Flip flip{};
        chosen("--flip", flip);
        placement.orientation = placement.orientation.then(flip == Flip::LeftToRight ? Orientation::flipped_left_to_right()
                                                                                      : Orientation::flipped_top_to_bottom());
    }
    chosen("--orient", placement.follows_exif);
    options.encoding.delta = value_of("--delta") != nullptr;
    if (options.encoding.delta && !options.encoding.compression)
        return usage_error("--delta goes with --compress rle|lz4");
    if (const auto* v = value_of("--jobs")) {
        unsigned jobs = 0;
        const auto [end, error] = std::from_chars(v->data(), v->data() + v->size(), jobs);
        // Reading into an unsigned refuses "-1" at once; "4x" fails because text is left over, and
        // a number too large sets the error.
        if (error != std::errc() || end != v->data() + v->size() || jobs == 0 || jobs > 1024)
            return usage_error("--jobs takes a number from 1 to 1024, not " + *v);
        options.jobs = jobs;
    }
    // The values that size the frame, colour the background and keep transparency (cli/sprite_options).
    constexpr const char* kSpriteOptions[] = {"--size", "--background", "--alpha"};
    // Applied in this fixed order, not the order typed, so the same options give the same result
    // and the same first problem.
    for (const char* option : kSpriteOptions) {
        if (const auto* v = value_of(option)) {
            if (const auto problem = apply_sprite_option(option, *v, options.encoding))
                return usage_error(*problem);
        }
    }
    if (const auto problem = sprite_option_conflict(options.encoding, value_of("--background") != nullptr))
        return usage_error(*problem);
    // The format's defaults go in before the pixel options are applied, so that values given on
    // the line come after them.
    library_format_defaults(options.encoding);
    if (const auto problem = apply_pixel_options(value_of, options.encoding))
        return usage_error(*problem);
    // The middle argument is true for a clip that goes into one file: --frames without a folder.
    if (const auto problem = apply_lvgl_options(value_of, value_of("--frames") && !value_of("--directory"), options.encoding))
        return usage_error(*problem);
    if (const auto problem = apply_library_format(value_of, options.encoding))
        return usage_error(*problem);
    options.encoding.all_kinds = value_of("--all-kinds") != nullptr;
    if (const auto* v = value_of("--output"))
        options.output = *v;
    if (const auto* v = value_of("--preview"))
        options.preview = *v;
    options.test_pattern = value_of("--test-pattern") != nullptr;

    // Handled before the other modes, and returns before the checks for a missing picture or
    // output, neither of which applies to it.
    if (const auto* frame = value_of("--inspect")) {
        options.mode = Mode::Inspect;
        options.inspected_frame = *frame;
        if (!options.pictures.empty())
            return usage_error("--inspect reads a frame, not a PICTURE");
        // batch also stands for a --preview given with -d, which the map does not show.
        if (batch || options.preview || value_of("--format") || value_of("--dither") || value_of("--jobs") ||
            value_of("--compress") || value_of("--delta") || value_of("--frames") || value_of("--fps") ||
            value_of("--test-pattern"))
            return usage_error(kInspectTakes);
        for (const char* option : {"--display", "--fit", "--anchor", "--background", "--rotate", "--flip", "--orient",
                                   "--threshold", "--all-kinds"})
            if (value_of(option))
                return usage_error(std::string("--inspect and ") + option + " cannot be combined: a frame is inspected as it is");
        // The message dereferences --palette's value, so palette_source may differ from Given only
        // when that option is in the map.
        if (options.encoding.palette_source != PaletteSource::Given)
            return usage_error("--inspect and --palette " + *value_of("--palette") +
                               " cannot be combined: a frame file holds no palette; give the one it was made with "
                               "(a name or a file)");
        // Without -o a packed file is described; a raw frame is refused once read.
        return parsed;
    }
    // Comes before the clip and folder branches, which would otherwise return without looking at
    // test_pattern.
    if (options.test_pattern && (value_of("--frames") || value_of("--directory")))
        return usage_error(std::string("--test-pattern and ") + (value_of("--frames") ? "--frames" : "-d") +
                           " cannot be combined: the pattern is one still frame; write it with -o FRAME");
    if (value_of("--frames"))
        return frames_options(parsed, value_of("--directory"), value_of("--fps"), value_of("--jobs") != nullptr);
    // Clips have returned by now, so an --fps still in the map has nothing to act on. The
    // per-frame palette below is refused on the same ground, for folders of pictures as well as
    // single ones.
    if (value_of("--fps"))
        return usage_error("--fps goes with --frames");
    if (options.encoding.palette_source == PaletteSource::AutoPerFrame)
        return usage_error("--palette auto-per-frame goes with --frames -d: a still picture has one frame, and "
                           "--palette auto makes its palette");
    if (const auto* folder = value_of("--directory")) {
        options.mode = Mode::Batch;
        options.folder = *folder;
        if (!options.output.empty())
            return usage_error("-o names one frame; with -d every frame is named after its picture");
        if (options.pictures.empty())
            return usage_error("no PICTURE given");
        return parsed;
    }
    // The folder branch has returned, so from here on there is exactly one frame to make, from one
    // picture or the test pattern.
    if (value_of("--jobs"))
        return usage_error("-j goes with -d FOLDER");
    if (options.test_pattern && !options.pictures.empty())
        return usage_error("--test-pattern stands instead of a PICTURE: give one or the other");
    if (options.pictures.empty() && !options.test_pattern)
        return usage_error("no PICTURE given");
    if (options.pictures.size() > 1)
        return usage_error("one PICTURE with -o; several go into a folder with -d FOLDER");
    if (options.output.empty())
        return usage_error("no FRAME given (-o FRAME)");
    if (options.preview && *options.preview == "-" && options.output == "-")
        return usage_error("the frame and the preview cannot both go to standard output");
    return parsed;
}

}  // namespace

// A usage error from parse already carries status 2 and passes through unchanged. The terminal
// check waits until here because it needs the final mode, format and output, and its refusal
// replaces the whole result.
ParsedCommandLine parse_command_line(const std::vector<std::string>& arguments, bool standard_output_is_terminal) {
    ParsedCommandLine parsed = parse(arguments);
    if (!parsed.exit_status && standard_output_is_terminal)
        if (const auto problem = binary_on_terminal(parsed.options))
            return usage_error(*problem);
    return parsed;
}

}  // namespace velmora::cli
