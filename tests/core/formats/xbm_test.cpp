/*
 * Runs small XBM texts, written inline, through the content check and the decoder, and compares
 * the drawn pixels of good files and the exact error messages of bad ones. A text becomes bytes,
 * passes check_xbm and goes through decode_xbm to an Image, which is turned into a string of
 * characters so that a mismatch can be read as a picture. The last test calls the check alone and
 * then looks the kind up in the registry, by content and by extension.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/error.h"
#include "core/formats/xbm.h"
#include "core/registry.h"
#include "support/read_image.h"

namespace velmora {
namespace {

std::vector<std::uint8_t> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

// The content check runs before the decoder, so a text that does not start as an XBM throws here
// and decode_xbm is not reached. That is why the bad files below still begin with a width define.
Image decode(const std::string& text, const Limits& limits = {}) {
    const auto bytes = bytes_of(text);
    check_xbm(MemorySource(bytes));
    return decode_one(decode_xbm, bytes, limits);
}

// An empty string means the text decoded, so a bad file that is accepted shows up as a mismatch
// with its expected message. Only Error is caught; another exception leaves the function and fails
// the test.
std::string message_of(const std::string& text, const Limits& limits = {}) {
    try {
        decode(text, limits);
    } catch (const Error& e) {
        return e.what();
    }
    return "";
}

constexpr std::uint32_t kInk = rgba(0, 0, 0), kPaper = rgba(255, 255, 255);

// Pixels as a string, '#' for ink and '.' for paper, rows one after another.
std::string drawn(const Image& image) {
    std::string text;
    // A pixel of neither colour, or of one with another alpha, becomes '?', which no expected
    // string holds.
    for (const std::uint32_t pixel : image.pixels)
        text += pixel == kInk ? '#' : pixel == kPaper ? '.' : '?';
    return text;
}

// A set bit is ink, and the lowest bit is the leftmost pixel. At width 10 a row takes two bytes:
// 0x01 sets x = 0 and 0x02, in the second byte, sets x = 9. In the short array 17 pixels take two
// 16-bit numbers: 0x8001 sets x = 0 and 15, and 0x0001 sets x = 16.
TEST(Xbm, ReadsTheBitsOfEveryWayOfWritingThem) {
    const struct {
        const char* what;
        std::string file;
        int width, height;
        std::string pixels;
    } cases[] = {
        {"as X11 writes it, low bit leftmost, rows padded",
         "#define a_width 10\n#define a_height 2\nstatic unsigned char a_bits[] = {\n   0x01, 0x02, 0xff, 0x03};\n", 10, 2,
         "#........#" "##########"},
        {"hot spot, comments, const, decimal, octal and upper-case hex, no trailing newline",
         "/* made by hand */\n#define b_width 3 // three\n#define b_height 3\n#define b_x_hot 1\n#define b_y_hot 1\n"
         "static const unsigned char b_bits[] = { /* rows */ 5, 02, 0X07 }", 3, 3, "#.#" ".#." "###"},
        {"as Pillow writes it: static char and a trailing comma",
         "#define im_width 8\n#define im_height 1\nstatic char im_bits[] = {\n0x81,\n};\n", 8, 1, "#......#"},
        {"the height first, and more numbers than the rows need",
         "#define c_width 2\n#define c_height 1\nstatic unsigned char c_bits[] = {0x02, 0xff, 0xff};\n", 2, 1, ".#"},
        {"X10's 16-bit numbers, rows padded to them",
         "#define d_width 17\n#define d_height 1\nstatic short d_bits[] = {0x8001, 0x0001};\n", 17, 1,
         "#..............##"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Image image = decode(c.file);
        EXPECT_EQ(image.width, c.width);
        EXPECT_EQ(image.height, c.height);
        EXPECT_FALSE(image.has_alpha);
        EXPECT_EQ(drawn(image), c.pixels);
    }
}

// Messages are compared whole. With a width of 9 a row takes two bytes, so the two rows of head
// need the 4 numbers named in the messages; 16000 x 16000 needs 2000 x 16000 = 32000000. The
// picture of 70000 x 1 also has too few numbers, yet the error names the limits, so these must be
// checked first.
TEST(Xbm, BadFilesAreRefusedWithWhatIsWrong) {
    const std::string head = "#define x_width 9\n#define x_height 2\n";
    const struct {
        const char* what;
        std::string file;
        std::string message;
    } cases[] = {
        {"no height", "#define x_width 9\nstatic char x_bits[] = {0,0};", "XBM: no _height define, or a height of 0"},
        {"a width of 0", "#define x_width 0\n#define x_height 2\nstatic char x_bits[] = {0};", "XBM: the width is 0"},
        {"a height that is no number", "#define x_width 1\n#define x_height two\n", "XBM: the value of x_height is no number"},
        {"no array", head, "XBM: no \"static unsigned char NAME_bits[] = {\" after the defines"},
        {"an array of another name", head + "static char x_pixels[] = {0,0,0,0};", "XBM: the array is not named NAME_bits"},
        {"a declaration that never opens", head + "static char x_bits[] = " + std::string(2000, ' ') + "x " +
                                               std::string(1100, 'y') + " ;",
         "XBM: a name or number longer than 256 characters"},
        {"too few numbers", head + "static char x_bits[] = {0x01, 0x02, 0x03};",
         "XBM: the bits end after 3 of the 4 numbers the picture needs"},
        {"a file far too short for its size", "#define x_width 16000\n#define x_height 16000\nstatic char x_bits[] = {0};",
         "XBM: the bits hold fewer numbers than the 16000 x 16000 picture needs (32000000)"},
        {"a number above a byte", head + "static char x_bits[] = {0x01, 0x100, 0, 0};", "XBM: \"0x100\" is no 8-bit number"},
        {"a number that is not one", head + "static char x_bits[] = {0x01, 0xg1, 0, 0};", "XBM: \"0xg1\" is no 8-bit number"},
        {"no comma", head + "static char x_bits[] = {0x01 0x01, 0, 0};",
         "XBM: the bits end after 1 of the 4 numbers the picture needs"},
        {"a comment that never ends", head + "static char x_bits[] = {0x01, /* 0, 0, 0};",
         "XBM: the bits end after 1 of the 4 numbers the picture needs"},
        {"past the limits", "#define x_width 70000\n#define x_height 1\nstatic char x_bits[] = {0};",
         "Picture too large: 70000 x 1 pixels (at most 65535 per side and 268435456 in all)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(message_of(c.file), c.message);
    }
}

// Only space and comments may stand before the width define, which needs a value and a name in
// front of _width.
TEST(Xbm, ContentCheckWantsAWidthDefineFirst) {
    const struct {
        std::string file;
        bool xbm;
    } cases[] = {
        {"#define a_width 1\n", true},
        {"  /* an icon */ // of mine\n#define a_width 0x10\n", true},
        {"#define a_height 1\n#define a_width 1\n", false},
        {"#define width 1\n", false},
        {"#define a_width\n", false},
        {"/* XPM */\nstatic char *a[] = {};", false},
        {"#include <x.h>\n#define a_width 1\n", false},
        {"", false},
    };
    for (const auto& c : cases) {
        const auto bytes = bytes_of(c.file);
        // check_xbm returns nothing and reports a refusal by throwing, so the flag stays true
        // unless Error is caught.
        bool named = true;
        try {
            check_xbm(MemorySource(bytes));
        } catch (const Error&) {
            named = false;
        }
        EXPECT_EQ(named, c.xbm) << c.file;
    }
    const KindEntry* kind = kind_of_content(MemorySource(bytes_of("#define a_width 1\n")));
    ASSERT_NE(kind, nullptr);
    EXPECT_EQ(with_article(*kind), "an XBM");
    // Without the second argument the extension is not found, although the content is recognised;
    // with it, capitals match too.
    EXPECT_EQ(find_kind("xbm"), nullptr) << "the window does not open it";
    EXPECT_NE(find_kind("XBM", true), nullptr);
}

}  // namespace
}  // namespace velmora
