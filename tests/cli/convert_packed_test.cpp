// velmora-convert --compress: the packed file unpacks, with the device's decoder, to the
// words the unpacked conversion writes; --inspect shows and describes packed files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/frame_export.h"
#include "support/frame_words.h"
#include "core/packed/packed_reader.h"
#include "support/read_image.h"
#include "support/run_converter.h"
#include "support/temp_dir.h"
#include "support/test_files.h"

namespace velmora {
namespace {

using testing::convert;
using testing::read_bytes;
using testing::TempDir;
using Arguments = std::vector<std::string>;

// The bytes of a C source's array, read back from its hexadecimal literals.
std::vector<std::uint8_t> array_bytes(const std::string& text) {
    std::vector<std::uint8_t> bytes;
    // The search starts at the array's opening brace, so hexadecimal text before it is not read.
    // Each literal must be four characters, such as 0x0A: substr takes all four and the step of 4
    // moves past them. Without a "= {" the position is npos, the first search for "0x" fails, and
    // the result is empty.
    for (std::size_t at = text.find("= {"); (at = text.find("0x", at)) != std::string::npos; at += 4)
        bytes.push_back(std::uint8_t(std::stoul(text.substr(at, 4), nullptr, 16)));
    return bytes;
}

// Runs one picture through the converter raw, packed and as a packed C header, with the same order
// options each time, so that the raw file is the reference for the unpacked bytes and the binary
// packed file is the reference for the header's array.
TEST(ConvertPacked, UnpacksToTheWordsOfTheRawFrame) {
    TempDir dir;
    const std::string picture = testing::testdata("pngsuite/basn2c08.png");
    struct Case {
        Arguments orders;
        ByteOrder byte_order;
    } cases[] = {{{}, ByteOrder::Little}, {{"--byte-order", "big", "--colour-order", "bgr"}, ByteOrder::Big}};
    for (const auto& c : cases) {
        Arguments raw_run{picture, "-o", "raw"};
        raw_run.insert(raw_run.end(), c.orders.begin(), c.orders.end());
        ASSERT_EQ(convert(dir, raw_run).exit_code, 0);
        const auto raw = read_bytes(dir / "raw");
        for (const char* method : {"rle", "lz4"}) {
            Arguments run = raw_run;
            // Index 2 is the output name that follows "-o" in raw_run. Working on a copy keeps
            // --compress out of raw_run, which the next method starts from again.
            run[2] = "packed";
            run.insert(run.end(), {"--compress", method});
            ASSERT_EQ(convert(dir, run).exit_code, 0) << method;
            const auto file = read_bytes(dir / "packed");
            const UnpackedClip clip = unpack_clip(file);
            ASSERT_EQ(clip.frames.size(), 1u);
            EXPECT_EQ(clip.version, 1);
            // Only the byte order is checked by name; a wrong colour order would show in the
            // comparison of the bytes with the raw frame.
            EXPECT_EQ(clip.layout.pack.byte_order, c.byte_order);
            EXPECT_EQ(clip.frames[0].bytes, raw) << method;
            EXPECT_LT(file.size(), kFrameBytes / 2) << method;

            run[2] = "packed.h";
            // The run still carries --compress and its method, so the header holds the same
            // packing as the binary file just read.
            run.insert(run.end(), {"--format", "c"});
            ASSERT_EQ(convert(dir, run).exit_code, 0) << method;
            const auto header = read_bytes(dir / "packed.h");
            const std::string text(header.begin(), header.end());
            // The array's name comes from the output's name without its extension, and its
            // declared length must be the binary file's size.
            EXPECT_NE(text.find("const uint8_t packed_PACKED[" + std::to_string(file.size()) + "] = {"),
                      std::string::npos);
            EXPECT_NE(text.find("#define packed_PACKED_SIZE " + std::to_string(file.size()) + "u"), std::string::npos);
            EXPECT_EQ(array_bytes(text), file) << method;
        }
    }
}

// A sprite packs in its own size: the words, and with a8 the alpha plane, of its raw file.
TEST(ConvertPacked, ASpriteUnpacksToItsRawWordsAndAlpha) {
    TempDir dir;
    const std::string picture = testing::testdata("pngsuite/basn6a08.png");
    // One sprite with an alpha plane after its words, and one with a colour key, which has no
    // plane; the second has odd sides.
    const Arguments sprites[] = {{"--size", "40x30", "--fit", "stretch", "--alpha", "a8"},
                                 {"--size", "17x23", "--alpha", "key=FF00FF", "--anchor", "centre"}};
    for (const Arguments& options : sprites) {
        Arguments raw_run{picture, "-o", "raw"};
        raw_run.insert(raw_run.end(), options.begin(), options.end());
        ASSERT_EQ(convert(dir, raw_run).exit_code, 0);
        const auto raw = read_bytes(dir / "raw");
        Arguments run = raw_run;
        run[2] = "packed";
        run.insert(run.end(), {"--compress", "lz4"});
        ASSERT_EQ(convert(dir, run).exit_code, 0);
        const UnpackedClip clip = unpack_clip(read_bytes(dir / "packed"));
        ASSERT_EQ(clip.frames.size(), 1u);
        const std::size_t pixels = std::size_t(clip.layout.width) * std::size_t(clip.layout.height);
        // Two bytes a pixel for the words and one more for an alpha plane: 40 x 30 gives 1,200
        // pixels and 3,600 bytes, 17 x 23 gives 391 pixels and 782 bytes. This also ties the size
        // and alpha flag read from the packed file to the raw one.
        ASSERT_EQ(raw.size(), pixels * (clip.layout.alpha_plane ? 3 : 2));
        EXPECT_EQ(clip.frames[0].bytes, raw);
    }
}

TEST(ConvertPacked, InspectShowsAndDescribesAPackedFile) {
    TempDir dir;
    const std::string picture = testing::testdata("pngsuite/basn2c08.png");
    // The preview of the unpacked conversion is the reference for the picture that --inspect draws
    // from the packed file.
    ASSERT_EQ(convert(dir, {picture, "-o", "raw", "--preview", "shown.png"}).exit_code, 0);
    ASSERT_EQ(convert(dir, {picture, "-o", "p.vmpk", "--compress", "lz4"}).exit_code, 0);

    ASSERT_EQ(convert(dir, {"--inspect", "p.vmpk", "-o", "inspected.png"}).exit_code, 0);
    const Image shown = read_png(read_bytes(dir / "shown.png"));
    const Image inspected = read_png(read_bytes(dir / "inspected.png"));
    ASSERT_EQ(inspected.width, kFrameWidth);
    ASSERT_EQ(inspected.height, kFrameHeight);
    for (int y = 0; y < kFrameHeight; ++y)
        for (int x = 0; x < kFrameWidth; ++x)
            ASSERT_EQ(inspected.at(x, y), shown.at(x, y)) << x << ", " << y;

    // Without -o, --inspect prints a description instead of writing a picture.
    auto described = convert(dir, {"--inspect", "p.vmpk"});
    // A description is text: on Windows its lines end in CR LF.
    std::erase(described.out, '\r');
    EXPECT_EQ(described.exit_code, 0);
    const auto size = read_bytes(dir / "p.vmpk").size();
    EXPECT_EQ(described.out.substr(0, described.out.find('\n')),
              "p.vmpk: packed, 240 x 220 RGB565 little-endian rgb, 1 frame, bands of 16 rows");
    // The size is printed with its thousands set off by commas, so 12,345 bytes is looked up as
    // "file: 12,". The last three digits are not compared, and the match holds for sizes from
    // 1,000 to 999,999.
    EXPECT_NE(described.out.find("file: " + std::to_string(size / 1000) + ","), std::string::npos) << described.out;
    EXPECT_NE(described.out.find("bytes for 105,600 bytes of raw frame"), std::string::npos) << described.out;

    // A raw frame is not taken for a packed file: the run ends with code 2, where a damaged packed
    // file gives 1.
    const auto raw_alone = convert(dir, {"--inspect", "raw"});
    EXPECT_EQ(raw_alone.exit_code, 2);
    EXPECT_NE(raw_alone.err.find("no PNG given"), std::string::npos);

    auto lying = read_bytes(dir / "p.vmpk");
    // One byte less at the end leaves the header as it was, so the frames it describes reach past
    // the end of the file.
    lying.pop_back();
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the converter opens it.
    std::ofstream(dir / "lying.vmpk", std::ios::binary)
        .write(reinterpret_cast<const char*>(lying.data()), std::streamsize(lying.size()));
    const auto refused = convert(dir, {"--inspect", "lying.vmpk", "-o", "l.png"});
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_NE(refused.err.find("Unable to unpack: the packed file's frames lie outside it"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir / "l.png"));
}

// A clip (--frames) packs into one file whose frames are the raw frames of the clip, each
// with its delay; with --delta the frames after the first store what changed.
TEST(ConvertPacked, AClipUnpacksToItsRawFrames) {
    TempDir dir;
    const std::string clip = std::string(VELMORA_TESTDATA_DIR) + "/../../fuzz/seeds/seed.gif";
    ASSERT_EQ(convert(dir, {"--frames", clip, "-o", "frames.rgb565"}).exit_code, 0);
    const auto raw = read_bytes(dir / "frames.rgb565");
    const std::size_t count = raw.size() / kFrameBytes;
    // At least two frames are needed, or --delta would have no later frame to store as changes.
    ASSERT_GT(count, 1u);
    for (const char* method : {"rle", "lz4"}) {
        const auto run = convert(dir, {"--frames", clip, "-o", "clip.vmpk", "--compress", method, "--delta"});
        ASSERT_EQ(run.exit_code, 0) << run.err;
        const UnpackedClip unpacked = unpack_clip(read_bytes(dir / "clip.vmpk"));
        ASSERT_EQ(unpacked.frames.size(), count);
        for (std::size_t k = 0; k < count; ++k) {
            // Frame k of the raw clip is the bytes from k * kFrameBytes up to the start of frame k
            // + 1. A delta frame must also unpack to this whole frame, not just to its changes.
            const std::vector<std::uint8_t> frame(raw.begin() + std::ptrdiff_t(k * kFrameBytes),
                                                  raw.begin() + std::ptrdiff_t((k + 1) * kFrameBytes));
            EXPECT_EQ(unpacked.frames[k].bytes, frame) << method << " " << k;
            // The delay only has to be positive; it is not compared with the clip's own.
            EXPECT_GT(unpacked.frames[k].delay_ms, 0) << k;
        }
    }
    // A packed clip is a single file, so asking for a folder of frames together with --compress is
    // refused.
    const auto folder = convert(dir, {"--frames", clip, "-d", "out", "--compress", "rle"});
    EXPECT_EQ(folder.exit_code, 2);
}

TEST(ConvertPacked, ABatchNamesPackedFilesAfterTheirPictures) {
    TempDir dir;
    const auto run = convert(dir, {testing::testdata("pngsuite/basn2c08.png"), testing::testdata("pngsuite/basn0g08.png"),
                                   "-d", "out", "--compress", "rle"});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(unpack_clip(read_bytes(dir / "out/basn2c08.vmpk")).frames.size(), 1u);
    EXPECT_EQ(unpack_clip(read_bytes(dir / "out/basn0g08.vmpk")).frames.size(), 1u);
}

}  // namespace
}  // namespace velmora
