/*
 * Tests the icon and cursor reader in two ways: on files assembled in memory from plain white
 * images, and on sample files read from disk. The hand-built cases start from solid_dib, which
 * entry wraps in directory fields and make_ico joins into a file. The bytes then go straight to
 * read_ico, which returns the images, or through a TempFile to open_picture_file, which also
 * chooses the current image. Refusals are compared by message text through error_of, where an
 * empty string stands for a successful read. The sample files are table rows that expect_opens
 * checks one at a time.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "core/error.h"
#include "support/read_image.h"
#include "core/open_picture.h"
#include "support/error_message.h"
#include "support/bmp_builder.h"
#include "support/test_files.h"

namespace velmora {
namespace {

using testing::IcoEntry;
using testing::make_icon_dib;
using testing::make_ico;
using testing::read_bytes;
using testing::testdata;

std::string error_of(const std::vector<std::uint8_t>& file, const Limits& limits = {}) {
    return testing::error_message([&] { read_ico(file, limits); });
}

// A width x height icon image at the given depth, every pixel white (palette entry 1;
// at 32 bits with alpha 0, so the AND mask applies), with an empty AND mask.
std::vector<std::uint8_t> solid_dib(int width, int height, int bpp) {
    // Rows are padded to whole 4-byte units, so the division must come before the multiplication:
    // 16 pixels at 1 bit give (16 + 31) / 32 * 4 = 4 bytes, not 2.
    const std::size_t stride = std::size_t((width * bpp + 31) / 32 * 4);
    // The AND mask has one bit per pixel whatever the colour depth, with the same padding: a width
    // of 48 gives 79 / 32 * 4 = 8 bytes.
    const std::size_t mask_stride = std::size_t((width + 31) / 32 * 4);
    std::vector<std::uint32_t> palette;
    if (bpp <= 8)
        palette = {rgba(0, 0, 0), rgba(255, 255, 255)};
    // Palette depths start from zero because the loop below ORs index bits in; the direct colour
    // depths are white at once from the 0xFF fill.
    std::vector<std::uint8_t> colour(stride * std::size_t(height), bpp <= 8 ? 0 : 0xFF);
    if (bpp == 32) {
        for (std::size_t i = 3; i < colour.size(); i += 4)
            colour[i] = 0;
    } else if (bpp <= 8) {
        for (std::size_t r = 0; r < std::size_t(height); ++r)
            for (int x = 0; x < width; ++x) {
                // Sets the lowest bit of the pixel's field, which makes its index 1 at each
                // palette depth. At 4 bits, x = 1 gives bit 7, so 0x80 >> 7 = 0x01 lands in the
                // low half of byte 0; at 1 bit, x = 3 gives bit 3, or 0x10.
                const std::size_t bit = std::size_t(x * bpp + bpp - 1);
                colour[r * stride + bit / 8] |= std::uint8_t(0x80 >> (bit % 8));
            }
    }
    return make_icon_dib(width, height, bpp, palette, colour,
                         std::vector<std::uint8_t>(mask_stride * std::size_t(height), 0));
}

IcoEntry entry(int width, int height, int bpp) {
    IcoEntry e;
    e.data = solid_dib(width, height, bpp);
    // A side of 256 wraps to 0 here, which is how an icon directory writes 256.
    e.width = std::uint8_t(width);
    e.height = std::uint8_t(height);
    e.bit_count = std::uint16_t(bpp);
    return e;
}

// Writes a file for the opening path (kind by extension, current image) and removes it.
class TempFile {
public:
    TempFile(const std::string& extension, const std::vector<std::uint8_t>& bytes) {
        // mkstemp overwrites the X characters in place, so this has to be a writable array and not
        // a pointer to a literal.
        char pattern[] = "/tmp/velmora-ico-XXXXXX";
        const int fd = mkstemp(pattern);
        if (fd < 0)
            throw std::runtime_error("mkstemp failed");
        ::close(fd);
        // The template must end in the X characters, so the extension can only be added
        // afterwards. The empty file goes now because the destructor removes path_ alone.
        std::remove(pattern);
        path_ = std::string(pattern) + "." + extension;
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before a test opens it.
        std::ofstream(path_, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                     std::streamsize(bytes.size()));
    }
    // Also runs when a failed ASSERT leaves the test early.
    ~TempFile() { std::remove(path_.c_str()); }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// ---- The current image of hand-built icons and cursors --------------------------------

TEST(Ico, CurrentImageIsNearestThirtyTwoThenDeepest) {
    struct Case {
        const char* name;
        std::vector<IcoEntry> entries;
        std::size_t current;
    };
    // Width distance from 32 decides first, then height, then depth, then directory order. In the
    // last case 33 x 60 beats 30 x 30 because its width is 1 away instead of 2, although its
    // height is 28 away.
    const Case cases[] = {
        {"16, 32, 48", {entry(16, 16, 8), entry(32, 32, 8), entry(48, 48, 8)}, 1},
        {"48, 16, 32", {entry(48, 48, 8), entry(16, 16, 8), entry(32, 32, 8)}, 2},
        {"32x32 then 32x48", {entry(32, 32, 8), entry(32, 48, 8)}, 0},
        {"32x48 then 32x32", {entry(32, 48, 8), entry(32, 32, 8)}, 1},
        {"32-bit then 8-bit", {entry(32, 32, 32), entry(32, 32, 8)}, 0},
        {"8-bit then 32-bit", {entry(32, 32, 8), entry(32, 32, 32)}, 1},
        {"equal candidates: the first", {entry(32, 32, 4), entry(16, 16, 32), entry(32, 32, 4)}, 0},
        {"width before height", {entry(30, 30, 8), entry(33, 60, 8)}, 1},
    };
    for (const Case& c : cases) {
        for (const char* extension : {"ico", "cur"}) {
            SCOPED_TRACE(std::string(c.name) + " ." + extension);
            // The header type follows the extension, 2 for a cursor and 1 for an icon; the choice
            // of image must be the same for both.
            TempFile file(extension, make_ico(c.entries, extension[0] == 'c' ? 2 : 1));
            const Picture picture = open_picture_file(file.path());
            ASSERT_EQ(picture.image_count, c.entries.size());
            EXPECT_EQ(picture.current, c.current);
        }
    }
}

TEST(Ico, KeepsEveryImageInDirectoryOrder) {
    const auto images = read_ico(make_ico({entry(16, 16, 1), entry(48, 48, 4), entry(32, 32, 24), entry(24, 24, 32)}),
                                 Limits{});
    ASSERT_EQ(images.size(), 4u);
    const int sizes[] = {16, 48, 32, 24}, depths[] = {1, 4, 24, 32};
    for (std::size_t i = 0; i < images.size(); ++i) {
        EXPECT_EQ(images[i].width, sizes[i]);
        EXPECT_EQ(images[i].height, sizes[i]);
        EXPECT_EQ(images[i].bits_per_pixel, depths[i]);
        // The 24 x 24 entry stores alpha 0 in each pixel, yet must give the same white as the
        // depths without alpha.
        EXPECT_EQ(images[i].at(0, 0), rgba(255, 255, 255)) << i;
        // The mask comes back with one element per pixel, without the row padding it has in the
        // file.
        EXPECT_EQ(images[i].mask.size(), std::size_t(sizes[i] * sizes[i])) << i;
    }
}

TEST(Ico, EmptyDirectoryIsAnEmptyPicture) {
    EXPECT_TRUE(read_ico(make_ico({}), Limits{}).empty());
    TempFile file("cur", make_ico({}, 2));
    const Picture picture = open_picture_file(file.path());
    EXPECT_TRUE(picture.empty());
    EXPECT_EQ(picture.kind, Kind::CursorImage);
}

TEST(Ico, DirectoryChecks) {
    // Builds fresh entries for each block, so one block's damage does not reach the next.
    auto base = [] { return std::vector<IcoEntry>{entry(16, 16, 8)}; };
    {
        auto entries = base();
        entries[0].offset = 100000;
        // A search with rfind limited to position 0 can match only at the start, so this compares
        // the prefix and leaves the rest of the message free.
        EXPECT_EQ(error_of(make_ico(entries)).rfind("Invalid icon directory", 0), 0u);
    }
    {
        auto entries = base();
        entries[0].size = 0xFFFFFFFF;  // reaches past the end: the data that is there is enough
        EXPECT_EQ(error_of(make_ico(entries)), "");
        // The colour rows alone take 16 * 16 = 256 bytes.
        entries[0].size = 100;  // too small for the image
        EXPECT_EQ(error_of(make_ico(entries)), kStreamReadError);
    }
    {
        auto file = make_ico(base());
        // Byte 4 is the low byte of the little-endian entry count; 255 entries would need 6 + 16 *
        // 255 = 4086 bytes of directory.
        file[4] = 0xFF;  // 255 entries claimed, one there
        EXPECT_EQ(error_of(file).rfind("Invalid icon directory", 0), 0u);
    }
    {
        auto entries = base();
        // The mask takes 4 * 16 = 64 bytes, so 54 remain and the colour rows stay whole.
        entries[0].data.resize(entries[0].data.size() - 10);  // AND mask cut short
        entries[0].size = -1;
        EXPECT_EQ(error_of(make_ico(entries)), kStreamReadError);
    }
}

TEST(Ico, PixelsOfAllEntriesShareOneBudget) {
    // Three 16 x 16 images (768 pixels) that all point at the same data.
    std::vector<IcoEntry> entries = {entry(16, 16, 8), entry(16, 16, 8), entry(16, 16, 8)};
    // A 6-byte header and three 16-byte directory entries put the first image at byte 54.
    const std::int64_t first_offset = 6 + 16 * 3;
    for (auto& e : entries)
        e.offset = first_offset;
    Limits limits;
    // Shared data still counts once per entry: 3 * 256 = 768 is exactly allowed, and one less is
    // refused.
    limits.max_pixels = 768;
    EXPECT_EQ(error_of(make_ico(entries), limits), "");
    limits.max_pixels = 767;
    EXPECT_EQ(error_of(make_ico(entries), limits), "Icon too large: its images hold more than 767 pixels in all");
    // Restores max_pixels, so that only max_icon_pixels can cause the next refusal.
    limits = {};
    limits.max_icon_pixels = 767;
    EXPECT_EQ(error_of(make_ico(entries), limits), "Icon too large: its images hold more than 767 pixels in all");
    // A file of one image is held to the limits of any picture only.
    limits.max_icon_pixels = 255;
    EXPECT_EQ(error_of(make_ico({entry(16, 16, 8)}), limits), "");
}

TEST(Ico, ThousandsOfEntriesOnOneImageStopAtTheBudget) {
    // 65535 entries all pointing at one 256 x 256 image: the default budget holds 256 of
    // them, and the file is refused at the 257th instead of decoding them all.
    std::vector<IcoEntry> entries(65535);
    entries[0] = entry(256, 256, 32);
    const auto size = std::int64_t(entries[0].data.size());
    // The image follows the directory, at 6 + 16 * 65535 = 1048566. The default budget of 16777216
    // is 256 images of 65536 pixels.
    for (auto& e : entries)
        e.offset = 6 + 16 * std::int64_t(entries.size()), e.size = size;
    EXPECT_EQ(error_of(make_ico(entries)), "Icon too large: its images hold more than 16777216 pixels in all");
    // Tiny entries fit: every one of them is decoded.
    entries[0] = entry(1, 1, 32);
    // The sizes still describe the 256 x 256 image and must shrink with the data; the offsets hold
    // because the entry count is unchanged.
    for (auto& e : entries)
        e.size = std::int64_t(entries[0].data.size());
    EXPECT_EQ(read_ico(make_ico(entries), Limits{}).size(), 65535u);
}

// ---- The corpus -------------------------------------------------------------------------

struct CorpusCase {
    // Relative to the ico directory of the test data.
    const char* file;
    std::size_t images;
    std::size_t current;
    int width, height, bits_per_pixel;  // of the current image
};

void expect_opens(const CorpusCase& c) {
    SCOPED_TRACE(c.file);
    Picture picture;
    try {
        picture = open_picture_file(testdata(std::string("ico/") + c.file));
    } catch (const Error& e) {
        // Reported as a failure instead of being let through, so the remaining rows of the table
        // still run.
        ADD_FAILURE() << "error: " << e.what();
        return;
    }
    // A failed ASSERT returns from this function only; the caller goes on with its next row.
    ASSERT_EQ(picture.image_count, c.images);
    // Without images there is no current one, and the checks below dereference painted.
    if (c.images == 0)
        return;
    EXPECT_EQ(picture.current, c.current);
    EXPECT_EQ(picture.width(), c.width);
    EXPECT_EQ(picture.height(), c.height);
    EXPECT_EQ(picture.shown.bits_per_pixel, c.bits_per_pixel);
    const Size painted = destination_size(c.width, c.height);
    EXPECT_EQ(picture.painted->size, painted);
    EXPECT_EQ(picture.painted->pixels.size(), std::size_t(painted.width) * std::size_t(painted.height));
}

TEST(IcoCorpus, BitmapEntriesOpen) {
    // The last row expects no images, so the zeros after its count are not compared.
    const CorpusCase cases[] = {
        {"generated/xterm-1bpp-32.ico", 1, 0, 32, 32, 1},
        {"generated/xterm-1bpp.cur", 1, 0, 32, 32, 1},
        {"generated/xterm-hotspot-5-7.cur", 1, 0, 32, 32, 32},
        {"generated/xterm-multi.cur", 3, 1, 32, 32, 32},
        {"generated/cursor-type2-named.ico", 1, 0, 32, 32, 1},
        {"generated/icon-type1-named.cur", 1, 0, 32, 32, 1},
        {"image-rs/images/bmp-24bpp-mask.ico", 1, 0, 32, 32, 24},
        {"image-rs/images/bmp-32bpp-alpha.ico", 1, 0, 32, 32, 32},
        {"image-rs/images/bmp-32bpp-conflicting-and-mask.ico", 1, 0, 16, 16, 32},
        {"image-rs/images/smile.ico", 2, 0, 32, 32, 4},
        {"image-rs/images/multiple_entries_with_different_bit_depth.ico", 9, 6, 32, 32, 32},
        {"image-rs/images/two-entry-order-test.ico", 2, 0, 48, 48, 8},
        {"image-rs/images/bmp_v5_with_icc.ico", 1, 0, 127, 64, 24},
        {"image-rs/images/truncated_mask_32bpp.ico", 1, 0, 64, 64, 32},
        {"pillow/python.ico", 3, 1, 32, 32, 32},
        {"pillow/hopper.ico", 1, 0, 16, 16, 8},
        {"pillow/hopper_256x256.ico", 1, 0, 256, 256, 24},
        {"pillow/black_and_white.ico", 1, 0, 16, 16, 1},
        {"pillow/hopper_mask.ico", 1, 0, 16, 16, 1},
        {"pillow/hopper_unexpected.ico", 1, 0, 16, 16, 8},
        {"pillow/deerstalker.cur", 1, 0, 32, 32, 32},
        {"pillow/no_cursors.cur", 0, 0, 0, 0, 0},
    };
    for (const CorpusCase& c : cases)
        expect_opens(c);
}

// Entries that hold PNG data; they decode through the PNG reader.
TEST(IcoCorpus, PngEntriesOpen) {
    const CorpusCase cases[] = {
        {"generated/xterm-multi-size-depth.ico", 8, 3, 32, 32, 8},
        {"image-rs/images/png-32bpp-alpha.ico", 1, 0, 32, 32, 32},
        {"image-rs/images/png_l8.ico", 1, 0, 32, 32, 32},
        {"image-rs/images/png_rgb8.ico", 1, 0, 32, 32, 32},
        {"image-rs/images/lenient-bpp.ico", 1, 0, 256, 256, 32},
        {"pillow/pillow.ico", 5, 2, 32, 32, 32},
        {"pillow/hopper_draw.ico", 1, 0, 16, 16, 32},
    };
    for (const CorpusCase& c : cases)
        expect_opens(c);
}

TEST(IcoCorpus, BrokenFilesAreRejected) {
    const char* files[] = {
        "generated/bad-truncated.ico",
        "generated/bad-type3.ico",
        "generated/bad-short-4bytes.ico",
        "image-rs/bad/Bad_smile-incorrect-image-length.ico",
        "image-rs/regression/crash-981fee302fe0fc543ee48292cc3d6ace7e97e633.ico",
        "image-rs/regression/oom-0d0085eb7f66ea55d9119206235cd29e089b9140.ico",
        "image-rs/regression/oom-ff076e7064c13ec1f8e2c5bbbfb7a77a08db2361.ico",
        "pillow/decompression_bomb.ico",
    };
    for (const char* f : files)
        EXPECT_THROW(open_picture_file(testdata(std::string("ico/") + f)), Error) << f;
    // The loop above already fails if this file opens, so only the message text is checked here.
    try {
        open_picture_file(testdata("ico/generated/bad-type3.ico"));
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "Stream is not an Icon type");
    }
}

TEST(IcoCorpus, UnderstatedSizesFailCleanly) {
    for (const char* f : {"pillow/mask_1.cur", "pillow/mask_L.cur"}) {
        // Opening and throwing Error both pass; another type of exception would escape and fail
        // the test.
        try {
            open_picture_file(testdata(std::string("ico/") + f));
        } catch (const Error&) {
        }
    }
}

}  // namespace
}  // namespace velmora
