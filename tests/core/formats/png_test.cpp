/*
 * Feeds PNG files to check_png and read_png and compares the resulting Image, or the Error thrown,
 * with what each file should give. Corpus files come from the test data folder, where the first
 * letter of a suite name separates broken files from valid ones. put_chunk and black_png build
 * further files in memory with correct checksums, so that only the amount of image data is wrong.
 * The remaining tests cover size limits, cut files and memory use. The tests share no state and
 * can run in any order.
 */
#include <gtest/gtest.h>
#include <zlib.h>
#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/error.h"
#include "support/read_image.h"
#include "support/test_files.h"

namespace velmora {
namespace {

using testing::read_bytes;
using testing::testdata;

// Splits the folder on the first letter of the name: 'x' marks a broken file. Directory order is
// unspecified, so the names are sorted to keep the order of cases and failure output stable.
std::vector<std::string> suite_files(bool broken) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(testdata("pngsuite"))) {
        auto name = entry.path().filename().string();
        if (entry.path().extension() == ".png" && (name[0] == 'x') == broken)
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Searches the raw bytes for the four letters instead of walking the chunks, so the answer doesn't
// depend on the parser under test.
bool has_chunk(const std::vector<std::uint8_t>& file, const std::string& type) {
    return std::search(file.begin(), file.end(), type.begin(), type.end()) != file.end();
}

// Colour type and bit depth come from the suite's file names (XXYZCDD.png), so the
// expected depth and alpha are worked out independently of the reader.
TEST(PngSuite, ValidFilesOpenWithTheirDepthAndAlpha) {
    auto names = suite_files(false);
    // Guards against a missing or half-copied folder, with which the loop below would pass while
    // testing little or nothing.
    ASSERT_GT(names.size(), 150u);
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        auto file = read_bytes(testdata("pngsuite/" + name));
        Image image;
        ASSERT_NO_THROW(image = read_png(file, {}));
        ASSERT_GT(image.width, 0);
        ASSERT_GT(image.height, 0);
        ASSERT_EQ(image.pixels.size(), std::size_t(image.width) * std::size_t(image.height));
        EXPECT_TRUE(image.mask.empty());
        // This name doesn't follow the pattern: characters 6 and 7 are "te", on which std::stoi
        // would throw.
        if (name == "PngSuite.png")
            continue;
        // For basn6a08.png this takes "6a" and then "08", giving depth 8 with alpha.
        const std::string color = name.substr(4, 2);
        const int depth = std::stoi(name.substr(6, 2));
        // Transparency can also come from a tRNS chunk, whatever the colour type, so the name
        // alone isn't enough.
        const bool alpha = color == "4a" || color == "6a" || has_chunk(file, "tRNS");
        EXPECT_EQ(image.has_alpha, alpha);
        if (alpha) {
            EXPECT_EQ(image.bits_per_pixel, 32);
        } else {
            // Without alpha the depth is that of the file, not of the unpacked pixels:
            // basn2c08.png gives 8 * 3 = 24, while a 4-bit palette file gives 4 * 1 = 4.
            const int channels = color == "2c" ? 3 : 1;
            EXPECT_EQ(image.bits_per_pixel, depth * channels);
            // Pixels hold alpha in the top byte, and a picture without alpha must still have it
            // filled with 0xFF.
            EXPECT_TRUE(std::all_of(image.pixels.begin(), image.pixels.end(),
                                    [](std::uint32_t p) { return (p >> 24) == 0xFF; }));
        }
    }
}

// Each broken file must fail in read_png, but only those listed may fail earlier, in check_png.
// The others have to pass the check, which shows that their damage is found while decoding.
TEST(PngSuite, BrokenFilesFail) {
    // Damaged signatures and a damaged header CRC fail the content check itself.
    const std::vector<std::string> fail_check = {"xs1n0g01.png", "xs2n0g01.png", "xs4n0g01.png",
                                                 "xs7n0g01.png", "xcrn0g04.png", "xlfn0g04.png",
                                                 "xhdn0g08.png"};
    auto names = suite_files(true);
    // The exact count makes a lost or added file show up here instead of going untested.
    ASSERT_EQ(names.size(), 14u);
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        auto file = read_bytes(testdata("pngsuite/" + name));
        bool check_fails = std::find(fail_check.begin(), fail_check.end(), name) != fail_check.end();
        if (check_fails) {
            try {
                check_png(MemorySource(file));
                // Reached only when check_png returns. ADD_FAILURE records the failure and goes
                // on, so the read_png part below still runs for this file.
                ADD_FAILURE() << "content check passed";
            } catch (const Error& e) {
                EXPECT_STREQ(e.what(), kWrongImageFormat);
            }
        } else {
            EXPECT_NO_THROW(check_png(MemorySource(file)));
        }
        try {
            read_png(file, {});
            ADD_FAILURE() << "decoded";
        } catch (const Error& e) {
            // Files that fail the check may give any Error here. For the rest, rfind with position
            // 0 tests that the message starts with the prefix, leaving the detail after it free.
            if (!check_fails) {
                EXPECT_EQ(std::string(e.what()).rfind("PNG error: ", 0), 0u) << e.what();
            }
        }
    }
}

TEST(PngReader, MalformedAndEdgeCaseFiles) {
    // Either accepts both a refusal and a picture, but a picture that does open must still have
    // consistent dimensions. Reject and Accept allow one outcome only.
    enum Verdict { Reject, Either, Accept };
    struct Case {
        std::string file;
        Verdict verdict;
        // Compared only if the file opens. A negative width means that no particular size is
        // expected, and the zeros in Reject rows are fillers.
        int width, height;
    };
    std::vector<Case> cases = {
        {"crashers/huge_IDAT.png", Reject, 0, 0},
        {"crashers/badadler.png", Reject, 0, 0},
        {"crashers/badcrc.png", Reject, 0, 0},
        {"crashers/bad_iCCP.png", Reject, 0, 0},
        {"crashers/empty_ancillary_chunks.png", Either, 1, 1},
        {"spng/zero_width.png", Reject, 0, 0},
        {"spng/zero_gama.png", Reject, 0, 0},
        {"spng/missing_plte.png", Reject, 0, 0},
        {"spng/invalid_gray_alpha_sbit.png", Either, 32, 32},
        {"spng/unknown.png", Accept, 64, 64},
        {"spng/icc_profile.png", Accept, 32, 32},
    };
    // Each chunk type expands to one file name, bKGD for example to crashers/huge_bKGD_chunk.png.
    for (const char* chunk : {"bKGD", "cHRM", "eXIf", "gAMA", "hIST", "iCCP", "iTXt", "pCAL", "pHYs", "sCAL",
                              "sPLT", "sRGB", "sTER", "tEXt", "tIME", "zTXt"})
        cases.push_back({std::string("crashers/huge_") + chunk + "_chunk.png", Reject, 0, 0});
    cases.push_back({"crashers/huge_juNK_unsafe_to_copy.png", Reject, 0, 0});
    cases.push_back({"crashers/huge_juNk_safe_to_copy.png", Reject, 0, 0});
    for (const char* name : {"small-palette-1", "small-palette-2", "small-palette-4", "small-palette-8",
                             "test-palette-1", "test-palette-2", "test-palette-4", "test-palette-8",
                             "regression-palette-8"})
        cases.push_back({std::string("badpal/") + name + ".png", Either, -1, -1});

    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        auto file = read_bytes(testdata("png-extra/" + c.file));
        bool opened = false;
        Image image;
        // Only Error counts as a proper refusal. Another exception type leaves the loop and fails
        // the test, even for a Reject file.
        try {
            image = read_png(file, {});
            opened = true;
        } catch (const Error& e) {
            EXPECT_GT(std::string(e.what()).size(), 0u);
        }
        if (c.verdict == Reject) {
            EXPECT_FALSE(opened);
        }
        if (c.verdict == Accept) {
            EXPECT_TRUE(opened);
        }
        if (opened && c.width >= 0) {
            EXPECT_EQ(image.width, c.width);
            EXPECT_EQ(image.height, c.height);
        }
        // Holds for Either files too: whatever a lenient reader makes of them, the buffer must
        // match the reported size, since users of the image index by it.
        if (opened) {
            EXPECT_EQ(image.pixels.size(), std::size_t(image.width) * std::size_t(image.height));
        }
    }
}

// Each limit is tried one below what the picture needs, a side of 31 against 32 and 1023 pixels
// against 1024. The exact values must then succeed, which shows that both limits are inclusive.
TEST(PngReader, RefusesPicturesBeyondTheLimitsBeforeDecoding) {
    auto file = read_bytes(testdata("pngsuite/basn2c08.png"));  // 32 x 32
    Limits narrow;
    narrow.max_side = 31;
    EXPECT_THROW(read_png(file, narrow), Error);
    Limits few;
    few.max_pixels = 32 * 32 - 1;
    EXPECT_THROW(read_png(file, few), Error);
    Limits exact;
    exact.max_side = 32;
    exact.max_pixels = 32 * 32;
    EXPECT_EQ(read_png(file, exact).width, 32);
}

// Appends one chunk: big-endian length, type, data, CRC. The type must have at least four
// characters, as exactly four are copied.
void put_chunk(std::vector<std::uint8_t>& file, const char* type, const std::vector<std::uint8_t>& data) {
    // Most significant byte first: 2048 is 0x00000800 and is written as 00 00 08 00.
    auto put32 = [&](std::uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8)
            file.push_back(std::uint8_t(v >> shift));
    };
    put32(std::uint32_t(data.size()));
    // Taken after the length is written, because the CRC covers the type and the data but not the
    // length.
    const std::size_t start = file.size();
    file.insert(file.end(), type, type + 4);
    file.insert(file.end(), data.begin(), data.end());
    put32(std::uint32_t(crc32(0, file.data() + start, uInt(file.size() - start))));
}

// A grey 8-bit PNG of side x side black pixels, its image data compressed as far as zlib
// goes (about 1028 to 1), then cut to `keep` bytes when keep is not 0.
std::vector<std::uint8_t> black_png(std::uint32_t side, std::size_t keep = 0) {
    std::vector<std::uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> header = {std::uint8_t(side >> 24), std::uint8_t(side >> 16), std::uint8_t(side >> 8),
                                        std::uint8_t(side)};
    header.insert(header.end(), header.begin(), header.end());
    // After the two 4-byte sides come bit depth 8, colour type 0 for grey, and zeros for
    // compression, filter and interlace, which makes the 13 bytes of an IHDR.
    header.insert(header.end(), {8, 0, 0, 0, 0});
    put_chunk(file, "IHDR", header);
    // A cut stream only needs its start: compressing a few rows gives the same bytes.
    const std::vector<std::uint8_t> raw(std::size_t(side) * (keep ? 64 : side + 1), 0);
    // compressBound gives the worst case, so the buffer is large enough. compress2 reads
    // packed_size as the capacity and overwrites it with the real length, which the resize below
    // needs.
    uLongf packed_size = compressBound(uLong(raw.size()));
    std::vector<std::uint8_t> packed(packed_size);
    compress2(packed.data(), &packed_size, raw.data(), uLong(raw.size()), 9);
    // Cutting happens before put_chunk computes length and CRC, so the chunk itself stays valid
    // and the short stream is the only thing wrong.
    packed.resize(keep ? keep : packed_size);
    put_chunk(file, "IDAT", packed);
    put_chunk(file, "IEND", {});
    return file;
}

// A side of 2048 unpacks to 2048 * 2049 = 4196352 bytes, one filter byte per row included, and
// must not be refused. With a side of 16384 about 268 million bytes are needed, while 100 packed
// bytes can give only about 100 thousand.
TEST(PngReader, ImageDataTooShortForThePictureIsRefusedBeforeAllocating) {
    // The densest data zlib makes still decodes.
    EXPECT_EQ(read_png(black_png(2048), {}).width, 2048);
    try {
        read_png(black_png(16384, 100), {});
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "PNG error: IDAT stream too short");
    }
}

#if !defined(__SANITIZE_ADDRESS__) && GTEST_HAS_DEATH_TEST
// The same 100-byte file would otherwise take a gigabyte: it fails within 256 MiB. (Not
// under node, where a test cannot end in a process of its own.)
TEST(PngReaderDeathTest, ImageDataTooShortNeedsNoPictureMemory) {
#ifdef _WIN32
    GTEST_SKIP() << "no data size limit (RLIMIT_DATA) to set on Windows";
#else
    // Built before the limit is lowered, so that only read_png has to live within it.
    const auto bomb = black_png(16384, 100);
    // Runs in the child process of EXPECT_EXIT, so the lowered limit doesn't touch the other
    // tests. The picture would need 16384 * 16384 * 4 bytes, four times the limit.
    auto read_in_256_mib = [&] {
        rlimit small{};
        small.rlim_cur = small.rlim_max = 256 << 20;
        ::setrlimit(RLIMIT_DATA, &small);
        try {
            read_png(bomb, {});
        } catch (const Error&) {
            // Exit code 0 stands for the expected Error. A normal return ends with 1, and another
            // exception, such as a failed allocation, doesn't give 0 either. _Exit skips
            // destructors and exit handlers.
            std::_Exit(0);
        }
        std::_Exit(1);
    };
    EXPECT_EXIT(read_in_256_mib(), ::testing::ExitedWithCode(0), "");
#endif
}
#endif

TEST(PngReader, TruncatedFilesFail) {
    auto file = read_bytes(testdata("pngsuite/basn6a08.png"));
    // The cuts fall before the signature, inside it (7 of 8 bytes), inside IHDR, right after IHDR
    // (8 + 25 = 33), and halfway. The last removes the 12-byte IEND and one byte of the chunk
    // before it.
    for (std::size_t keep : {std::size_t(0), std::size_t(7), std::size_t(20), std::size_t(33), file.size() / 2,
                             file.size() - 13}) {
        std::vector<std::uint8_t> cut(file.begin(), file.begin() + std::ptrdiff_t(keep));
        EXPECT_THROW(read_png(cut, {}), Error) << keep;
    }
    // The whole file opens, so the failures above come from the cuts alone.
    EXPECT_NO_THROW(read_png(file, {}));
}

}  // namespace
}  // namespace velmora
