/*
 * Parses the size, background and alpha options into an Encoding, one option per call, and checks
 * afterwards that background and alpha were not both asked for. Small parsers accept a text only
 * as a whole, so trailing characters are errors rather than ignored. Each value is validated
 * before anything is stored, and a failure returns the usage message with the encoding untouched.
 * The conflict check needs the final alpha mode, so it belongs after all options are applied.
 */
#include "cli/sprite_options.h"

#include <charconv>

#include "core/ascii.h"

namespace velmora::cli {
namespace {

// A whole decimal number from `low` to `high`, nothing before or after it.
std::optional<int> number_in(std::string_view text, int low, int high) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Empty text and overflow show in the error code, and leftover characters in the end pointer.
    // A minus sign parses, but the range then refuses it for the positive limits used here.
    if (error != std::errc() || end != text.data() + text.size() || value < low || value > high)
        return std::nullopt;
    return value;
}

// RRGGBB in hexadecimal, either case, a leading '#' allowed.
std::optional<TColor> colour_of(std::string_view text) {
    if (text.starts_with('#'))
        text.remove_prefix(1);
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    // The length is checked after the '#' is removed, because the parser alone would take a short
    // "FFF" as a number.
    if (text.size() != 6 || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    // Each cast keeps the lowest eight bits of the shifted value: FF8000 gives 255, 128 and 0.
    return rgb(std::uint8_t(value >> 16), std::uint8_t(value >> 8), std::uint8_t(value));
}

// The text in lower case: a value's fixed words are taken in any case ("A8", "KEY=").
std::string lowered(std::string text) {
    for (char& c : text)
        c = ascii_lower(c);
    return text;
}

}  // namespace

std::optional<std::string> apply_sprite_option(const std::string& option, const std::string& value, Encoding& encoding) {
    Placement& placement = encoding.placement;
    if (option == "--size") {
        // Splits at the first x: "64x32" gives 64 and 32, while "64x32x2" leaves "32x2" as the
        // height and is refused.
        const auto x = value.find_first_of("xX");
        const auto width = x == std::string::npos ? std::nullopt : number_in(std::string_view(value).substr(0, x), 1, 4096);
        const auto height = x == std::string::npos ? std::nullopt : number_in(std::string_view(value).substr(x + 1), 1, 4096);
        if (!width || !height)
            return "--size is WIDTHxHEIGHT, each from 1 to 4096, not " + value;
        placement.target = {*width, *height};
        placement.frame_is_target = true;
    } else if (option == "--background") {
        const auto colour = colour_of(value);
        if (!colour)
            return "--background is a colour RRGGBB in hexadecimal, not " + value;
        placement.background = *colour;
    } else if (option == "--alpha") {
        if (lowered(value) == "a8") {
            encoding.pixels.quantise.alpha = AlphaOutput::A8;
        } else if (lowered(value).starts_with("key=")) {
            // The prefix was matched on a lowered copy of equal length, so cutting four characters
            // from the original is within bounds.
            const std::string_view key = std::string_view(value).substr(4);
            const auto comma = key.find(',');
            const auto colour = colour_of(key.substr(0, comma));
            // Without a comma the threshold is 128. A comma with nothing after it is an error, not
            // a request for the default.
            const auto threshold = comma == std::string_view::npos ? std::optional<int>(128) : number_in(key.substr(comma + 1), 1, 255);
            if (!colour || !threshold)
                return "--alpha key= takes a colour RRGGBB and, after a comma, a threshold from 1 to 255, not " + value;
            encoding.pixels.quantise.alpha = AlphaOutput::Key;
            encoding.pixels.quantise.key = *colour;
            encoding.pixels.quantise.key_threshold = *threshold;
        } else {
            return "--alpha is key=RRGGBB[,THRESHOLD] or a8, not " + value;
        }
        // Reached by both alpha modes, since a malformed value has already returned.
        placement.keeps_alpha = true;
    }
    return std::nullopt;
}

// Whether a background was given is passed in, because the stored colour alone does not show if it
// came from the user.
std::optional<std::string> sprite_option_conflict(const Encoding& encoding, bool background_given) {
    // Kept transparency is blended over nothing, and what the picture does not cover is
    // the key or transparent.
    if (background_given && encoding.pixels.quantise.alpha != AlphaOutput::None)
        return "--background and --alpha cannot be combined: with --alpha nothing is blended, and what the "
               "picture does not cover is transparent";
    return std::nullopt;
}

}  // namespace velmora::cli
