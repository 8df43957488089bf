#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "cli/option_table.h"
#include "core/animation/frame_source.h"
#include "cli/options.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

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

std::vector<std::string_view> choice_names_of(const OptionInfo& option) {
    std::vector<std::string_view> names;
    for (const Choice& choice : option.choices)
        names.push_back(choice.name);
    return names;
}

// Help, man page, completion and the page's list all name every option and every value.
TEST(OptionTable, EveryDescriptionNamesEveryOptionAndValue) {
    const std::string help = options_help();
    const std::string man = options_man_section();
    const std::string completion = bash_completion();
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
        for (const std::string_view choice : choice_names_of(option)) {
            EXPECT_TRUE(contains(help, choice));
            EXPECT_TRUE(contains(completion, choice));
            EXPECT_TRUE(contains(json, "\"" + std::string(choice) + "\""));
        }
        for (const std::string_view value : option.named_values) {
            EXPECT_TRUE(contains(help, value));
            EXPECT_TRUE(contains(json, "\"" + std::string(value) + "\""));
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
    EXPECT_EQ(choices_sentence(*find_option("--dither")), "none, floyd-steinberg, ordered or atkinson");
    EXPECT_EQ(choices_sentence(*find_option("--byte-order")), "little or big");
}

// The completion run by bash for words typed so far (the last one being completed), in a
// folder of pictures of several kinds: what it offers, sorted, one line per case.
TEST(OptionTable, CompletionOffersThePicturesTheLineOpensAndNoFilesForValues) {
#if defined(_WIN32) || defined(__EMSCRIPTEN__)
    GTEST_SKIP() << "bash completion is for POSIX systems, where a test can start bash";
#else
    if (!std::filesystem::exists("/bin/bash"))
        GTEST_SKIP() << "no bash";
    testing::TempDir dir;
    for (const char* name : {"a.gif", "b.png", "c.TGA", "d.jpg", "e.webp", "notes.txt"})
        dir.write(name, "");
    std::filesystem::create_directory(dir / "sub");
    dir.write("completion.bash", bash_completion());
    const struct {
        const char* words;
        const char* offered;
    } cases[] = {
        {"''", "b.png d.jpg sub"},
        {"--frames ''", "a.gif b.png e.webp sub"},
        {"--frames -o out.rgb565 ''", "a.gif b.png e.webp sub"},
        {"--all-kinds ''", "a.gif b.png c.TGA d.jpg e.webp sub"},
        {"b.png -d out --all-kinds -j 2 ''", "a.gif b.png c.TGA d.jpg e.webp sub"},
        {"b.png -o f --alpha ''", ""},
        {"b.png -o f --size ''", ""},
        {"b.png -o f --background ''", ""},
        {"b.png -o f --anchor c", "center centre"},
        {"b.png -o f --dither o", "ordered"},
        {"b.png -o f --al", "--all-kinds --alpha"},
    };
    // A plain shell, without bash-completion's extglob: the completion sets it for its
    // patterns and leaves the shell's own setting as it was.
    std::string script =
        "shopt -u extglob\n"
        "source ./completion.bash\n"
        "compopt() { :; }\n"  // works only inside a completion that readline started
        "offered() {\n"
        "    COMP_WORDS=(velmora-convert \"$@\"); COMP_CWORD=$#; COMPREPLY=()\n"
        "    _velmora_convert\n"
        "    printf '%s\\n' \"${COMPREPLY[@]}\" | grep . | LC_ALL=C sort | tr '\\n' ' '; echo\n"
        "}\n";
    std::string expected;
    for (const auto& c : cases) {
        script += std::string("offered ") + c.words + "\n";
        expected += std::string(c.offered) + (*c.offered ? " " : "") + "\n";
    }
    script += "shopt -q extglob && echo extglob on || echo extglob off\n";
    expected += "extglob off\n";
    const testing::ProgramRun run = testing::run_program("/bin/bash", {"-c", script}, dir.path());
    EXPECT_EQ(run.err, "");
    std::istringstream got(run.out), want(expected);
    for (const auto& c : cases) {
        std::string got_line, want_line;
        std::getline(got, got_line);
        std::getline(want, want_line);
        EXPECT_EQ(got_line, want_line) << c.words;
    }
    std::string got_line;
    std::getline(got, got_line);
    EXPECT_EQ(got_line, "extglob off");
#endif
}

bool same_encoding(const Encoding& a, const Encoding& b) {
    return a.placement == b.placement && a.pixels == b.pixels && a.palette_source == b.palette_source && a.format == b.format &&
           a.compression == b.compression;
}

Encoding parsed(const std::vector<std::string>& options) {
    std::vector<std::string> arguments = {"a.png", "-o", "f"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    const ParsedCommandLine command = parse_command_line(arguments);
    EXPECT_FALSE(command.exit_status) << command.err;
    return command.options.encoding;
}

// What an option's choices need beside them: the layouts of pixels below a byte need
// such a format, and an indexed format a palette.
std::vector<std::string> needed_with(std::string_view option, std::string_view choice = {}) {
    if (option == "--bit-order" || option == "--scan")
        return {"--pixel-format", "mono"};
    if (option == "--pixel-format" && choice == "planes")
        return {"--palette", "bwr"};
    if (option == "--pixel-format" && !choice.empty() && choice[0] == 'i')
        return {"--palette", "bw"};
    return {};
}

std::vector<std::string> with(std::vector<std::string> arguments, const std::vector<std::string>& more) {
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

// Each choice of an option sets something of its own: no two of them (nor a choice and
// the option left out) give the same encoding, so a choice that maps to the wrong value
// shows. Its name in capitals and its other spelling give what its name gives.
TEST(OptionTable, EveryChoiceSetsItsOwnValueInAnyCase) {
    for (const OptionInfo& option : option_table()) {
        // Panels share frames (an SH1106's is an SSD1306's): display_options_test has its own.
        if (option.kind != ValueKind::Choice || option.name == "--display")
            continue;
        std::vector<Encoding> seen;
        for (const Choice& choice : option.choices) {
            SCOPED_TRACE(std::string(option.name) + " " + std::string(choice.name));
            const std::string name(choice.name);
            const auto needed = needed_with(option.name, choice.name);
            const Encoding encoding = parsed(with({std::string(option.name), name}, needed));
            std::string upper = name;
            for (char& c : upper)
                c = char(std::toupper(static_cast<unsigned char>(c)));
            EXPECT_TRUE(same_encoding(parsed(with({std::string(option.name), upper}, needed)), encoding));
            EXPECT_TRUE(same_encoding(parsed(with({std::string(option.name) + "=" + upper}, needed)), encoding));
            if (!choice.alias.empty()) {
                EXPECT_TRUE(same_encoding(parsed(with({std::string(option.name), std::string(choice.alias)}, needed)), encoding));
            }
            for (const Encoding& other : seen)
                EXPECT_FALSE(same_encoding(other, encoding));
            seen.push_back(encoding);
        }
        // The default, where there is one, is one of the choices; else leaving the option
        // out differs from every choice.
        const Encoding without = parsed(needed_with(option.name));
        const auto same_as_default = std::count_if(seen.begin(), seen.end(), [&](const Encoding& e) {
            return same_encoding(e, without);
        });
        EXPECT_EQ(same_as_default, option.fallback.empty() ? 0 : 1) << option.name;
        if (!option.fallback.empty()) {
            EXPECT_TRUE(same_encoding(parsed(with({std::string(option.name), std::string(option.fallback)},
                                                  needed_with(option.name, option.fallback))),
                                      without))
                << option.name;
        }
    }
}

TEST(OptionTable, ChoicesMeanWhatTheySay) {
    EXPECT_EQ(parsed({"--anchor", "center"}).placement.anchor, Anchor::Centre);
    EXPECT_EQ(parsed({"--anchor", "Centre"}).placement.anchor, Anchor::Centre);
    EXPECT_EQ(parsed({"--colour-order", "BGR"}).pixels.layout.colour_order, ColourOrder::Bgr);
    EXPECT_EQ(parsed({"--color-order", "bgr"}).pixels.layout.colour_order, ColourOrder::Bgr);
    EXPECT_EQ(parsed({"--dither", "Floyd-Steinberg"}).pixels.quantise.dither, Dither::FloydSteinberg);
    EXPECT_EQ(parsed({"--compress", "LZ4"}).compression, Compression::Lz4);
    EXPECT_EQ(parsed({"--rotate", "90", "--flip", "H"}).placement.orientation,
              Orientation::turned(90).then(Orientation::flipped_left_to_right()));
    EXPECT_EQ(parsed({"--flip", "v"}).placement.orientation, Orientation::flipped_top_to_bottom());
    EXPECT_TRUE(parsed({"--orient", "EXIF"}).placement.follows_exif);
    EXPECT_EQ(parsed({"--alpha", "A8"}).pixels.quantise.alpha, AlphaOutput::A8);
    const Encoding keyed = parsed({"--alpha", "KEY=FF00ff,9"});
    EXPECT_EQ(keyed.pixels.quantise.alpha, AlphaOutput::Key);
    EXPECT_EQ(keyed.pixels.quantise.key, rgb(255, 0, 255));
    EXPECT_EQ(keyed.pixels.quantise.key_threshold, 9);
    // Only the names and the other spelling: nothing near them.
    for (const char* value : {"centr", "centre ", "middle"}) {
        const ParsedCommandLine command = parse_command_line({"a.png", "-o", "f", "--anchor", value});
        EXPECT_EQ(command.exit_status, 2) << value;
    }
}

}  // namespace
}  // namespace velmora::cli
