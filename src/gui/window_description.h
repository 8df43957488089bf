#pragma once

#include <span>
#include <string>
#include <variant>
#include <vector>

namespace velmora {

// A rectangle in pixels: a control's place relative to its window's client area.
struct Bounds {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    bool operator==(const Bounds&) const = default;
};

// The value of one setting: <string>/<set>/<enum> (an enum keeps the part after "::"),
// <number>, <bool>, <rect>.
using PropertyValue = std::variant<std::string, int, bool, Bounds>;

struct DescribedProperty {
    std::string name;
    PropertyValue value;
    // False for a setting marked stdset="0": one the toolkit does not know, such as a
    // click handler's name or a designer-only position.
    bool standard = true;
};

struct DescribedComponent {
    std::string kind;  // the class attribute: "TButton", "TImage", ...
    std::string name;
    std::vector<DescribedProperty> properties;  // in the description's order
};

// A window and its controls as the stored description lists them (a Qt Designer .ui
// file; text is UTF-8).
struct WindowDescription {
    std::string class_name;  // <class>
    std::string name;        // the window's own name attribute
    std::vector<DescribedProperty> properties;
    std::vector<DescribedComponent> components;  // in creation order
    std::vector<std::string> tab_order;          // <tabstops>
};

// Parses a description; throws Error("Window description: ...") when it is not
// well-formed or not of this shape. Knows no toolkit.
WindowDescription read_window_description(std::span<const unsigned char> xml);

}  // namespace velmora
