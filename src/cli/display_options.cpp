#include "cli/display_options.h"

#include <vector>

#include "core/encoding/panels.h"

namespace velmora::cli {
namespace {

constexpr int kListValue = -1;

// The name a Choice option gives the value `value` stands for.
template <typename T>
std::string choice_name(const char* option, T value) {
    for (const Choice& choice : find_option(option)->choices)
        if (choice.value == static_cast<int>(value))
            return std::string(choice.name);
    return {};
}

std::string padded(std::string text, std::size_t width) {
    text.resize(std::max(text.size() + 2, width), ' ');
    return text;
}

}  // namespace

std::span<const Choice> display_choices() {
    static const std::vector<Choice> choices = [] {
        std::vector<Choice> made;
        for (const PanelInfo& panel : panels())
            made.push_back({panel.name, int(&panel - panels().data())});
        made.push_back({"list", kListValue});
        return made;
    }();
    return choices;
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
    if (info.has_palette() && !panel.palette.empty())
        values.emplace("--palette", std::string(panel.palette));
}

}  // namespace velmora::cli
