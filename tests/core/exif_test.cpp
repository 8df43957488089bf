/*
 * Builds small TIFF blocks byte by byte, reads the orientation straight from them, then embeds
 * them in real JPEG and PNG files and opens those as pictures. The JPEG wrapper takes the
 * big-endian block and the PNG wrapper the little-endian one, so both byte orders also go through
 * the whole opening path. Each tagged file is written to a temporary folder and its painted pixels
 * are compared with those of the untagged original, opened with an explicit quarter turn or with
 * none.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <fstream>

#include "core/exif.h"
#include "core/open_picture.h"
#include "support/temp_dir.h"
#include "support/test_files.h"

namespace velmora {
namespace {

using testing::read_bytes;
using testing::testdata;

// A TIFF structure whose first directory holds an unrelated tag, then the orientation.
std::vector<std::uint8_t> tiff_with_orientation(int value, bool big_endian) {
    // The block is 38 bytes: an 8-byte header, a 2-byte entry count, two 12-byte entries at
    // offsets 10 and 22, and a 4-byte link to the next directory.
    std::vector<std::uint8_t> bytes;
    // push_back rather than insert of a list: MinGW's GCC at -O3 warns falsely about the latter.
    auto u16 = [&](unsigned v) {
        bytes.push_back(std::uint8_t(big_endian ? v >> 8 : v));
        bytes.push_back(std::uint8_t(big_endian ? v : v >> 8));
    };
    auto u32 = [&](unsigned v) {
        if (big_endian) {
            u16(v >> 16);
            u16(v & 0xFFFF);
        } else {
            u16(v & 0xFFFF);
            u16(v >> 16);
        }
    };
    bytes.push_back(big_endian ? 'M' : 'I');
    bytes.push_back(big_endian ? 'M' : 'I');
    u16(42);
    u32(8);
    u16(2);
    u16(0x010F), u16(2), u32(4), u32(0x41424300);  // Make, "ABC"
    // A 16-bit value sits in the first two bytes of the 4-byte value field in either byte order,
    // so the zero padding follows it. Writing it as one u32 would put a big-endian 6 in the last
    // two bytes.
    u16(0x0112), u16(3), u32(1), u16(unsigned(value)), u16(0);
    u32(0);
    return bytes;
}

TEST(Exif, ReadsTheOrientationInEitherByteOrder) {
    for (const bool big : {false, true}) {
        EXPECT_EQ(exif_orientation(tiff_with_orientation(6, big)), 6);
        EXPECT_EQ(exif_orientation(tiff_with_orientation(3, big)), 3);
        // Values outside 1 to 8 and damaged data are no orientation.
        EXPECT_EQ(exif_orientation(tiff_with_orientation(9, big)), 0);
        auto cut = tiff_with_orientation(6, big);
        // 20 bytes keep the header and the entry count but end inside the first entry, before the
        // orientation entry at offset 22.
        cut.resize(20);
        EXPECT_EQ(exif_orientation(cut), 0);
        auto lying = tiff_with_orientation(6, big);
        // Bytes 4 to 7 hold the directory offset, and the index picks its low byte in each order:
        // 8 becomes 240, in a block of 38 bytes.
        lying[big ? 7 : 4] = 0xF0;  // the directory far past the end
        EXPECT_EQ(exif_orientation(lying), 0);
    }
    EXPECT_EQ(exif_orientation({}), 0);
}

void write_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    // The stream is a temporary, so the file is flushed and closed when this statement ends and
    // can be opened right after.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A JPEG with an Exif segment right after its start marker.
std::vector<std::uint8_t> jpeg_with_orientation(const std::string& jpeg, int value) {
    std::vector<std::uint8_t> bytes = read_bytes(jpeg);
    std::vector<std::uint8_t> segment = {'E', 'x', 'i', 'f', 0, 0};
    const auto tiff = tiff_with_orientation(value, true);
    segment.insert(segment.end(), tiff.begin(), tiff.end());
    // A JPEG segment's length counts its own two bytes but not the marker: 6 + 38 + 2 = 46.
    const std::size_t length = segment.size() + 2;
    std::vector<std::uint8_t> marker = {0xFF, 0xE1, std::uint8_t(length >> 8), std::uint8_t(length)};
    marker.insert(marker.end(), segment.begin(), segment.end());
    bytes.insert(bytes.begin() + 2, marker.begin(), marker.end());
    return bytes;
}

// A PNG with an eXIf chunk right after its header chunk.
std::vector<std::uint8_t> png_with_orientation(const std::string& png, int value) {
    std::vector<std::uint8_t> bytes = read_bytes(png);
    const auto tiff = tiff_with_orientation(value, false);
    std::vector<std::uint8_t> chunk = {0, 0, 0, std::uint8_t(tiff.size()), 'e', 'X', 'I', 'f'};
    chunk.insert(chunk.end(), tiff.begin(), tiff.end());
    // A PNG chunk's CRC covers its type and data but not its length, so the first four bytes are
    // left out.
    const uLong crc = crc32(0, chunk.data() + 4, uInt(chunk.size() - 4));
    chunk.insert(chunk.end(), {std::uint8_t(crc >> 24), std::uint8_t(crc >> 16), std::uint8_t(crc >> 8), std::uint8_t(crc)});
    // 8 bytes of signature, then 25 of header chunk: length 4, type 4, data 13 and CRC 4.
    bytes.insert(bytes.begin() + 8 + 25, chunk.begin(), chunk.end());
    return bytes;
}

TEST(Exif, OrientExifTurnsJpegAndPngPicturesUpright) {
    const testing::TempDir dir;
    struct Case {
        std::string original, name;
        std::vector<std::uint8_t> tagged;
    } cases[] = {
        {testdata("jpeg/generated/testorig-444.jpg"), "tagged.jpg",
         jpeg_with_orientation(testdata("jpeg/generated/testorig-444.jpg"), 6)},
        {testdata("pngsuite/basn2c08.png"), "tagged.png", png_with_orientation(testdata("pngsuite/basn2c08.png"), 6)},
    };
    for (const auto& c : cases) {
        write_file(dir / c.name, c.tagged);
        Placement follows;
        follows.target = {240, 220};
        follows.fit = Fit::Cover;
        follows.anchor = Anchor::Centre;
        follows.follows_exif = true;
        Placement turned = follows;
        turned.follows_exif = false;
        turned.orientation = Orientation::turned(90);
        const Picture upright = open_picture_file(dir / c.name, {}, follows);
        const Picture expected = open_picture_file(c.original, {}, turned);
        EXPECT_EQ(upright.painted->pixels, expected.painted->pixels) << c.name;
        // Without --orient the tag is ignored, as the window ignores it.
        Placement ignores = follows;
        ignores.follows_exif = false;
        Placement plain = ignores;
        EXPECT_EQ(open_picture_file(dir / c.name, {}, ignores).painted->pixels,
                  open_picture_file(c.original, {}, plain).painted->pixels)
            << c.name;
        // Shows that the turn changes these pixels at all; otherwise the first comparison could
        // hold with no turning done.
        EXPECT_NE(upright.painted->pixels, open_picture_file(c.original, {}, plain).painted->pixels) << c.name;
    }
}

}  // namespace
}  // namespace velmora
