// The display libraries' forms of a frame (--format gfx and xbm, and what --format c holds
// for TFT_eSPI) compile as C99 and C++ without a warning and hold the raw frame's bytes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "support/run_converter.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "support/test_files.h"

namespace velmora {
namespace {

using testing::convert;
using testing::TempDir;
using Arguments = std::vector<std::string>;

// Empty on Windows, where these tests' compilers and Pillow are not looked for.
std::string program_on_path(const std::string& name) {
#ifdef _WIN32
    (void)name;
    return {};
#else
    // An unset PATH is read as an empty one: the loop body then does not run and the result is
    // empty, as for a program that is not found.
    const char* path = std::getenv("PATH");
    for (std::string rest = path ? path : ""; !rest.empty();) {
        // For "/usr/bin:/bin" the first turn tries /usr/bin/name and leaves "/bin". The second
        // finds no colon, so substr takes all that is left, and the empty rest ends the loop. An
        // empty entry before a colon gives the bare name, which is looked up in the current
        // directory.
        const auto colon = rest.find(':');
        const std::filesystem::path candidate = std::filesystem::path(rest.substr(0, colon)) / name;
        rest = colon == std::string::npos ? "" : rest.substr(colon + 1);
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
    }
    return {};
#endif
}

// The length comes from the bytes and not from a terminator, so a raw frame with zero bytes in it
// compares whole against what a program printed.
std::string text_of(const std::string& path) {
    const auto bytes = testing::read_bytes(path);
    return {bytes.begin(), bytes.end()};
}

// The first list is taken by value, so a test can keep one set of options and extend it separately
// for the raw frame and for the header. The added arguments come last, in their own order.
Arguments with(Arguments arguments, const Arguments& more) {
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

// Compiles `source` (in dir, including the headers there) as C99 and as C++11 with every
// warning an error, and runs each program: both must print the same, which is returned.
std::string compiled_and_run(const TempDir& dir, const std::string& source, const Arguments& flags = {}) {
    // Both names must resolve: callers check have_compilers() first and skip otherwise, since an
    // empty program name could not be run here.
    const std::string c = program_on_path("cc"), cxx = program_on_path("c++");
    dir.write("main.c", source);
    dir.write("main.cpp", source);
    std::string printed;
    // C goes first: its output is kept in `printed`, and the C++ turn compares against it. Both
    // turns build to the same name, main, so each program has to run before the next one is built.
    for (const bool as_cxx : {false, true}) {
        SCOPED_TRACE(as_cxx ? "C++" : "C99");
        Arguments arguments = {as_cxx ? "-std=c++11" : "-std=c99", "-pedantic", "-Wall", "-Wextra", "-Werror", "-I", "."};
        arguments = with(arguments, flags);
        arguments = with(arguments, {"-o", "main", as_cxx ? "main.cpp" : "main.c"});
        const auto build = testing::run_program(as_cxx ? cxx : c, arguments, dir.path());
        // These are EXPECT and not ASSERT because a fatal assertion returns without a value, which
        // GoogleTest allows only in functions returning void.
        EXPECT_EQ(build.exit_code, 0) << build.err;
        // An exit code of 0 is not enough: anything the compiler says on standard error, even
        // without failing the build, counts against the header.
        EXPECT_EQ(build.err, "");
        const auto run = testing::run_program(dir / "main", {}, dir.path());
        EXPECT_EQ(run.exit_code, 0) << run.err;
        if (as_cxx) {
            EXPECT_EQ(run.out, printed) << "C and C++ read the header alike";
        }
        printed = run.out;
    }
    return printed;
}

bool have_compilers() { return !program_on_path("cc").empty() && !program_on_path("c++").empty(); }

// 1 where a pixel is drawn, a bit a pixel, high bit first, rows padded to bytes.
std::string mask_of(int width, int height, const std::function<bool(int)>& drawn) {
    // A width of 30 gives (30 + 7) / 8 = 4 bytes a row, the last two bits being padding. Pixel 9
    // of row 1 is then bit 0x80 >> 1 = 0x40 of byte 1 * 4 + 1 = 5. `drawn` gets the pixel's index
    // without padding, here 1 * 30 + 9 = 39. The mask starts as zeros, so padding bits and pixels
    // not drawn stay 0.
    const int row_bytes = (width + 7) / 8;
    std::string mask(std::size_t(row_bytes * height), '\0');
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (drawn(y * width + x))
                mask[std::size_t(y * row_bytes + x / 8)] |= char(0x80 >> (x % 8));
    return mask;
}

TEST(ConvertLibraryFormats, CHeaderWordsGoToPushImageWithTheirKeyAndByteSetting) {
    if (!have_compilers())
        GTEST_SKIP() << "no C and C++ compilers";
    const TempDir dir;
    std::filesystem::copy_file(testing::testdata("pngsuite/basn6a08.png"), dir / "p.png");
    // pushImage's own declarations, as TFT_eSPI has them; the second leaves out the pixels of
    // the key, which it takes as the colour's word and swaps to match the words unless
    // setSwapBytes(true) swaps the words themselves (SWAP_BYTES).
    const std::string source =
        "#include <stdio.h>\n#include \"icon.h\"\n"
        "static void pushImage(int32_t x, int32_t y, int32_t w, int32_t h, const uint16_t *data) {\n"
        "  (void)x; (void)y;\n  fwrite(data, 2, (size_t)(w * h), stdout);\n}\n"
        "static size_t pushImageKeyed(int32_t w, int32_t h, const uint16_t *data, uint16_t transp) {\n"
        "  size_t left_out = 0, i;\n"
        "  if (!SWAP_BYTES) transp = (uint16_t)(transp >> 8 | transp << 8);\n"
        "  for (i = 0; i < (size_t)(w * h); ++i) left_out += data[i] == transp;\n  return left_out;\n}\n"
        "int main(void) {\n  size_t keyed = 0, i;\n"
        "  for (i = 0; i < ICON_WIDTH * ICON_HEIGHT; ++i) keyed += ICON_PIXELS[i] == ICON_KEY;\n"
        "  pushImage(0, 0, ICON_WIDTH, ICON_HEIGHT, ICON_PIXELS);\n"
        "  printf(\" %u %u\", (unsigned)(keyed > 0),\n"
        "         (unsigned)(pushImageKeyed(ICON_WIDTH, ICON_HEIGHT, ICON_PIXELS, ICON_KEY_COLOUR) == keyed));\n"
        "  return 0;\n}\n";
    // FF00FF in 5-6-5 bits is 0xF800 for red plus 0x001F for blue, so 0xF81F. With big-endian
    // output the header's word is the swapped 0x1FF8, which a little-endian machine stores as F8
    // 1F, the order of the raw frame. That is why the key's word differs between the cases while
    // the colour stays the same.
    const struct {
        const char* order;
        const char* key;
        const char* setting;
    } cases[] = {{"little", "#define ICON_KEY 0xF81F /*", "setSwapBytes(true)"},
                 {"big", "#define ICON_KEY 0x1FF8 /*", "setSwapBytes(false)"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.order);
        const Arguments options{"p.png", "--alpha", "key=FF00FF", "--byte-order", c.order};
        ASSERT_EQ(convert(dir, with(options, {"-o", "raw"})).exit_code, 0);
        ASSERT_EQ(convert(dir, with(options, {"-o", "icon.h", "--format", "c"})).exit_code, 0);
        const std::string header = text_of(dir / "icon.h");
        EXPECT_NE(header.find(c.key), std::string::npos) << header.substr(0, 600);
        EXPECT_NE(header.find(c.setting), std::string::npos);
        // The colour's own word is the same in both orders; only ICON_KEY follows the order of the
        // pixels.
        EXPECT_NE(header.find("#define ICON_KEY_COLOUR 0xF81F /*"), std::string::npos) << "as pushImage takes it";
        const std::string swap = std::string("-DSWAP_BYTES=") + (std::string(c.order) == "little" ? "1" : "0");
        EXPECT_EQ(compiled_and_run(dir, source, {swap}), text_of(dir / "raw") + " 1 1")
            << "the key's word is among the pixels, and pushImage leaves those out";
    }
}

// A format of bytes names its key as its pixels hold it: the byte, or the palette index,
// which the raw frame holds where the picture is transparent.
TEST(ConvertLibraryFormats, CHeaderBytesNameTheKeysByteOrIndex) {
    const TempDir dir;
    std::filesystem::copy_file(testing::testdata("pngsuite/basn6a08.png"), dir / "p.png");
    // In rgb332, FF00FF is 111 for red, 000 for green and 11 for blue: 0xE3. An i4 byte holds two
    // pixels, so two neighbours with index 2 read 0x22, while the header names the single index
    // 0x02. In i8 a pixel is a whole byte, so both values are 0x03.
    const struct {
        Arguments options;
        const char* key;
        std::uint8_t key_byte;  // a byte of the raw frame where two key pixels meet
    } cases[] = {
        {{"--pixel-format", "rgb332"}, "#define ICON_KEY 0xE3 /* the key's byte */\n", 0xE3},
        {{"--pixel-format", "i4", "--palette", "bw"}, "#define ICON_KEY 0x02 /* the key's palette index */\n", 0x22},
        {{"--pixel-format", "i8", "--palette", "bwr"}, "#define ICON_KEY 0x03 /* the key's palette index */\n", 0x03},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const Arguments options = with(c.options, {"p.png", "--alpha", "key=FF00FF"});
        ASSERT_EQ(convert(dir, with(options, {"-o", "raw"})).exit_code, 0);
        ASSERT_EQ(convert(dir, with(options, {"-o", "icon.h", "--format", "c"})).exit_code, 0);
        EXPECT_NE(text_of(dir / "icon.h").find(c.key), std::string::npos) << text_of(dir / "icon.h").substr(0, 400);
        // One such byte anywhere in the frame is enough. The cast to char makes values above 0x7F
        // compare as the string stores them, also where char is signed.
        EXPECT_NE(text_of(dir / "raw").find(char(c.key_byte)), std::string::npos);
    }
}

// The program walks CLIP_FRAMES and writes what CLIP_PIXELS(i) points to, 20 * 10 words or 400
// bytes a frame. The raw file holds the frames one after another with nothing between them, so a
// wrong frame count, offset or order shows as a difference.
TEST(ConvertLibraryFormats, AClipsCHeaderGivesEachFramesWords) {
    if (!have_compilers())
        GTEST_SKIP() << "no C and C++ compilers";
    const TempDir dir;
    std::filesystem::copy_file(std::string(VELMORA_TESTDATA_DIR) + "/../web/clips/disposal.gif", dir / "clip.gif");
    const Arguments options{"--frames", "clip.gif", "--size", "20x10"};
    ASSERT_EQ(convert(dir, with(options, {"-o", "raw"})).exit_code, 0);
    ASSERT_EQ(convert(dir, with(options, {"-o", "clip.h", "--format", "c"})).exit_code, 0);
    const std::string printed = compiled_and_run(
        dir, "#include <stdio.h>\n#include \"clip.h\"\nint main(void) {\n  int i;\n"
             "  for (i = 0; i < CLIP_FRAMES; ++i) {\n    const uint16_t *words = CLIP_PIXELS(i);\n"
             "    fwrite(words, 2, CLIP_WIDTH * CLIP_HEIGHT, stdout);\n  }\n  return 0;\n}\n");
    EXPECT_EQ(printed, text_of(dir / "raw"));
}

// Stand-ins of Adafruit GFX's calls, with its signatures; C has no overloads, so only C++ calls them.
constexpr char kGfxCalls[] =
    "#ifdef __cplusplus\n"
    "inline void drawBitmap(int16_t, int16_t, const uint8_t[], int16_t, int16_t, uint16_t) {}\n"
    "inline void drawGrayscaleBitmap(int16_t, int16_t, const uint8_t[], int16_t, int16_t) {}\n"
    "inline void drawGrayscaleBitmap(int16_t, int16_t, const uint8_t[], const uint8_t[], int16_t, int16_t) {}\n"
    "inline void drawRGBBitmap(int16_t, int16_t, const uint16_t[], int16_t, int16_t) {}\n"
    "inline void drawRGBBitmap(int16_t, int16_t, const uint16_t[], const uint8_t[], int16_t, int16_t) {}\n"
    "#define CALL(x) x\n"
    "#else\n"
    "#define CALL(x)\n"
    "#endif\n";

// The expected bytes are worked out from the raw frame of the same options: its first plane as it
// stands, then a mask computed here from the alpha plane or the key. The compiled program writes
// the header's arrays by sizeof, so an array too long or too short fails as well as a wrong byte.
TEST(ConvertLibraryFormats, GfxHeadersHoldTheFrameAndTheMaskOfWhatIsDrawn) {
    if (!have_compilers())
        GTEST_SKIP() << "no C and C++ compilers";
    const TempDir dir;
    std::filesystem::copy_file(testing::testdata("pngsuite/basn6a08.png"), dir / "p.png");
    std::filesystem::copy_file(testing::testdata("jpeg/generated/testorig-444.jpg"), dir / "j.jpg");
    const int width = 30, height = 20;  // rows of mono and the mask end inside a byte
    const std::string size = "30x20";
    // For 30 by 20 pixels the first plane is 4 * 20 = 80 bytes in mono, 600 in grey8 and 1200 in
    // rgb565. With a8 the raw frame goes on after it with an alpha byte a pixel, which must not be
    // compared with the bitmap; the mask functions read it from there.
    const struct {
        const char* what;
        Arguments options;
        const char* call;
        int plane_bytes;  // of the first plane, the bitmap's
        // The mask from the raw frame; none where empty.
        std::function<std::string(const std::string& raw)> mask;
    } cases[] = {
        {"mono", {"j.jpg", "--pixel-format", "mono", "--dither", "atkinson"},
         "drawBitmap(0, 0, icon, ICON_WIDTH, ICON_HEIGHT, 1)", 4 * height, nullptr},
        {"grey8 with alpha", {"p.png", "--pixel-format", "grey8", "--alpha", "a8"},
         "drawGrayscaleBitmap(0, 0, icon, icon_MASK, ICON_WIDTH, ICON_HEIGHT)", width * height,
         [&](const std::string& raw) {
             // Alpha begins after the 600 grey bytes. A pixel is drawn from 128 up, so 127 is left
             // out. Without the cast to std::uint8_t, a signed char would make 200 read as -56 and
             // leave that pixel out.
             return mask_of(width, height, [&](int i) { return std::uint8_t(raw[std::size_t(width * height + i)]) >= 128; });
         }},
        {"rgb565 with alpha", {"p.png", "--alpha", "a8", "--colour-order", "bgr"},
         "drawRGBBitmap(0, 0, icon, icon_MASK, ICON_WIDTH, ICON_HEIGHT)", 2 * width * height,
         [&](const std::string& raw) {
             // Two colour bytes a pixel come first here, so the alpha of pixel i is at 1200 + i.
             return mask_of(width, height,
                            [&](int i) { return std::uint8_t(raw[std::size_t(2 * width * height + i)]) >= 128; });
         }},
        {"rgb565 with a key", {"p.png", "--alpha", "key=00FF00,200"},
         "drawRGBBitmap(0, 0, icon, icon_MASK, ICON_WIDTH, ICON_HEIGHT)", 2 * width * height,
         [&](const std::string& raw) {
             // No alpha plane follows with a key: a pixel is left out when its word is the key's.
             // 00FF00 is 0x07E0 in rgb565, and the raw frame has the low byte first, so E0 and
             // then 07.
             return mask_of(width, height, [&](int i) {
                 return !(std::uint8_t(raw[std::size_t(2 * i)]) == 0xE0 && std::uint8_t(raw[std::size_t(2 * i + 1)]) == 0x07);
             });
         }},
    };
    // An AVR's pgmspace.h, as far as the header needs it.
    std::filesystem::create_directories(dir.path() / "avr" / "avr");
    // The folder name is doubled because the build gets "-I avr", under which an include of
    // avr/pgmspace.h resolves to avr/avr/pgmspace.h.
    dir.write("avr/avr/pgmspace.h", "#define PROGMEM __attribute__((section(\".progmem.data\")))\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Arguments options = with(c.options, {"--size", size});
        ASSERT_EQ(convert(dir, with(options, {"-o", "raw"})).exit_code, 0);
        const auto run = convert(dir, with(options, {"-o", "icon.h", "--format", "gfx"}));
        ASSERT_EQ(run.exit_code, 0) << run.err;
        const std::string header = text_of(dir / "icon.h");
        // The call that is compiled has literal arguments, the one in the header's comment has
        // names: "drawBitmap(0, 0, icon, ICON_WIDTH, ICON_HEIGHT, 1)" is looked for as
        // "drawBitmap(x, y, icon, ICON_WIDTH, ICON_HEIGHT, colour)".
        std::string named = std::string(c.call).replace(std::string(c.call).find("0, 0"), 4, "x, y");
        if (named.ends_with(", 1)"))
            named.replace(named.size() - 4, 4, ", colour)");
        EXPECT_NE(header.find(named), std::string::npos) << "the header's comment names the call";
        EXPECT_NE(header.find("] PROGMEM = {"), std::string::npos);
        std::string source = "#include <stdio.h>\n#include \"icon.h\"\n" + std::string(kGfxCalls) +
                             "int main(void) {\n  CALL(" + c.call + ");\n  fwrite(icon, sizeof icon, 1, stdout);\n";
        // An empty function marks the case without a mask, where the program must not name
        // icon_MASK.
        if (c.mask)
            source += "  fwrite(icon_MASK, sizeof icon_MASK, 1, stdout);\n";
        source += "  return 0;\n}\n";
        const std::string raw = text_of(dir / "raw");
        const std::string expected = raw.substr(0, std::size_t(c.plane_bytes)) + (c.mask ? c.mask(raw) : "");
        EXPECT_EQ(compiled_and_run(dir, source), expected);
        // Built again with __AVR__ defined, so that PROGMEM places the arrays in a section of
        // their own; the bytes must not change.
        EXPECT_EQ(compiled_and_run(dir, source, {"-D__AVR__", "-I", "avr"}), expected) << "with AVR's PROGMEM";
        if (c.mask) {
            // If every pixel were drawn, a mask of all ones would pass without showing that alpha
            // or key is looked at. mask_of builds the full mask, so its padding bits are 0 as in
            // the real one.
            EXPECT_NE(c.mask(raw), mask_of(width, height, [](int) { return true; })) << "the mask leaves pixels out";
        }
    }
}

// The same picture is converted to mono in both bit orders. The low-bit-first frame is what the
// bitmap's array must hold; the high-bit-first one is what reading the bitmap back must give. A
// width of 37 takes 5 bytes a row, so three padding bits are compared too.
TEST(ConvertLibraryFormats, AnXbmHoldsMonoLowBitFirstAndOpensAgainAsThePicture) {
    if (!have_compilers())
        GTEST_SKIP() << "no C and C++ compilers";
    const TempDir dir;
    std::filesystem::copy_file(testing::testdata("jpeg/generated/testorig-444.jpg"), dir / "j.jpg");
    const Arguments options{"j.jpg", "--size", "37x20", "--dither", "ordered"};
    ASSERT_EQ(convert(dir, with(options, {"-o", "lsb", "--pixel-format", "mono", "--bit-order", "lsb"})).exit_code, 0);
    ASSERT_EQ(convert(dir, with(options, {"-o", "msb", "--pixel-format", "mono"})).exit_code, 0);
    // Mono is its default.
    ASSERT_EQ(convert(dir, with(options, {"-o", "2 logo.xbm", "--format", "xbm"})).exit_code, 0);
    // A C name can neither start with a digit nor hold a space, so "2 logo" becomes frame_2_logo.
    // The names come from the output file and stay the same when the text is written again as
    // icon.xbm.
    const std::string xbm = text_of(dir / "2 logo.xbm");
    EXPECT_TRUE(xbm.starts_with("#define frame_2_logo_width 37\n#define frame_2_logo_height 20\n")) << xbm.substr(0, 200);
    dir.write("icon.xbm", xbm);
    const std::string printed = compiled_and_run(
        dir, "#include <stdio.h>\n#include \"icon.xbm\"\nint main(void) {\n"
             "  if (frame_2_logo_width != 37 || frame_2_logo_height != 20) return 1;\n"
             "  fwrite(frame_2_logo_bits, sizeof frame_2_logo_bits, 1, stdout);\n  return 0;\n}\n");
    EXPECT_EQ(printed, text_of(dir / "lsb"));

    // Opened again, its 1 bits (lit) are black ink on white: mono inverted gives them back.
    const auto back = convert(dir, {"2 logo.xbm", "--all-kinds", "--size", "37x20", "--pixel-format", "mono", "--invert",
                                    "-o", "back"});
    ASSERT_EQ(back.exit_code, 0) << back.err;
    EXPECT_EQ(text_of(dir / "back"), text_of(dir / "msb"));
}

// A Python that has Pillow, or empty.
std::string python_with_pillow() {
#ifdef _WIN32
    return {};
#else
    // A python3 on the PATH that lacks Pillow does not end the search: the system's own is tried
    // next. Each must be executable before it is started, and the exit code of the import decides.
    for (const std::string& python : {program_on_path("python3"), std::string("/usr/bin/python3")}) {
        if (!python.empty() && ::access(python.c_str(), X_OK) == 0 &&
            testing::run_program(python, {"-c", "import PIL"}, std::filesystem::temp_directory_path()).exit_code == 0)
            return python;
    }
    return {};
#endif
}

// Pillow reads our X bitmap's bits as they are, and we read the bits of Pillow's. (Pillow
// shows a 1 bit white, where X11 and this reader show it as black ink on white paper.)
TEST(ConvertLibraryFormats, XbmGoesBothWaysThroughPillow) {
    // The script does both directions in one run: it prints the bits it reads from ours.xbm, then
    // saves the mono frame as pillow.xbm. The converter can open that file only after the script
    // has ended well, hence the ASSERT on its exit code.
    const std::string python = python_with_pillow();
    if (python.empty())
        GTEST_SKIP() << "no Python with Pillow";
    const TempDir dir;
    std::filesystem::copy_file(testing::testdata("jpeg/generated/testorig-444.jpg"), dir / "j.jpg");
    const Arguments options{"j.jpg", "--size", "43x21", "--pixel-format", "mono", "--dither", "floyd-steinberg"};
    ASSERT_EQ(convert(dir, with(options, {"-o", "mono"})).exit_code, 0);
    ASSERT_EQ(convert(dir, with(options, {"-o", "ours.xbm", "--format", "xbm"})).exit_code, 0);
    // Pillow's mode "1" as raw bytes is mono's layout: rows padded to bytes, high bit first.
    dir.write("pillow.py",
              "import sys\nfrom PIL import Image\n"
              "im = Image.open('ours.xbm')\nassert im.format == 'XBM' and im.mode == '1', (im.format, im.mode)\n"
              "sys.stdout.buffer.write(im.tobytes())\n"
              "Image.frombytes('1', im.size, open('mono', 'rb').read()).save('pillow.xbm')\n");
    const auto run = testing::run_program(python, {"pillow.py"}, dir.path());
    ASSERT_EQ(run.exit_code, 0) << run.err;
    // 43 pixels take 6 bytes a row, so 126 bytes for 21 rows are compared, padding included.
    EXPECT_EQ(run.out, text_of(dir / "mono"));
    const auto back = convert(dir, {"pillow.xbm", "--all-kinds", "--size", "43x21", "--pixel-format", "mono", "--invert",
                                    "-o", "back"});
    ASSERT_EQ(back.exit_code, 0) << back.err;
    EXPECT_EQ(text_of(dir / "back"), text_of(dir / "mono"));
}

TEST(ConvertLibraryFormats, AClipsFramesAreABitmapFileEachInAFolder) {
    const TempDir dir;
    std::filesystem::copy_file(std::string(VELMORA_TESTDATA_DIR) + "/../web/clips/disposal.gif", dir / "clip.gif");
    // The format's name also serves as the output folder, so the two runs do not mix their files.
    for (const char* format : {"xbm", "gfx"}) {
        SCOPED_TRACE(format);
        const auto run = convert(dir, {"--frames", "clip.gif", "-d", format, "--format", format, "--pixel-format", "mono",
                                       "--size", "16x16"});
        ASSERT_EQ(run.exit_code, 0) << run.err;
        const std::string suffix = std::string(format) == "xbm" ? ".xbm" : ".h";
        const std::string first = text_of(dir / (std::string(format) + "/clip-0001" + suffix));
        // The hyphen of clip-0001 becomes an underscore in the C name. At 16 by 16 pixels, mono
        // takes 2 bytes a row, so the gfx array has 2 * 16 = 32 elements.
        EXPECT_NE(first.find(std::string(format) == "xbm" ? "clip_0001_bits[]" : "clip_0001[32] PROGMEM"), std::string::npos)
            << first;
        EXPECT_TRUE(std::filesystem::exists(dir / (std::string(format) + "/clip-0002" + suffix)));
    }
}

// The folder stays empty: a.png and a.gif are never written. The expected message is about the
// options all the same, so they have to be checked before the input is opened.
TEST(ConvertLibraryFormats, OptionsTheLibrariesCannotTakeAreUsageErrors) {
    const TempDir dir;
    const struct {
        Arguments arguments;
        const char* problem;
    } cases[] = {
        {{"--format", "gfx", "--pixel-format", "rgb888"},
         "--format gfx and --pixel-format rgb888 cannot be combined: Adafruit GFX draws mono (drawBitmap), grey8 "
         "(drawGrayscaleBitmap) and rgb565 (drawRGBBitmap)"},
        {{"--format", "gfx", "--byte-order", "big"},
         "--format gfx and --byte-order big cannot be combined: drawRGBBitmap takes each colour's own word and sends it "
         "to the panel in the panel's order"},
        {{"--format", "gfx", "--pixel-format", "mono", "--bit-order", "lsb"},
         "--format gfx and --bit-order lsb cannot be combined: drawBitmap takes the leftmost pixel from the high bit "
         "(--format xbm is the low-bit-first bitmap of drawXBitmap)"},
        {{"--format", "gfx", "--pixel-format", "mono", "--scan", "pages"},
         "--format gfx and --scan pages cannot be combined: Adafruit GFX's bitmaps are rows"},
        {{"--format", "gfx", "--pixel-format", "mono", "--alpha", "a8"},
         "--format gfx --pixel-format mono and --alpha cannot be combined: drawBitmap leaves the pixels of the 0 bits as "
         "they are, and takes no mask"},
        {{"--format", "gfx", "--compress", "rle"},
         "--format gfx and --compress cannot be combined: the library reads the bitmap's bits as they are"},
        {{"--format", "xbm", "--pixel-format", "grey4"},
         "--format xbm and --pixel-format grey4 cannot be combined: an X bitmap is a bit a pixel (mono, its default)"},
        {{"--format", "xbm", "--bit-order", "msb"},
         "--format xbm and --bit-order msb cannot be combined: an X bitmap holds the leftmost pixel in the low bit"},
        {{"--format", "xbm", "--scan", "pages"}, "--format xbm and --scan pages cannot be combined: an X bitmap is rows"},
        {{"--format", "xbm", "--alpha", "a8"},
         "--format xbm and --alpha cannot be combined: an X bitmap has no room for transparency"},
    };
    for (const auto& c : cases) {
        const auto run = convert(dir, with({"a.png", "-o", "f"}, c.arguments));
        EXPECT_EQ(run.exit_code, 2) << c.problem;
        // Only the first line of standard error is compared; with no line break, find gives npos
        // and substr takes the whole text.
        EXPECT_EQ(run.err.substr(0, run.err.find('\n')), std::string("velmora-convert: ") + c.problem);
    }
    const auto clip = convert(dir, {"--frames", "a.gif", "-o", "f", "--format", "xbm"});
    EXPECT_EQ(clip.err.substr(0, clip.err.find('\n')),
              "velmora-convert: --frames -o and --format xbm cannot be combined: a bitmap file holds one frame; write the "
              "frames with -d");
}

}  // namespace
}  // namespace velmora
