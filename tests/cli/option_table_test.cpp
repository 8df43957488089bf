#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "cli/option_table.h"
#include "core/animation/frame_source.h"

namespace velmora::cli {
namespace {

bool contains(const std::string& text, std::string_view part) {
    return text.find(part) != std::string::npos;
}

// --frames's help names every kind of clip the table of clip kinds opens (.apng was once
// missing from both).
TEST(OptionTable, FramesNamesEveryKindOfClip) {
    const std::string help(find_option("--frames")->help);
    for (const std::string_view extension : clip_extensions())
        EXPECT_TRUE(contains(help, std::string(extension) + ",") || contains(help, std::string(extension) + ")"))
            << extension;
}

// Help, man page, completion and the page's list all name every option and every value.
TEST(OptionTable, EveryDescriptionNamesEveryOptionAndValue) {
    const std::string help = options_help();
    const std::string man = options_man_section();
    const std::string completion = bash_completion("png|jpg");
    const std::string json = options_json();
    for (const OptionInfo& option : option_table()) {
        SCOPED_TRACE(std::string(option.name));
        EXPECT_TRUE(contains(help, option.name));
        EXPECT_TRUE(contains(completion, option.name));
        EXPECT_TRUE(contains(json, "\"name\":\"" + std::string(option.name.substr(2)) + "\""));
        std::string roff_name;
        for (const char c : option.name)
            roff_name += c == '-' ? std::string("\\-") : std::string(1, c);
        EXPECT_TRUE(contains(man, roff_name));
        for (const std::string_view choice : option.choices) {
            EXPECT_TRUE(contains(help, choice));
            EXPECT_TRUE(contains(completion, choice));
            EXPECT_TRUE(contains(json, "\"" + std::string(choice) + "\""));
        }
        EXPECT_EQ(find_option(option.name), &option);
        if (!option.short_name.empty()) {
            EXPECT_EQ(find_option(option.short_name), &option);
        }
        if (!option.alias.empty()) {
            EXPECT_EQ(find_option(option.alias), &option);
        }
    }
    EXPECT_EQ(find_option("--no-such-option"), nullptr);
    EXPECT_EQ(find_option(""), nullptr);
}

// Lines of the man page that start with a dot are requests; text never does, since roff
// would swallow it ("... plus .rgb565" wrapped before ".rgb565").
TEST(OptionTable, ManPageTextNeverStartsARequest) {
    std::istringstream lines(options_man_section());
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with('.') || line.starts_with('\'')) {
            EXPECT_TRUE(line == ".SH OPTIONS" || line == ".TP" || line.starts_with(".B ")) << line;
        }
        EXPECT_LE(line.size(), 100u) << line;
    }
}

// The page offers each option that shapes a conversion under a readable label, in one of
// its groups; the others it never shows.
TEST(OptionTable, ThePageLabelsAndGroupsWhatItOffers) {
    const std::string json = options_json();
    for (const OptionInfo& option : option_table()) {
        SCOPED_TRACE(std::string(option.name));
        EXPECT_EQ(option.shapes_output, !option.label.empty());
        EXPECT_EQ(option.shapes_output, option.group != PageGroup::None);
        if (option.shapes_output) {
            EXPECT_TRUE(contains(json, "\"label\":\"" + std::string(option.label) + "\""));
        }
    }
    EXPECT_TRUE(contains(json, "\"name\":\"size\",\"kind\":\"text\",\"value\":\"WxH\""));
    EXPECT_TRUE(contains(json, "\"label\":\"Frame size\",\"group\":\"placement\""));
}

TEST(OptionTable, HelpLinesStayNarrowAndChoicesReadAsASentence) {
    std::istringstream lines(options_help());
    for (std::string line; std::getline(lines, line);)
        EXPECT_LE(line.size(), 90u) << line;
    EXPECT_EQ(choices_sentence(*find_option("--dither")), "none, floyd-steinberg or ordered");
    EXPECT_EQ(choices_sentence(*find_option("--byte-order")), "little or big");
}

}  // namespace
}  // namespace velmora::cli
