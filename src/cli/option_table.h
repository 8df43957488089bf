#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

// The converter's options, described once: the command line parses by this table, and
// --help, the man page, the bash completion and the web page are all made from it. The
// kinds its texts list come from the picture registry.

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

// Where the web page shows an option among its controls.
enum class PageGroup { None, Output, Placement, Colour, Animation };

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

// Picture kinds, by what opens them.
enum class Kinds {
    Window,              // what the window opens
    StillsOnlyByOption,  // the stills that only --all-kinds opens
    ClipsOnly,           // the clips that have no still kind, whose first frame --all-kinds opens
    Clips,               // what --frames opens
    AllKinds,            // what opens with --all-kinds: the window's, and the two above it
};

// The extensions of those kinds from the registry, in its order, one string a kind: its
// extensions separated by ';' ("tif;tiff").
std::vector<std::string> kind_extensions(Kinds kinds);

// Those extensions in a sentence, in the registry's order: "bmp, xpm, png, pbm, ...", each
// kind's own joined by `within` where it is given ("tif/tiff"), the last two kinds by
// `last` where it is given ("gif and webp").
std::string extensions(Kinds kinds, std::string_view within = "", std::string_view last = "");

struct OptionInfo {
    std::string_view name = {};        // the long name, "--byte-order"
    std::string_view short_name = {};  // "-o", or empty
    std::string_view alias = {};       // another long name it goes by, or empty
    ValueKind kind = ValueKind::None;
    std::string_view value_name = {};  // how --help names the value ("FRAME"); empty for a switch
    std::span<const Choice> choices = {};  // the values of a Choice
    // For a Text option that also takes a file: the values it knows by name (--palette's
    // auto and named palettes). The page, which reads no files, offers these alone.
    std::span<const std::string_view> named_values = {};
    std::string_view fallback = {};    // the value when the option is not given; empty when none
    std::string_view help = {};        // the line of --help
    std::string_view details = {};     // the man page's paragraph; the help line when empty
    // For a switch that opens more kinds of file (--all-kinds, --frames): which kinds the
    // pictures it takes may be; the window's otherwise.
    Kinds opens = Kinds::Window;
    // True when the option changes what a conversion writes (a still picture's or a clip's),
    // rather than naming files or steering the run, so that the web page offers it.
    bool shapes_output = false;
    std::string_view label = {};  // the page's name for the control, "Byte order"; with shapes_output
    PageGroup group = PageGroup::None;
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

// A bash completion function for velmora-convert: picture files are those of the kinds the
// window opens, or with --all-kinds or --frames on the line those they open.
std::string bash_completion();

// The table as a JSON array, for the web page.
std::string options_json();

}  // namespace velmora::cli
