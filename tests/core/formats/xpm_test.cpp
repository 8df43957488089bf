/*
 * Feeds XPM texts to read_xpm and checks the pixels, the alpha flag and the errors, then checks
 * the X11 colour table that named colours rely on. Most files are built by xpm_file from the
 * strings of the array; those about C syntax or the header are written out whole. Good and bad
 * files stand in tables, with one loop decoding each case under a trace that names it. The
 * remaining tests cover the limits, the header check, bad files from the corpus, and each colour
 * name listed in rgb.txt.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/formats/x11_colors.h"
#include "core/picture.h"
#include "support/read_image.h"
#include "support/test_files.h"

namespace velmora {
namespace {

using testing::read_bytes;
using testing::testdata;

std::vector<std::uint8_t> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

// An XPM file whose array holds the given strings, written as C literals as they stand.
std::string xpm_file(const std::vector<std::string>& strings) {
    // Nothing is escaped here, so a case with a quote or a backslash in a pixel code must write
    // the C escape itself. The first line is the exact header that check_xpm wants.
    std::string text = "/* XPM */\nstatic char * test_xpm[] = {\n";
    for (const auto& s : strings)
        text += "\"" + s + "\",\n";
    return text + "};\n";
}

// read_xpm includes the header check, as the corpus test below shows by expecting
// kWrongImageFormat from it, so no separate call to check_xpm is needed here.
Image decode(const std::string& text, const Limits& limits = {}) { return read_xpm(bytes_of(text), limits); }

// Alpha 0 and colour 0, which is not the same value as opaque black, rgba(0, 0, 0).
constexpr std::uint32_t kNone = 0;

// Only the number of pixels is stated, not the width: the test compares width times height with
// it, so a case of several pixels does not pin down the picture's shape.
struct Decoded {
    const char* what;
    std::string file;
    std::vector<std::uint32_t> pixels;  // one row, or rows one after another
};

// The keys are tried in the order c, g, g4, m, s, whatever their order in the line, and a value
// that names no colour passes the choice on to the next key. So "a c nosuchcolour m red" is red,
// and "a m black g4 blue g red" is red because g comes before g4.
TEST(Xpm, DecodesColoursOfEveryForm) {
    const std::uint32_t red = rgba(255, 0, 0), blue = rgba(0, 0, 255), black = rgba(0, 0, 0),
                        white = rgba(255, 255, 255);
    // For the hex forms, #F80 gives F0, 80, 00, and #FFFFF321807F splits into FFFF, F321, 807F and
    // keeps FF, F3, 80. For long codes a row is cut into pieces of the stated length with spaces
    // counted: at 2 characters a pixel, "  . " is the code of two spaces, then a dot and a space.
    const Decoded cases[] = {
        // Which key gives the colour.
        {"c before the others", xpm_file({"1 1 1 1", "a s sym m black g white g4 white c red", "a"}), {red}},
        {"g without c", xpm_file({"1 1 1 1", "a m black g4 blue g red", "a"}), {red}},
        {"g4 without c and g", xpm_file({"1 1 1 1", "a m black g4 red", "a"}), {red}},
        {"m alone", xpm_file({"1 1 1 1", "a m red", "a"}), {red}},
        {"s only when nothing else", xpm_file({"1 1 1 1", "a s red", "a"}), {red}},
        {"symbolic name ignored", xpm_file({"1 1 1 1", "a s iconColor1 c red", "a"}), {red}},
        {"unknown c falls back", xpm_file({"1 1 1 1", "a c nosuchcolour m red", "a"}), {red}},
        // Hex widths: 4, 8, 12 and 16 bits a channel. The digits are the channel's high
        // bits (X11's rule): a short form is not scaled, and of a long one the high 8 count.
        {"#RGB", xpm_file({"2 1 2 1", "a c #F80", "b c #00f", "ab"}), {rgba(0xF0, 0x80, 0x00), rgba(0, 0, 0xF0)}},
        {"#RGB, mixed case", xpm_file({"1 1 1 1", "a c #3a7", "a"}), {rgba(0x30, 0xA0, 0x70)}},
        {"#RRGGBB", xpm_file({"1 1 1 1", "a c #12aB3c", "a"}), {rgba(0x12, 0xAB, 0x3C)}},
        {"#RRRGGGBBB", xpm_file({"1 1 1 1", "a c #123456789", "a"}), {rgba(0x12, 0x45, 0x78)}},
        {"#RRRRGGGGBBBB", xpm_file({"1 1 1 1", "a c #FFFFF321807F", "a"}), {rgba(0xFF, 0xF3, 0x80)}},
        // X11 names: case and spaces do not matter.
        {"name with spaces", xpm_file({"1 1 1 1", "a c light goldenrod yellow", "a"}), {rgba(250, 250, 210)}},
        {"name in capitals", xpm_file({"1 1 1 1", "a c LIGHTGOLDENRODYELLOW", "a"}), {rgba(250, 250, 210)}},
        {"gray and grey", xpm_file({"2 1 2 1", "a c Gray50", "b c grey 50", "ab"}), {rgba(127, 127, 127), rgba(127, 127, 127)}},
        {"tabs between fields", xpm_file({"2 1 2 1", "a\tc\tBlack", "b c\t white ", "ab"}), {black, white}},
        // Transparency.
        {"None", xpm_file({"3 1 2 1", "a c None", "b c red", "aba"}), {kNone, red, kNone}},
        {"none and NONE", xpm_file({"2 1 2 1", "a c none", "b m black c NONE", "ab"}), {kNone, kNone}},
        // Codes of several characters, spaces included.
        {"2 chars, space in code", xpm_file({"2 1 2 2", "  c red", ".  c blue", "  . "}), {red, blue}},
        {"3 chars", xpm_file({"2 1 2 3", "a b c red", "abc c blue", "a babc"}), {red, blue}},
        {"8 chars", xpm_file({"1 1 1 8", "abcdefgh c red", "abcdefgh"}), {red}},
        {"escaped quote and backslash in codes", xpm_file({"2 1 2 1", "\\\" c red", "\\\\ c blue", "\\\"\\\\"}), {red, blue}},
        {"the last of two equal codes wins", xpm_file({"1 1 2 1", "a c blue", "a c red", "a"}), {red}},
        {"the last of two equal long codes wins", xpm_file({"2 1 3 3", "abc c blue", "xyz c blue", "abc c red", "abcxyz"}),
         {red, blue}},
        // Values line variants.
        {"hotspot", xpm_file({"1 1 1 1 0 0", "a c red", "a"}), {red}},
        {"XPMEXT", xpm_file({"1 1 1 1 XPMEXT", "a c red", "a", "XPMEXT ext1 data", "XPMENDEXT"}), {red}},
        {"hotspot and XPMEXT", xpm_file({"1 1 1 1 -1 3 XPMEXT", "a c red", "a", "XPMENDEXT"}), {red}},
        {"padded values line", xpm_file({"   1    1   1   1   ", "a c red", "a"}), {red}},
        // Rows.
        {"two rows", xpm_file({"2 2 2 1", "a c red", "b c blue", "ab", "ba"}), {red, blue, blue, red}},
        {"characters past the width ignored", xpm_file({"1 1 1 1", "a c red", "aZZ"}), {red}},
        // C syntax around the strings.
        {"comments between strings",
         "/* XPM */\nstatic char *x[] = {\n/* values */\n\"1 1 1 1\", /* colours */ \"a c red\",\n"
         "// pixels\n\"a\" /* end */ };\n",
         {red}},
        {"no spaces, no commas", "/* XPM */\nstatic const char *x[]={\"1 1 1 1\"\"a c red\"\"a\"};", {red}},
        {"CRLF lines, no closing brace", "/* XPM */\r\nstatic char *x[] = {\r\n\"1 1 1 1\",\r\n\"a c red\",\r\n\"a\"",
         {red}},
        {"{ inside a comment before the array", "/* XPM */ /* { \"x\" */ char *x[] = {\"1 1 1 1\",\"a c red\",\"a\"};",
         {red}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Image image;
        // An assertion that fails here ends the whole test, since the checks after it would look
        // at an image that was not decoded; the cases after it are then not run.
        ASSERT_NO_THROW(image = decode(c.file)) << c.file;
        ASSERT_EQ(std::size_t(image.width) * std::size_t(image.height), c.pixels.size());
        EXPECT_EQ(image.pixels, c.pixels);
        // The expected alpha follows from the pixels drawn, not from the colour lines: one pixel
        // of None makes the picture 32 bits with alpha, and without one it is 24 bits.
        const bool transparent = std::find(c.pixels.begin(), c.pixels.end(), kNone) != c.pixels.end();
        EXPECT_EQ(image.has_alpha, transparent);
        EXPECT_EQ(image.bits_per_pixel, transparent ? 32 : 24);
    }
}

TEST(Xpm, NoneDefinedButUnusedLeavesThePictureOpaque) {
    const auto image = decode(xpm_file({"2 1 2 1", "a c None", "b c red", "bb"}));
    EXPECT_EQ(image.pixels, (std::vector<std::uint32_t>{rgba(255, 0, 0), rgba(255, 0, 0)}));
    // The picture may carry alpha, but with every alpha value 255 it is drawn opaque.
    EXPECT_FALSE(blends_with_alpha(image));
    // The painted picture holds TColor values, which carry no alpha, hence rgb here and rgba
    // above.
    EXPECT_EQ(picture_from_images(Kind::Pixmap, {image}).painted->pixels, (std::vector<TColor>{rgb(255, 0, 0), rgb(255, 0, 0)}));
}

// More colours than the hash table of long codes starts with, so it has to grow.
TEST(Xpm, ManyColoursOfLongCodes) {
    // Three characters of 90 kinds give 729000 codes, so 70000 colours all get codes of their own,
    // and the count stays under the 1048576 colours a picture may define.
    constexpr int kColors = 70000;
    // Writes i in base 90, lowest digit first. For 40000 the digits are 40, 84 and 4, which give
    // 'K', 'x' and a single quote; the second is 'w' moved on by one because it lies past the
    // backslash.
    const auto code = [](int i) {
        std::string c;
        for (int k = 0; k < 3; ++k, i /= 90) {
            char ch = char('#' + i % 90);  // printable, neither '"' nor '\\'
            // Moving everything from the backslash on by one leaves it out, and starting at '#'
            // leaves out the double quote just before it. Either would break the string literal,
            // as xpm_file does not escape.
            c += ch >= '\\' ? char(ch + 1) : ch;
        }
        return c;
    };
    std::vector<std::string> strings = {"3 1 " + std::to_string(kColors) + " 3"};
    // Red is the lowest hex digit of i and green the next. Colour 69999 has the digits f and 6, so
    // it is #f60 and decodes to F0, 60, 00; colour 40000 has 0 and 4 and gives 00, 40, 00.
    for (int i = 0; i < kColors; ++i)
        strings.push_back(code(i) + " c #" + "0123456789abcdef"[i % 16] + "0123456789abcdef"[i / 16 % 16] + "0");
    // The row asks for the first, the last and a middle colour, so codes entered early must still
    // be found after the table has grown.
    strings.push_back(code(0) + code(kColors - 1) + code(40000));
    const auto image = decode(xpm_file(strings));
    EXPECT_EQ(image.pixels, (std::vector<std::uint32_t>{rgba(0, 0, 0), rgba(0xF0, 0x60, 0), rgba(0, 0x40, 0)}));
}

// A size of 0 x 0 with no colours is a valid picture without pixels, not an error, and the values
// line alone is enough for it.
TEST(Xpm, EmptyPictureSizes) {
    const auto image = decode(xpm_file({"0 0 0 1"}));
    EXPECT_TRUE(image.empty());
}

struct Rejected {
    const char* what;
    std::string file;
    std::string message;  // a part of the error's message
};

// Counts in the values line are held against the file's size before the lines are read, so a short
// file fails with "too short". The comments appended to the missing row and missing colour line
// cases make those files long enough to reach the more exact message. Rows, columns and colour
// lines are counted from 1. One character allows 256 codes, so 257 colours are refused; 1048577
// colours would fit in 4 characters and meet the table's own bound instead.
TEST(Xpm, RejectsBrokenFilesWithClearErrors) {
    const Rejected cases[] = {
        {"unknown pixel code", xpm_file({"2 1 1 1", "a c red", "aZ"}), "unknown pixel code \"Z\" in row 1, column 2"},
        {"unknown 3-char code", xpm_file({"1 1 1 3", "abc c red", "abd"}), "unknown pixel code \"abd\""},
        {"no colours at all", xpm_file({"1 1 0 1", "a"}), "unknown pixel code"},
        {"short row", xpm_file({"3 2 1 2", "a. c red", "a.a.a.", "a.a."}), "pixel row 2 is too short"},
        {"missing row", xpm_file({"1 3 1 1", "a c red", "a", "a"}) + "/* a long comment to pad the file */",
         "pixel row 3 of 3 is missing"},
        {"missing rows in a short file", xpm_file({"3 40 1 1", "a c red", "aaa"}),
         "too short for 40 rows of 3 pixels"},
        {"missing colour line", xpm_file({"1 1 3 1", "a c red", "b c blue"}) + "/* padding padding */",
         "colour line 3 of 3 is missing"},
        {"colours beyond the file", xpm_file({"1 1 60000 2", "a  c red"}), "too short for 60000 colours"},
        {"values line too short", xpm_file({"1 1 1", "a c red", "a"}), "bad values line \"1 1 1\""},
        {"values line of five numbers", xpm_file({"1 1 1 1 0", "a c red", "a"}), "bad values line"},
        {"values line with letters", xpm_file({"1 x 1 1", "a c red", "a"}), "bad values line"},
        {"negative width", xpm_file({"-1 1 1 1", "a c red", "a"}), "bad values line"},
        {"words after XPMEXT", xpm_file({"1 1 1 1 XPMEXT 3", "a c red", "a"}), "bad values line"},
        {"XPMEXT too early", xpm_file({"1 1 XPMEXT 1 1", "a c red", "a"}), "bad values line"},
        {"no values line", "/* XPM */\nstatic char *x[] = {\n};\n", "pixel array is empty"},
        {"0 characters per pixel", xpm_file({"1 1 1 0", "c red"}), "characters per pixel must be 1 to 8, not 0"},
        {"9 characters per pixel", xpm_file({"1 1 1 9", "abcdefghi c red"}), "not 9"},
        {"more colours than 1-char codes", xpm_file({"1 1 257 1"}), "257 colours cannot have distinct codes of 1"},
        {"more colours than the table holds", xpm_file({"1 1 1048577 4"}),
         "1048577 colours are more than the 1048576 a picture may define"},
        {"picture too large", xpm_file({"70000 1 1 1", "a c red"}), "Picture too large"},
        {"bad hex length", xpm_file({"1 1 1 1", "a c #12345", "a"}), "unknown colour \"#12345\" in colour line 1"},
        {"bad hex digit", xpm_file({"1 1 1 1", "a c #12345G", "a"}), "unknown colour \"#12345G\""},
        {"unknown name", xpm_file({"1 1 1 1", "a c light mauve", "a"}), "unknown colour \"light mauve\""},
        {"only a symbolic name", xpm_file({"1 1 1 1", "a s background", "a"}), "unknown colour \"background\""},
        {"colour line without a key", xpm_file({"1 1 1 1", "a red", "a"}), "expected a key"},
        {"colour line without anything", xpm_file({"1 1 1 1", "a", "a"}), "gives no colour"},
        {"key without value", xpm_file({"1 1 1 1", "a c", "a"}), "key \"c\" has no value"},
        {"key followed by key", xpm_file({"1 1 1 1", "a m c red", "a"}), "key \"m\" has no value"},
        {"colour line shorter than its code", xpm_file({"1 1 1 2", "a", "aa"}), "shorter than its pixel code"},
        {"unterminated string", "/* XPM */\nstatic char *x[] = {\n\"1 1 1 1\",\n\"a c red\n\"a\"};\n",
         "unterminated string"},
        {"no array", "/* XPM */\nstatic char *x[];\n", "no pixel array"},
        {"stray token in the array", "/* XPM */\nstatic char *x[] = {\"1 1 1 1\", red, \"a c red\", \"a\"};",
         "unexpected \"r\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            decode(c.file);
            // Does not end the test, so the cases after this one still run.
            ADD_FAILURE() << "no error for:\n" << c.file;
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

// The bound is inclusive: 2 x 2 = 4 pixels are over a maximum of 3, while 3 x 1 = 3 are allowed.
TEST(Xpm, HonoursTheLimitsBeforeDecoding) {
    Limits limits;
    limits.max_pixels = 3;
    EXPECT_THROW(decode(xpm_file({"2 2 1 1", "a c red", "aa", "aa"}), limits), Error);
    EXPECT_NO_THROW(decode(xpm_file({"3 1 1 1", "a c red", "aaa"}), limits));
}

// The header must be the first bytes of the file, with its spaces: a missing space, a cut header,
// an empty file and a leading space are all refused.
TEST(Xpm, ContentCheckWantsTheExactHeader) {
    for (const char* text : {"/*XPM*/\nstatic char *x[] = {\"1 1 1 1\",\"a c red\",\"a\"};", "/* XPM *", "",
                             " /* XPM */"}) {
        try {
            check_xpm(MemorySource(bytes_of(text)));
            ADD_FAILURE() << text;
        } catch (const Error& e) {
            EXPECT_STREQ(e.what(), kWrongImageFormat);
        }
    }
    // The header alone is enough, as the check does not ask for an array; that is left to the
    // decoder.
    EXPECT_NO_THROW(check_xpm(MemorySource(bytes_of("/* XPM */"))));
}

// The second value is a part of the message. For the truncated file and the one with too few rows
// it is just the prefix, so the test does not settle which fault is reported.
TEST(Xpm, CorpusRejectFilesFail) {
    const std::pair<const char*, const char*> cases[] = {
        {"generated/bad-no-xpm-header.xpm", kWrongImageFormat},
        {"generated/bad-header-without-spaces.xpm", kWrongImageFormat},
        {"generated/bad-truncated.xpm", "XPM: "},
        {"generated/bad-too-few-rows.xpm", "XPM: "},
        {"generated/q-undefined-pixel-char.xpm", "unknown pixel code \"Z\""},
    };
    for (const auto& [file, message] : cases) {
        SCOPED_TRACE(file);
        const auto bytes = read_bytes(testdata(std::string("xpm/") + file));
        try {
            read_xpm(bytes, Limits{});
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    }
}

// Every name of the X11 table as rgb.txt writes it, spaces and capitals included.
TEST(X11Colors, EveryNameOfRgbTxtResolvesToItsColour) {
    std::istringstream table(
        [] {
            const auto bytes = read_bytes(testdata("xpm/reference/rgb.txt"));
            return std::string(bytes.begin(), bytes.end());
        }());
    std::string line;
    int names = 0;
    while (std::getline(table, line)) {
        // Empty lines and lines starting with '!' hold no colour and are not counted.
        if (line.empty() || line[0] == '!')
            continue;
        std::istringstream fields(line);
        int red = 0, green = 0, blue = 0;
        fields >> red >> green >> blue;
        std::string name;
        // std::ws skips the gap after the three numbers, and getline then takes the rest of the
        // line, so a name with spaces in it stays whole.
        std::getline(fields >> std::ws, name);
        const auto found = find_x11_color(name);
        // Must be fatal, because the next line dereferences the result.
        ASSERT_TRUE(found.has_value()) << name;
        EXPECT_EQ(*found, rgba(std::uint8_t(red), std::uint8_t(green), std::uint8_t(blue))) << name;
        ++names;
    }
    // Guards against a table that is empty or cut short, with which the loop would pass having
    // checked little or nothing.
    EXPECT_EQ(names, 753);
    // A name that is not in the table gives an empty optional, not an error. The greys end at 100,
    // so grey101 is just past the last one.
    EXPECT_FALSE(find_x11_color("").has_value());
    EXPECT_FALSE(find_x11_color("grey101").has_value());
    EXPECT_FALSE(find_x11_color("a name far longer than any colour name").has_value());
}

}  // namespace
}  // namespace velmora
