#include "web/format_offers.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/option_table.h"
#include "cli/options.h"

namespace velmora::web {
namespace {

// The options whose use depends on the pixel format, each with a value that shows it
// (none for a switch), --palette apart.
const std::pair<const char*, const char*> kDependent[] = {
    {"byte-order", "big"}, {"colour-order", "bgr"}, {"bit-order", "lsb"}, {"scan", "pages"},
    {"threshold", "100"},  {"invert", nullptr},     {"alpha", "a8"},      {"background", "102030"},
};

bool parses(std::vector<std::string> arguments) {
    arguments.insert(arguments.end(), {"-o", "frame", "--", "x.png"});
    return !cli::parse_command_line(arguments).exit_status;
}

// The palette a format needs to be converted at all (the first of the names it takes), or
// nothing for a format without one.
std::optional<std::string> palette_needed(const std::string& format) {
    if (parses({format}))
        return std::nullopt;
    for (const std::string_view palette : cli::find_option("--palette")->named_values)
        if (parses({format, "--palette=" + std::string(palette)}))
            return "--palette=" + std::string(palette);
    return std::nullopt;
}

}  // namespace

std::string pixel_format_offers_json() {
    std::string json = "{";
    for (const cli::Choice& choice : cli::find_option("--pixel-format")->choices) {
        const std::string format = "--pixel-format=" + std::string(choice.name);
        std::vector<std::string> base = {format};
        const std::optional<std::string> palette = palette_needed(format);
        if (palette)
            base.push_back(*palette);
        json += std::string(json.size() > 1 ? "," : "") + "\n\"" + std::string(choice.name) + "\":{";
        json += std::string("\"palette\":") + (palette ? "true" : "false");
        for (const auto& [option, value] : kDependent) {
            std::vector<std::string> arguments = base;
            arguments.push_back("--" + std::string(option) + (value ? "=" + std::string(value) : ""));
            json += ",\"" + std::string(option) + "\":" + (parses(arguments) ? "true" : "false");
        }
        json += '}';
    }
    return json + "\n}\n";
}

}  // namespace velmora::web
