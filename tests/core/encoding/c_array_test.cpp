/*
 * Checks how the text of a C source file becomes the bytes of the array it holds. Each text is
 * wrapped in a memory source; find_c_array picks the array and reports its name, size and delays,
 * and CArrayBytes then fills a buffer of the length it gave. Most tests go through array_bytes,
 * which runs both steps, so an expected message may come from either of them. The rest cover the
 * time taken by huge inputs and the check that tells C text from raw bytes.
 */
#include "core/encoding/c_array.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "core/byte_source.h"
#include "core/error.h"
#include "support/error_message.h"

namespace velmora {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The view's length decides how much is copied, so a zero byte inside the text is kept.
Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

// The array's bytes as CArrayBytes reads them.
Bytes array_bytes(const std::string& text, CArray* found = nullptr) {
    // The bytes and the source are named locals so that both stay alive until the read is done.
    const Bytes file = bytes_of(text);
    const MemorySource source(file);
    const CArray array = find_c_array(source, "a.h");
    // Parentheses make this a buffer of that many zero bytes; braces would make a vector holding
    // the count as a value.
    Bytes bytes(array.bytes());
    CArrayBytes(source, array, "a.h").read(bytes);
    // Reached only if nothing was thrown, so after an error the caller's array keeps what it held.
    if (found)
        *found = array;
    return bytes;
}

TEST(CArray, ValuesBecomeElementsOfTheArraysType) {
    // Wider elements come out little-endian: 0x1234 gives 0x34, 0x12. Negative values are stored
    // in two's complement, so -128 gives 0x80. Octal, binary and suffixed numbers count as C reads
    // them, and nested braces are flattened in order.
    struct Case {
        const char* text;
        Bytes bytes;
    } cases[] = {
        {"const uint8_t a[] = {0x01, 2, 003, 0b100, 5u, 6UL, 0xFFul};", {1, 2, 3, 4, 5, 6, 255}},
        {"const uint16_t a[2][2] = {{0x1234, 0xF800}, {1, 65535}};", {0x34, 0x12, 0x00, 0xF8, 1, 0, 0xFF, 0xFF}},
        {"static const uint32_t image_data_a[1] = { 0xAABBCCDD };", {0xDD, 0xCC, 0xBB, 0xAA}},
        {"const unsigned char epd_bitmap_a [] PROGMEM = {\n\t0xff, 0x00, 0x7e\n};", {0xFF, 0, 0x7E}},
        {"const unsigned short a[] = {0x0102};", {2, 1}},
        {"const signed char a[] = {-1, -128, 127};", {0xFF, 0x80, 0x7F}},
        // Without a known type: bytes while every value is below 256, else words.
        {"unsigned int a[] = {1, 255};", {1, 255}},
        {"unsigned int a[] = {1, 256};", {1, 0, 0, 1}},
        // Comments, strings and other declarations before it are passed by, and our own
        // palette, which comes before the frame.
        {"/* = { 9 } */ // x[] = {9}\n#define A_WIDTH 1 /* { */\nconst char* names[] = {\"{\", \"}\"};\n"
         "struct s t = {1, 2};\nconst uint16_t A_PALETTE[2] = {0x0000, 0xFFFF};\nconst uint8_t a[] = {7, /* 8, */ 9,};",
         {7, 9}},
        // This tool's RGB565A8 header: the words, then NAME_ALPHA's bytes.
        {"const uint16_t f[1][2] = {{0x1234, 0x5678}};\nconst uint8_t other[] = {1};\n"
         "const uint8_t f_ALPHA[1][2] = {{0x00, 0xFF}};",
         {0x34, 0x12, 0x78, 0x56, 0x00, 0xFF}},
        {"const uint8_t a[] = {};", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(array_bytes(c.text), c.bytes) << c.text;
}

TEST(CArray, ThisToolsDefinesGiveTheSize) {
    CArray array;
    // The defines match the array by its name in capitals, and a value may be decimal or
    // hexadecimal.
    array_bytes("#define LOGO_WIDTH 3\n  #  define LOGO_HEIGHT 0x2\n#define LOGO_STRIDE 3\nconst uint8_t logo[6] = {0};",
                &array);
    EXPECT_EQ(array.name, "logo");
    // Stops the test here if there is no size, since the next lines dereference it.
    ASSERT_TRUE(array.declared_size);
    EXPECT_EQ(array.declared_size->width, 3);
    EXPECT_EQ(array.declared_size->height, 2);
    // A clip's delays, after its frames.
    array_bytes("#define C_FRAMES 2\nconst uint8_t c[C_FRAMES][1] = {{1}, {2}};\n"
                "const uint16_t c_DELAYS_MS[C_FRAMES] = {100, 65535};",
                &array);
    // The delays are kept apart from the frames' bytes, and 65535 shows they keep all 16 bits.
    EXPECT_EQ(array.delays_ms, (std::vector<std::uint32_t>{100, 65535}));
    // Another array's sizes, or half of them, say nothing.
    array_bytes("#define OTHER_WIDTH 3\n#define LOGO_HEIGHT 2\nconst uint8_t logo[6] = {0};", &array);
    // A size needs both width and height under the array's own name. The whole struct is assigned
    // again on each call, so the 3 by 2 found earlier cannot linger.
    EXPECT_FALSE(array.declared_size);
}

TEST(CArray, MalformedTextIsAnErrorNamingTheLine) {
    struct Case {
        std::string text;
        std::string message;
    } cases[] = {
        {"int x = 3;", "\"a.h\" holds no C array of numbers"},
        {"", "\"a.h\" holds no C array of numbers"},
        {"const uint8_t a[] = {1, 2,\n 3", "\"a.h\": the array a is not closed"},
        {"const uint8_t a[] = {1,\n2, foo};", "\"a.h\", line 2: the array a holds \"foo\" where a number belongs"},
        {"const uint8_t a[] = {1, \"x\"};", "\"a.h\", line 1: the array a holds a string where a number belongs"},
        {"const uint8_t a[] = {1, - , 2};", "\"a.h\", line 1: the array a holds \",\" where a number belongs"},
        {"const uint8_t a[] = {1, 0x1FF};", "\"a.h\", line 1: 0x1FF does not fit in the 8-bit elements of a"},
        {"const int8_t a[] = {-129};", "\"a.h\", line 1: -129 does not fit in the 8-bit elements of a"},
        {"const uint16_t a[] = {\n\n0x10000};", "\"a.h\", line 3: 0x10000 does not fit in the 16-bit elements of a"},
        {"const uint8_t a[] = {0x};", "\"a.h\", line 1: \"0x\" in the array a is not a whole number of at most 32 bits"},
        {"const uint8_t a[] = {09};", "\"a.h\", line 1: \"09\" in the array a is not a whole number of at most 32 bits"},
        {"const uint32_t a[] = {4294967296};",
         "\"a.h\", line 1: \"4294967296\" in the array a is not a whole number of at most 32 bits"},
        {"const uint8_t a[] = {1.5};", "\"a.h\", line 1: \"1.5\" in the array a is not a whole number of at most 32 bits"},
        {"const uint8_t a[] = {1, " + std::string(100000, '9') + "};",
         ("\"a.h\", line 1: \"" + std::string(64, '9') + "\" in the array a is not a whole number of at most 32 bits")},
    };
    // Only the first 80 characters of the text are printed on failure, which keeps the very long
    // number out of the log.
    for (const Case& c : cases)
        EXPECT_EQ(testing::error_message([&] { array_bytes(c.text); }), c.message) << c.text.substr(0, 80);
}

// Hostile text of several megabytes takes time linear in its size, and no more memory
// than a token: deep braces, an open comment, an endless word, endless defines.
TEST(CArray, HostileTextIsReadInLinearTime) {
    // This is 4194304 characters. The nested braces alone come to twice that, deep enough to
    // exhaust the stack of a parser that recursed once per brace.
    const std::size_t n = 4 << 20;
    const std::string texts[] = {
        "const uint8_t a[] = " + std::string(n, '{') + "1" + std::string(n, '}') + ";",
        "/*" + std::string(n, '*'),
        "const uint8_t " + std::string(n, 'a') + "[] = {1};",
        std::string(n / 4, '[') + "= {1};",
    };
    // None of these names belongs to the array a. Searching all earlier defines for each new one
    // would take about 20 billion comparisons.
    std::string defines;
    for (int i = 0; i < 200000; ++i)
        defines += "#define A" + std::to_string(i) + "_WIDTH 1\n";
    // Started once the texts are built, so the limit mostly measures reading. One limit covers all
    // five reads together.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(array_bytes(texts[0]), Bytes{1});
    EXPECT_EQ(testing::error_message([&] { array_bytes(texts[1]); }), "\"a.h\" holds no C array of numbers");
    // The array's name is four million characters long here, yet its one value must still be read.
    EXPECT_EQ(array_bytes(texts[2]).size(), 1u);
    EXPECT_EQ(testing::error_message([&] { array_bytes(texts[3]); }), "\"a.h\" holds no C array of numbers");
    EXPECT_EQ(array_bytes(defines + "const uint8_t a[] = {1};"), Bytes{1});
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

TEST(CArray, TellsCSourceFromRawBytes) {
    EXPECT_TRUE(looks_like_c_source(bytes_of("// x\r\nconst uint8_t a[] =\n\t{1};")));
    EXPECT_FALSE(looks_like_c_source(bytes_of("const uint8_t a[] = 1;")));
    // The explicit length of 6 takes in the zero byte after the brace; without it the string would
    // end at the brace. That zero byte marks the data as not being text.
    EXPECT_FALSE(looks_like_c_source(bytes_of(std::string("a = {\0", 6))));
    EXPECT_FALSE(looks_like_c_source(Bytes(100, 0xFF)));
}

}  // namespace
}  // namespace velmora
