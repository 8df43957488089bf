#pragma once

#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>

#include "cli/option_table.h"

namespace velmora::cli {

// The command line's option values by long name (a switch's value is empty).
using OptionValues = std::map<std::string, std::string, std::less<>>;

// --display's values: the panel table's names in its order, then "list".
std::span<const Choice> display_choices();

// The man page's paragraph of --display: what it sets, and every panel with its values.
std::string_view display_details();

// --display list: the panel table, a line a panel (name, size, format, layout, what it is).
std::string panel_list();

// --display NAME: the panel's values put among the options as if they were given, each
// only where the option is not given itself, and only those the pixel format in the end
// takes (a preset's pages or byte order leave with a format that has none).
void add_display_values(OptionValues& values);

}  // namespace velmora::cli
