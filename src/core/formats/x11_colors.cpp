/*
 * Looks up colours by name in a table built into the program, ignoring case, spaces and tabs. The
 * lookup is a binary search, so it relies on the table order that is verified at compile time.
 */
#include "core/formats/x11_colors.h"

#include <algorithm>
#include <array>

#include "core/ascii.h"
#include "core/image.h"

namespace velmora {
namespace {

constexpr X11Color kX11Colors[] = {
#include "core/formats/x11_color_table.inc"
};

// Strict comparison of neighbours rejects duplicates as well as misordered names.
constexpr bool sorted_and_unique() {
    for (std::size_t i = 1; i < std::size(kX11Colors); ++i)
        if (!(kX11Colors[i - 1].name < kX11Colors[i].name))
            return false;
    return true;
}
static_assert(sorted_and_unique(), "regenerate x11_color_table.inc with scripts/gen-x11-colors.py");

// Longer than any name in the table.
constexpr std::size_t kLongestName = 32;

}  // namespace

std::span<const X11Color> x11_colors() { return kX11Colors; }

std::optional<std::uint32_t> find_x11_color(std::string_view name) {
    std::array<char, kLongestName> key{};
    std::size_t length = 0;
    for (char c : name) {
        if (c == ' ' || c == '\t')
            continue;
        // A 33rd character that is not blank rules out a match and would overrun the key.
        if (length == key.size())
            return std::nullopt;
        key[length++] = ascii_lower(c);
    }
    const std::string_view wanted(key.data(), length);
    const auto* found = std::lower_bound(std::begin(kX11Colors), std::end(kX11Colors), wanted,
                                         [](const X11Color& entry, std::string_view n) { return entry.name < n; });
    // The search yields the first name not below the wanted one, which may be a different name.
    if (found == std::end(kX11Colors) || found->name != wanted)
        return std::nullopt;
    return rgba(found->red, found->green, found->blue);
}

}  // namespace velmora
