#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace velmora {

// One entry of the X11 colour-name table; the name is lower case without spaces.
struct X11Color {
    std::string_view name;
    std::uint8_t red;
    std::uint8_t green;
    std::uint8_t blue;
};

// The whole table, sorted by name.
std::span<const X11Color> x11_colors();

// The colour an X11 name stands for, as a pixel (0xAABBGGRR, alpha 0xFF). Case and
// spaces do not matter: "light goldenrod yellow" is "LightGoldenrodYellow".
std::optional<std::uint32_t> find_x11_color(std::string_view name);

}  // namespace velmora
