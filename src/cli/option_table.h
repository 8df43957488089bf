#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

// The converter's options, described once: the command line parses by this table, and
// --help, the man page, the bash completion and the web page are all made from it.
// Nothing here depends on more than the standard library, so every build can read it.

namespace velmora::cli {

// What an option's value is, for completion and for the page's controls.
enum class ValueKind {
    None,    // a switch: the option takes no value
    Choice,  // one of `choices`
    Number,
    Text,
    File,
    Folder,
};

// One value of a Choice option: its name, what it stands for (an enumerator of the type
// the option sets, or a number such as --rotate's degrees), and another spelling taken for
// it ("center" for "centre").
struct Choice {
    std::string_view name;
    int value = 0;
    std::string_view alias = {};
};

// --flip's values.
enum class Flip { LeftToRight, TopToBottom };

struct OptionInfo {
    std::string_view name = {};        // the long name, "--byte-order"
    std::string_view short_name = {};  // "-o", or empty
    std::string_view alias = {};       // another long name it goes by, or empty
    ValueKind kind = ValueKind::None;
    std::string_view value_name = {};  // how --help names the value ("FRAME"); empty for a switch
    std::span<const Choice> choices = {};  // the values of a Choice
    std::string_view fallback = {};    // the value when the option is not given; empty when none
    std::string_view help = {};        // the line of --help
    std::string_view details = {};     // the man page's paragraph; the help line when empty
    // True when the option changes what a conversion writes (a still picture's or a clip's),
    // rather than naming files or steering the run, so that the web page offers it.
    bool shapes_output = false;
};

std::span<const OptionInfo> option_table();

// The option that goes by this name (long, short or alias), or null.
const OptionInfo* find_option(std::string_view name);

// The choice a Choice option's value names, its name or alias in any case; null when none.
const Choice* find_choice(const OptionInfo& option, std::string_view value);

// "a, b and c": items in a sentence, the last two joined by `last`.
std::string listed(const std::vector<std::string>& items, std::string_view last = "and");

// "little or big", "none, floyd-steinberg or ordered": a Choice's values in a sentence.
std::string choices_sentence(const OptionInfo& option);

// The option lines of --help.
std::string options_help();

// The OPTIONS section of the man page, in roff.
std::string options_man_section();

// A bash completion function for velmora-convert; picture files are those with one of the
// extensions (separated by '|').
std::string bash_completion(std::string_view picture_extensions);

// The table as a JSON array, for the web page.
std::string options_json();

}  // namespace velmora::cli
