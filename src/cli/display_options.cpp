/*
 * Makes the panel table usable as a command-line option: its list of values, its help text, its
 * printed table and the options a chosen panel stands for. The choices carry each panel's index in
 * the table, which is how a chosen name leads back to its panel. A panel's values are added as
 * text under the other options' names, so they can be read just like typed ones.
 */
#include "cli/display_options.h"

#include <vector>

#include "core/encoding/panels.h"

namespace velmora::cli {
namespace {

// Negative, so it can never equal a panel's index.
constexpr int kListValue = -1;

// The name a Choice option gives the value `value` stands for.
template <typename T>
std::string choice_name(const char* option, T value) {
    // The option must be in the option table, since the result of find_option is used unchecked.
    for (const Choice& choice : find_option(option)->choices)
        if (choice.value == static_cast<int>(value))
            return std::string(choice.name);
    return {};
}

// Keeps at least two spaces after the text even when it overfills the column: at width 18, "NAME"
// is filled to 18 characters, while a name of 17 becomes 19 and pushes its line along.
std::string padded(std::string text, std::size_t width) {
    text.resize(std::max(text.size() + 2, width), ' ');
    return text;
}

}  // namespace

std::span<const Choice> display_choices() {
    // Built on the first call and kept, so the returned span stays valid for the rest of the run.
    static const std::vector<Choice> choices = [] {
        std::vector<Choice> made;
        for (const PanelInfo& panel : panels())
            made.push_back({panel.name, int(&panel - panels().data())});
        made.push_back({"list", kListValue});
        return made;
    }();
    return choices;
}

std::string_view display_details() {
    static const std::string text = [] {
        std::string made =
            "A panel's frame: the size (the picture painted into all of it, as --size), the pixel format and "
            "its layout (--scan, --bit-order, --byte-order, --colour-order, --palette) that the panel's "
            "controller takes. Each of those options given beside --display overrides the panel's value; a "
            "value the format given takes no part in is left out. The colour TFTs take big-endian words: "
            "over SPI their controllers read a pixel's high byte first, so the frame can be sent as it is; a "
            "library that takes native 16-bit words and sends each high byte first itself wants --byte-order "
            "little. Landscape and portrait are one --rotate 90 away. --display list prints the panels and "
            "exits. The panels:";
        for (const PanelInfo& panel : panels())
            made += " " + std::string(panel.name) + " (" + std::to_string(panel.width) + " x " +
                    std::to_string(panel.height) + " " + std::string(pixel_format_info(panel.format).name) + ", " +
                    panel_layout(panel) + "): " + std::string(panel.help) + ";";
        // Turns the last panel's semicolon into the full stop.
        made.back() = '.';
        return made;
    }();
    return text;
}

std::string panel_list() {
    std::string text = padded("NAME", 18) + padded("SIZE", 10) + padded("FORMAT", 9) + padded("LAYOUT", 30) + "PANEL\n";
    for (const PanelInfo& panel : panels())
        text += padded(std::string(panel.name), 18) +
                padded(std::to_string(panel.width) + "x" + std::to_string(panel.height), 10) +
                padded(std::string(pixel_format_info(panel.format).name), 9) + padded(panel_layout(panel), 30) +
                std::string(panel.help) + "\n";
    return text;
}

// Relies on emplace leaving an existing key alone: with --size already given, the panel's size is
// dropped and its other values still go in.
void add_display_values(OptionValues& values) {
    const auto display = values.find("--display");
    if (display == values.end())
        return;
    const Choice* chosen = find_choice(*find_option("--display"), display->second);
    if (!chosen || chosen->value == kListValue)
        return;
    const PanelInfo& panel = panels()[std::size_t(chosen->value)];
    values.emplace("--size", std::to_string(panel.width) + "x" + std::to_string(panel.height));
    values.emplace("--pixel-format", std::string(pixel_format_info(panel.format).name));
    // Looks up the format that won, given or the panel's, because it decides which layout values
    // make sense. The key exists by now, and its value must be one of the option's choices.
    const PixelFormatInfo& info =
        pixel_format_info(PixelFormat(find_choice(*find_option("--pixel-format"), values["--pixel-format"])->value));
    if (info.takes(kTakesPages))
        values.emplace("--scan", choice_name("--scan", panel.scan));
    if (info.takes(kTakesBitOrder))
        values.emplace("--bit-order", choice_name("--bit-order", panel.bit_order));
    if (info.takes(kTakesByteOrder))
        values.emplace("--byte-order", choice_name("--byte-order", panel.byte_order));
    if (info.takes(kTakesColourOrder))
        values.emplace("--colour-order", choice_name("--colour-order", panel.colour_order));
    // Needs both a format with a palette and a panel that names one.
    if (info.has_palette() && !panel.palette.empty())
        values.emplace("--palette", std::string(panel.palette));
}

}  // namespace velmora::cli
