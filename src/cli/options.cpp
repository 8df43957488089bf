#include "cli/options.h"

#include <charconv>
#include <map>

#include "cli/sprite_options.h"

namespace velmora::cli {
namespace {

constexpr const char* kUsage =
    "Usage: velmora-convert PICTURE -o FRAME [OPTION]...\n"
    "       velmora-convert PICTURE... -d FOLDER [OPTION]...\n"
    "       velmora-convert --inspect FRAME -o PNG [--byte-order B] [--colour-order C]\n";

constexpr const char* kHelp =
    "Turns a picture file (bmp, xpm, png, pbm, pgm, ppm, ico, cur, icns, jpg, jpeg, jpe, jfif)\n"
    "into a raw 240 x 220 RGB565 frame: 105,600 bytes, 16-bit little-endian words, row by\n"
    "row from the top-left, the right 64 columns white.\n"
    "\n"
    "  -o, --output FRAME     where the frame goes; no suffix is added; \"-\" is standard output\n"
    "  -d, --directory FOLDER one frame per PICTURE in FOLDER (made if missing), named after\n"
    "                         the picture without its extension plus .rgb565 (.h with --format c)\n"
    "  -j, --jobs N           with -d: convert N pictures at once (default: one per core)\n"
    "      --preview PNG      also write what the display shows as a 240 x 220 PNG; with -d,\n"
    "                         --preview alone writes NAME.png beside each frame\n"
    "      --inspect FRAME    turn an existing frame file into that PNG (-o PNG)\n"
    "      --byte-order little|big            word byte order (default little)\n"
    "      --colour-order rgb|bgr             bgr puts blue in the top 5 bits (default rgb)\n"
    "      --dither none|floyd-steinberg|ordered  spread the packing error over the\n"
    "                         picture's own pixels (default none)\n"
    "      --format raw|c     raw frame, or a C header with const uint16_t NAME[220][240]\n"
    "      --size WxH         a frame of W x H words (1 to 4096 each), no white columns\n"
    "      --fit contain|cover|stretch|none   how the picture fills the box or --size\n"
    "                         (default contain: shrunk to fit, never enlarged)\n"
    "      --anchor top-left|top|top-right|left|centre|right|bottom-left|bottom|bottom-right\n"
    "                         where the picture sits and which part is kept (default top-left)\n"
    "      --background RRGGBB  around the picture and under its transparency (default F0F0F0)\n"
    "      --rotate 90|180|270  turn the picture clockwise\n"
    "      --flip h|v         mirror it left to right (h) or top to bottom (v)\n"
    "      --orient exif      first turn it as its Exif orientation says (JPEG, PNG)\n"
    "      --alpha key=RRGGBB[,T]|a8  keep transparency: pixels with alpha below T (128)\n"
    "                         become the key, or an alpha byte per pixel after the words\n"
    "      --all-kinds        also open tga, qoi and tif/tiff pictures\n"
    "  -h, --help             show this help and exit\n"
    "      --version          show the version and exit\n"
    "      --                 end of options\n"
    "\n"
    "Without options the frame is byte for byte the one the window writes. Every file is\n"
    "written under a temporary name and renamed when complete, so a failure leaves no\n"
    "partial file behind. Exit status: 0 on success, 1 when a picture cannot be converted\n"
    "or a file cannot be written, 2 on a usage error.\n";

// Options that take a value, by every name they go by.
const std::map<std::string, std::string, std::less<>> kValueOptions = {
    {"-o", "--output"},           {"--output", "--output"},
    {"-d", "--directory"},        {"--directory", "--directory"},
    {"-j", "--jobs"},             {"--jobs", "--jobs"},
    {"--inspect", "--inspect"},   {"--byte-order", "--byte-order"},
    {"--colour-order", "--colour-order"}, {"--color-order", "--colour-order"},
    {"--dither", "--dither"},     {"--format", "--format"},
    {"--size", "--size"},         {"--fit", "--fit"},
    {"--anchor", "--anchor"},     {"--background", "--background"},
    {"--rotate", "--rotate"},     {"--flip", "--flip"},
    {"--orient", "--orient"},     {"--alpha", "--alpha"},
};

// The options that place the picture and keep its transparency (cli/sprite_options).
constexpr const char* kSpriteOptions[] = {"--size", "--fit", "--anchor", "--background",
                                          "--rotate", "--flip", "--orient", "--alpha"};

ParsedCommandLine usage_error(const std::string& problem) {
    ParsedCommandLine result;
    result.exit_status = 2;
    result.err = "velmora-convert: " + problem + "\n" + kUsage;
    return result;
}

// True when -d appears among the options: --preview then takes no file name.
bool asks_for_folder(const std::vector<std::string>& arguments) {
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        if (arg == "--")
            return false;
        if (arg == "-d" || arg == "--directory" || arg.starts_with("--directory=") ||
            (arg.starts_with("-d") && arg.size() > 2))
            return true;
        if (kValueOptions.contains(arg))
            ++i;
    }
    return false;
}

// One option's value checked against its choices; empty when it is none of them.
template <typename T>
std::optional<T> choice(const std::string& value, std::initializer_list<std::pair<const char*, T>> choices) {
    for (const auto& [name, result] : choices)
        if (value == name)
            return result;
    return std::nullopt;
}

}  // namespace

ParsedCommandLine parse_command_line(const std::vector<std::string>& arguments) {
    ParsedCommandLine parsed;
    Options& options = parsed.options;
    const bool batch = asks_for_folder(arguments);
    std::map<std::string, std::string> values;  // by canonical option name
    bool options_done = false;

    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        if (options_done || arg == "-" || arg.empty() || arg[0] != '-') {
            options.pictures.push_back(arg);
            continue;
        }
        if (arg == "--") {
            options_done = true;
            continue;
        }
        if (arg == "-h" || arg == "--help") {
            parsed.exit_status = 0;
            parsed.out = std::string(kUsage) + kHelp;
            return parsed;
        }
        if (arg == "--version") {
            parsed.exit_status = 0;
            parsed.out = std::string("velmora-convert ") + VELMORA_VERSION + "\n";
            return parsed;
        }
        if (arg == "--all-kinds") {
            options.encoding.all_kinds = true;
            continue;
        }
        if (arg == "--preview" && batch) {
            options.previews_in_folder = true;
            continue;
        }
        std::string name = arg, value;
        bool has_value = false;
        if (const auto equals = arg.find('='); arg.starts_with("--") && equals != std::string::npos) {
            name = arg.substr(0, equals);
            value = arg.substr(equals + 1);
            has_value = true;
        } else if (!arg.starts_with("--") && arg.size() > 2) {
            name = arg.substr(0, 2);
            value = arg.substr(2);
            has_value = true;
        }
        std::string canonical;
        if (name == "--preview") {
            if (batch && has_value)
                return usage_error("with -d, --preview takes no file name: each preview goes beside its frame");
            canonical = "--preview";
        } else if (const auto known = kValueOptions.find(name); known != kValueOptions.end()) {
            canonical = known->second;
        } else {
            return usage_error("unknown option " + arg);
        }
        if (!has_value) {
            if (i + 1 >= arguments.size())
                return usage_error("option " + arg + " needs a value");
            value = arguments[++i];
        }
        if (value.empty())
            return usage_error("the value of " + name + " is empty");
        if (!values.emplace(canonical, value).second)
            return usage_error("option " + canonical + " is given twice");
    }

    auto value_of = [&](const char* option) -> const std::string* {
        const auto found = values.find(option);
        return found == values.end() ? nullptr : &found->second;
    };
    if (const auto* v = value_of("--byte-order")) {
        const auto order = choice<ByteOrder>(*v, {{"little", ByteOrder::Little}, {"big", ByteOrder::Big}});
        if (!order)
            return usage_error("--byte-order is little or big, not " + *v);
        options.encoding.byte_order = *order;
    }
    if (const auto* v = value_of("--colour-order")) {
        const auto order = choice<ColourOrder>(*v, {{"rgb", ColourOrder::Rgb}, {"bgr", ColourOrder::Bgr}});
        if (!order)
            return usage_error("--colour-order is rgb or bgr, not " + *v);
        options.encoding.pack.colour_order = *order;
    }
    if (const auto* v = value_of("--dither")) {
        const auto dither = choice<Dither>(*v, {{"none", Dither::None},
                                                {"floyd-steinberg", Dither::FloydSteinberg},
                                                {"ordered", Dither::Ordered}});
        if (!dither)
            return usage_error("--dither is none, floyd-steinberg or ordered, not " + *v);
        options.encoding.pack.dither = *dither;
    }
    if (const auto* v = value_of("--format")) {
        const auto format = choice<Format>(*v, {{"raw", Format::Raw}, {"c", Format::C}});
        if (!format)
            return usage_error("--format is raw or c, not " + *v);
        options.encoding.format = *format;
    }
    if (const auto* v = value_of("--jobs")) {
        unsigned jobs = 0;
        const auto [end, error] = std::from_chars(v->data(), v->data() + v->size(), jobs);
        if (error != std::errc() || end != v->data() + v->size() || jobs == 0 || jobs > 1024)
            return usage_error("--jobs takes a number from 1 to 1024, not " + *v);
        options.jobs = jobs;
    }
    for (const char* option : kSpriteOptions) {
        if (const auto* v = value_of(option)) {
            if (const auto problem = apply_sprite_option(option, *v, options.encoding))
                return usage_error(*problem);
        }
    }
    if (const auto problem = sprite_option_conflict(options.encoding, value_of("--background") != nullptr))
        return usage_error(*problem);
    if (const auto* v = value_of("--output"))
        options.output = *v;
    if (const auto* v = value_of("--preview"))
        options.preview = *v;

    if (const auto* frame = value_of("--inspect")) {
        options.mode = Mode::Inspect;
        options.inspected_frame = *frame;
        if (!options.pictures.empty())
            return usage_error("--inspect reads a frame, not a PICTURE");
        if (batch || options.preview || value_of("--format") || value_of("--dither") || value_of("--jobs"))
            return usage_error("--inspect takes only -o PNG, --byte-order and --colour-order");
        for (const char* option : kSpriteOptions)
            if (value_of(option))
                return usage_error(std::string("--inspect and ") + option + " cannot be combined: a frame is inspected as it is");
        if (options.encoding.all_kinds)
            return usage_error("--inspect and --all-kinds cannot be combined: a frame is inspected as it is");
        if (options.output.empty())
            return usage_error("no PNG given (--inspect FRAME -o PNG)");
        return parsed;
    }
    if (const auto* folder = value_of("--directory")) {
        options.mode = Mode::Batch;
        options.folder = *folder;
        if (!options.output.empty())
            return usage_error("-o names one frame; with -d every frame is named after its picture");
        if (options.pictures.empty())
            return usage_error("no PICTURE given");
        return parsed;
    }
    if (value_of("--jobs"))
        return usage_error("-j goes with -d FOLDER");
    if (options.pictures.empty())
        return usage_error("no PICTURE given");
    if (options.pictures.size() > 1)
        return usage_error("one PICTURE with -o; several go into a folder with -d FOLDER");
    if (options.output.empty())
        return usage_error("no FRAME given (-o FRAME)");
    if (options.preview && *options.preview == "-" && options.output == "-")
        return usage_error("the frame and the preview cannot both go to standard output");
    return parsed;
}

}  // namespace velmora::cli
