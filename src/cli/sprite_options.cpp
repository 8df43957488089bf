/*
 * Turns the text of one picture option at a time into fields of the run's Encoding, or into the
 * usage message to print. The small parsers return an empty optional for malformed text and
 * apply_sprite_option words the complaint; its own empty result means there is none. A value is
 * checked in full before anything is stored, so a refused one leaves the encoding as it was.
 * Orientation is the exception to plain overwriting: --rotate and --flip build on what is already
 * there, so their order counts. sprite_option_conflict reads the accumulated encoding and
 * therefore belongs after the last option has been applied.
 */
#include "cli/sprite_options.h"

#include <charconv>
#include <utility>

namespace velmora::cli {
namespace {

// A whole decimal number from `low` to `high`, nothing before or after it.
std::optional<int> number_in(std::string_view text, int low, int high) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character that is no digit, so comparing `end` refuses "12px";
    // empty text, a leading space or plus sign, and a number too large for int come back as an
    // error.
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
    // The length test refuses short forms such as FFF. Six hexadecimal digits need 24 bits, so the
    // parse cannot overflow.
    if (text.size() != 6 || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    // The casts keep the low byte of each shift: FF8000 gives 0xFF, 0x80 and 0x00.
    return rgb(std::uint8_t(value >> 16), std::uint8_t(value >> 8), std::uint8_t(value));
}

// An exact, case-sensitive match against a short list; the first equal name wins.
template <typename T>
std::optional<T> named(const std::string& value, std::initializer_list<std::pair<const char*, T>> names) {
    for (const auto& [name, result] : names)
        if (value == name)
            return result;
    return std::nullopt;
}

}  // namespace

std::optional<std::string> apply_sprite_option(const std::string& option, const std::string& value, Encoding& encoding) {
    Placement& placement = encoding.placement;
    if (option == "--size") {
        const auto x = value.find_first_of("xX");
        // Without an x both sides stay empty. "240x" leaves no text for the height, and
        // "240x220x1" leaves "220x1", so number_in refuses either.
        const auto width = x == std::string::npos ? std::nullopt : number_in(std::string_view(value).substr(0, x), 1, 4096);
        const auto height = x == std::string::npos ? std::nullopt : number_in(std::string_view(value).substr(x + 1), 1, 4096);
        if (!width || !height)
            return "--size is WIDTHxHEIGHT, each from 1 to 4096, not " + value;
        placement.target = {*width, *height};
        placement.frame_is_target = true;
    } else if (option == "--fit") {
        const auto fit = named<Fit>(value, {{"contain", Fit::Contain}, {"cover", Fit::Cover},
                                            {"stretch", Fit::Stretch}, {"none", Fit::None}});
        if (!fit)
            return "--fit is contain, cover, stretch or none, not " + value;
        placement.fit = *fit;
    } else if (option == "--anchor") {
        const auto anchor = named<Anchor>(
            value, {{"top-left", Anchor::TopLeft}, {"top", Anchor::Top}, {"top-right", Anchor::TopRight},
                    {"left", Anchor::Left}, {"centre", Anchor::Centre},
                    {"right", Anchor::Right}, {"bottom-left", Anchor::BottomLeft}, {"bottom", Anchor::Bottom},
                    {"bottom-right", Anchor::BottomRight}});
        if (!anchor)
            return "--anchor is top-left, top, top-right, left, centre, right, bottom-left, bottom or bottom-right, not " +
                   value;
        placement.anchor = *anchor;
    } else if (option == "--background") {
        const auto colour = colour_of(value);
        if (!colour)
            return "--background is a colour RRGGBB in hexadecimal, not " + value;
        placement.background = *colour;
    } else if (option == "--rotate") {
        const auto degrees = named<int>(value, {{"90", 90}, {"180", 180}, {"270", 270}});
        if (!degrees)
            return "--rotate is 90, 180 or 270 (degrees clockwise), not " + value;
        placement.orientation = placement.orientation.then(Orientation::turned(*degrees));
    } else if (option == "--flip") {
        const auto flip = named<Orientation>(
            value, {{"h", Orientation::flipped_left_to_right()}, {"v", Orientation::flipped_top_to_bottom()}});
        if (!flip)
            return "--flip is h (left to right) or v (top to bottom), not " + value;
        // Composed onto the orientation so far, as --rotate does, so a flip followed by a turn
        // need not equal the turn followed by the flip.
        placement.orientation = placement.orientation.then(*flip);
    } else if (option == "--orient") {
        if (value != "exif")
            return "--orient is exif, not " + value;
        placement.follows_exif = true;
    } else if (option == "--alpha") {
        if (value == "a8") {
            encoding.pack.alpha = AlphaOutput::A8;
        } else if (value.starts_with("key=")) {
            const std::string_view key = std::string_view(value).substr(4);
            const auto comma = key.find(',');
            // With no comma, substr takes the rest of the text. "FF00FF,64" gives that colour and
            // threshold 64, "FF00FF" alone gives 128, and "FF00FF," is refused because nothing
            // follows the comma.
            const auto colour = colour_of(key.substr(0, comma));
            const auto threshold = comma == std::string_view::npos ? std::optional<int>(128) : number_in(key.substr(comma + 1), 1, 255);
            if (!colour || !threshold)
                return "--alpha key= takes a colour RRGGBB and, after a comma, a threshold from 1 to 255, not " + value;
            encoding.pack.alpha = AlphaOutput::Key;
            encoding.pack.key = *colour;
            encoding.pack.key_threshold = *threshold;
        } else {
            return "--alpha is key=RRGGBB[,THRESHOLD] or a8, not " + value;
        }
        // Both accepted forms arrive here; the refused ones have already returned.
        placement.keeps_alpha = true;
    }
    // An option name that matches no branch also ends here with nothing changed, so an empty
    // result does not prove that the option was recognised.
    return std::nullopt;
}

std::optional<std::string> sprite_option_conflict(const Encoding& encoding, bool background_given) {
    // Kept transparency is blended over nothing, and what the picture does not cover is
    // the key or transparent.
    if (background_given && encoding.pack.alpha != AlphaOutput::None)
        return "--background and --alpha cannot be combined: with --alpha nothing is blended, and what the "
               "picture does not cover is transparent";
    return std::nullopt;
}

}  // namespace velmora::cli
