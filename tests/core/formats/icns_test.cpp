/*
 * Checks the reader of ICNS icon files, first on sample files and then on files put together in
 * memory. make_icns joins typed elements into a file with correct lengths, and tests of broken
 * files then alter single bytes of it, which relies on the fixed layout of an 8-byte file header
 * followed by an 8-byte header per element. read_icns returns the images of a file, with mask
 * elements merged into the images they belong to. open_picture_file is used where the choice of
 * the image to show matters. Refusals are checked through error_of or as a thrown Error.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/error.h"
#include "support/read_image.h"
#include "core/open_picture.h"
#include "core/picture.h"
#include "support/error_message.h"
#include "support/test_files.h"

namespace velmora {
namespace {

using testing::read_bytes;
using testing::testdata;

using Bytes = std::vector<std::uint8_t>;

// Appends the highest byte first, as ICNS and JPEG 2000 store their numbers. Both make_icns and
// codestream_header build on it.
void put_u32be(Bytes& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(std::uint8_t(value >> shift));
}

// An ICNS file of the given elements with correct lengths.
Bytes make_icns(const std::vector<std::pair<std::string, Bytes>>& elements) {
    // The four zeros hold the place of the total length, which is known once the elements have
    // been added.
    Bytes out = {'i', 'c', 'n', 's', 0, 0, 0, 0};
    for (const auto& [type, data] : elements) {
        out.insert(out.end(), type.begin(), type.end());
        // An element's length counts its own 8-byte header, so 256 bytes of data are stored with
        // the length 264. The type must have exactly four characters, or the data would no longer
        // start where the length implies.
        put_u32be(out, std::uint32_t(data.size() + 8));
        out.insert(out.end(), data.begin(), data.end());
    }
    Bytes length;
    put_u32be(length, std::uint32_t(out.size()));
    // Overwrites bytes 4 to 7 in place. The total includes the file header, so it equals the size
    // of the whole vector.
    std::copy(length.begin(), length.end(), out.begin() + 4);
    return out;
}

// Keeps the order in which the reader returns the images, so comparing this text also checks their
// order, as in "16x16 32x32".
std::string sizes_of(const std::vector<Image>& images) {
    std::string text;
    for (const auto& image : images)
        text += (text.empty() ? "" : " ") + std::to_string(image.width) + "x" + std::to_string(image.height);
    return text;
}

// Returns the message of the failure, or an empty text when the file reads without one.
std::string error_of(const Bytes& file) {
    return testing::error_message([&] { read_icns(file, {}); });
}

TEST(IcnsCorpus, FilesOpenOrFailAsMarked) {
    struct Case {
        const char* file;
        const char* sizes;  // nullptr: must be refused
        // The size of the image that opening the file shows, not necessarily the first or the
        // largest: of five sizes from 16x16 to 512x512 it is 32x32.
        const char* current;
    };
    const Case cases[] = {
        {"rust-icns/is32.icns", "16x16", "16x16"},
        {"rust-icns/il32.icns", "32x32", "32x32"},
        {"rust-icns/it32.icns", "128x128", "128x128"},
        {"rust-icns/icp4.icns", "16x16", "16x16"},
        {"rust-icns/icp5.icns", "32x32", "32x32"},
        {"rust-icns/ic07.icns", "128x128", "128x128"},
        {"rust-icns/ic11.icns", "32x32", "32x32"},
        {"rust-icns/ic12.icns", "64x64", "64x64"},
        {"rust-icns/icon.icns", "32x32", "32x32"},
        {"rust-icns/icm#.icns", "16x12", "16x12"},
        {"rust-icns/icm4.icns", "16x12 16x12", "16x12"},
        {"rust-icns/icm8.icns", "16x12 16x12", "16x12"},
        {"pillow/pillow2.icns", "16x16 32x32 128x128 256x256 512x512", "32x32"},
        {"generated/xterm-is32-il32-ih32-it32.icns", "16x16 32x32 48x48 128x128", "32x32"},
        {"generated/xterm-ic08-ic09-jp2.icns", "256x256 512x512", "256x256"},
        {"pillow/oom-8ed3316a4109213ca96fb8a256a0bfefdece1461.icns", nullptr, nullptr},
        {"generated/bad-truncated.icns", nullptr, nullptr},
        {"generated/bad-magic-icnX.icns", nullptr, nullptr},
        {"generated/bad-short-6bytes.icns", nullptr, nullptr},
        {"generated/bad-element-length-0.icns", nullptr, nullptr},
        {"generated/bad-element-length-huge.icns", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        auto file = read_bytes(testdata(std::string("icns/") + c.file));
        if (!c.sizes) {
            EXPECT_THROW(read_icns(file, {}), Error);
            continue;
        }
        std::vector<Image> images;
        ASSERT_NO_THROW(images = read_icns(file, {}));
        EXPECT_EQ(sizes_of(images), c.sizes);
        // Opens the same file again by its path, because read_icns returns the images without
        // choosing one.
        const Picture picture = open_picture_file(testdata(std::string("icns/") + c.file));
        EXPECT_EQ(std::to_string(picture.width()) + "x" + std::to_string(picture.height()), c.current);
    }
    // The classic 16x12 elements come with their 1-bit mask element: the 4-bit and
    // 8-bit image is preferred at equal size.
    EXPECT_EQ(open_picture_file(testdata("icns/rust-icns/icm8.icns")).shown.bits_per_pixel, 8);
}

// The expected pictures are the PNG decodes in rust-icns/png. A classic image is
// compared through its mask: transparent where the reference's alpha is 0, the colour
// elsewhere.
TEST(IcnsCorpus, DecodesMatchTheReferencePictures) {
    struct Case {
        const char* file;
        std::size_t index;
        const char* reference;
        // Selects the comparison: a classic image is matched through its separate mask, another
        // one by its full 32-bit pixels, alpha included.
        bool classic;
    };
    const Case cases[] = {
        {"is32.icns", 0, "16x16.png", false},  {"il32.icns", 0, "32x32.png", false},
        {"it32.icns", 0, "128x128.png", false}, {"icp4.icns", 0, "16x16.png", false},
        {"icp5.icns", 0, "32x32.png", false},  {"ic07.icns", 0, "128x128.png", false},
        {"ic11.icns", 0, "32x32.png", false},  {"ic12.icns", 0, "64x64.png", false},
        {"icon.icns", 0, "icon.png", true},    {"icm#.icns", 0, "icm#.png", true},
        {"icm4.icns", 0, "icm4.png", true},    {"icm8.icns", 0, "icm8.png", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        auto images = read_icns(read_bytes(testdata(std::string("icns/rust-icns/") + c.file)), {});
        ASSERT_GT(images.size(), c.index);
        const Image& image = images[c.index];
        const Image reference = read_png(read_bytes(testdata(std::string("icns/rust-icns/png/") + c.reference)), {});
        ASSERT_EQ(image.width, reference.width);
        ASSERT_EQ(image.height, reference.height);
        // Mismatches are counted and tested once after the loop, so a wrong decode gives one
        // failure per file instead of one for each pixel.
        int differences = 0;
        for (std::size_t i = 0; i < image.pixels.size(); ++i) {
            const std::uint32_t want = reference.pixels[i];
            std::uint32_t got = image.pixels[i];
            if (c.classic) {
                const bool transparent = (want >> 24) == 0;
                // An empty mask means that nothing is hidden, so it must be tested before an entry
                // is read.
                const bool masked = !image.mask.empty() && image.mask[i];
                // Two things count as a difference: the two sides disagree on whether the pixel is
                // transparent, or both show it in different colours. The colour under a
                // transparent pixel is left out, and the alpha byte is cut off because a classic
                // image keeps its transparency in the mask.
                if (transparent != masked || (!transparent && (got & 0xFFFFFF) != (want & 0xFFFFFF)))
                    ++differences;
            } else if (got != want) {
                ++differences;
            }
        }
        EXPECT_EQ(differences, 0);
        if (!c.classic) {
            EXPECT_TRUE(image.has_alpha);
            EXPECT_EQ(image.bits_per_pixel, 32);
        }
    }
}

TEST(IcnsReader, BrokenStructureIsRefused) {
    const Bytes mask(256, 0xFF);
    // In this packing a byte from 0x80 up repeats the next byte that many times less 125, so 0xFD
    // gives 128 copies. Two such runs fill one plane of 256 pixels.
    const Bytes rle = {0xFD, 1, 0xFD, 1, 0xFD, 2, 0xFD, 2, 0xFD, 3, 0xFD, 3};  // 16 x 16, three planes
    // The file is 8 + 8 + 256 = 272 bytes long, 0x110. The cases below change its length bytes by
    // hand and depend on that value.
    const Bytes good = make_icns({{"s8mk", mask}});
    struct Case {
        const char* what;
        Bytes file;
        const char* message_part;
    };
    std::vector<Case> cases;
    auto with_length = [&](std::uint32_t length) {
        Bytes file = good;
        // Bytes 12 to 15 are the length of the first element, after the file header and the four
        // characters of the type. The lambda changes a copy, so the good file stays usable for the
        // next case.
        file[12] = std::uint8_t(length >> 24);
        file[13] = std::uint8_t(length >> 16);
        file[14] = std::uint8_t(length >> 8);
        file[15] = std::uint8_t(length);
        return file;
    };
    cases.push_back({"element length 0", with_length(0), "invalid length"});
    cases.push_back({"element length 7", with_length(7), "invalid length"});
    // The true length is 256 + 8 = 264, so 265 reaches one byte past the end of the file.
    cases.push_back({"element one byte past the end", with_length(256 + 9), "invalid length"});
    cases.push_back({"element length 0xFFFFFFFF", with_length(0xFFFFFFFF), "invalid length"});
    Bytes header_short = good;
    header_short[7] = 7;
    // The upper bytes must be cleared too: the stored length is 0x110, and setting just the last
    // byte to 7 would give 0x107 instead of 7.
    header_short[6] = header_short[5] = header_short[4] = 0;
    cases.push_back({"header length 7", header_short, "invalid length"});
    Bytes header_long = good;
    header_long[7] = std::uint8_t(header_long[7] + 1);
    cases.push_back({"header length past the file", header_long, "truncated"});
    Bytes partial_header = make_icns({{"s8mk", mask}});
    partial_header.insert(partial_header.end(), {'T', 'O', 'C', ' ', 0});
    // The header length has to grow with the data, or the five bytes would lie behind the end of
    // the icon and be ignored. The last byte goes from 0x10 to 0x15, so there is no carry into the
    // next one.
    partial_header[7] = std::uint8_t(partial_header[7] + 5);
    cases.push_back({"five bytes of a further element", partial_header, "element header"});
    // The structure of this file is valid, and its table of contents even states the right length
    // for the mask, 0x108 = 264. It is refused because no element holds a picture.
    cases.push_back({"masks and unknown elements only",
                     make_icns({{"TOC ", {'s', '8', 'm', 'k', 0, 0, 1, 8}}, {"icnV", {0x42, 0, 0, 0}}, {"s8mk", mask}}),
                     "holds no usable image"});
    // Each pair asks for 0xFF - 125 = 130 copies, so the second one would bring the first plane to
    // 260 of its 256 pixels.
    cases.push_back({"run past the image", make_icns({{"is32", Bytes(200, 0xFF)}}), "overruns"});
    // The first plane is complete and the second half full when the data ends. The message must
    // name the element as well as the read error.
    cases.push_back({"runs end early", make_icns({{"is32", {0xFD, 1, 0xFD, 1, 0xFD, 2}}}), "is32': Stream read error"});
    // This element holds a 32 x 32 picture of one bit per pixel and a mask of the same size, 128
    // bytes each, so 255 is one byte short.
    cases.push_back({"short classic element", make_icns({{"ICN#", Bytes(255, 0)}}), "too short"});
    cases.push_back({"short mask", make_icns({{"is32", rle}, {"s8mk", Bytes(255, 0)}}), "too short"});
    cases.push_back({"file shorter than a header", {'i', 'c', 'n', 's', 0, 0, 0}, "too short"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string message = error_of(c.file);
        // A part of the message is enough. If the file were accepted, the message would be empty
        // and the search would fail.
        EXPECT_NE(message.find(c.message_part), std::string::npos) << message;
    }
    // Shows that the run data and the mask used in the cases above are valid together, so those
    // files fail for the reason under test and not for a mistake in the shared data.
    EXPECT_EQ(read_icns(make_icns({{"is32", rle}, {"s8mk", mask}}), {}).size(), 1u) << "control";
}

TEST(IcnsReader, ReadsOnlyUpToTheHeaderLength) {
    Bytes file = read_bytes(testdata("icns/rust-icns/is32.icns"));
    // Read as an element these bytes would have the length 0, which the reader refuses. That the
    // file still opens shows that it stops at the length in the header.
    file.insert(file.end(), {'j', 'u', 'n', 'k', 0, 0, 0, 0});
    EXPECT_EQ(read_icns(file, {}).size(), 1u);
}

TEST(IcnsReader, JpegTwoThousandClaimingAHugeSizeIsRefused) {
    // The ic08 element of Pillow's out-of-memory sample, in a file of its own: its
    // header claims a picture of 256 x 1014197964 pixels.
    Bytes oom = read_bytes(testdata("icns/pillow/oom-8ed3316a4109213ca96fb8a256a0bfefdece1461.icns"));
    // The file header plus the first element, whose length of 73730 already includes its own
    // header. The sum is 73738, or 0x1200A.
    const std::size_t element_end = 8 + 73730;
    ASSERT_EQ(std::string(oom.begin() + 8, oom.begin() + 12), "ic08");
    Bytes file(oom.begin(), oom.begin() + std::ptrdiff_t(element_end));
    // The copied header still states the length of the whole sample. It must be set to the shorter
    // size, or the file would be refused as truncated before its image is looked at.
    file[4] = 0;
    file[5] = std::uint8_t(element_end >> 16);
    file[6] = std::uint8_t(element_end >> 8);
    file[7] = std::uint8_t(element_end);
    // The message has to name the element, which shows that the refusal comes from the image and
    // not from the structure of the file.
    EXPECT_NE(error_of(file).find("ic08"), std::string::npos) << error_of(file);
}

// The main header of a JPEG 2000 codestream of a square 8-bit image with the given
// number of components, followed by one empty tile: enough for the decoder to state the
// image's size before any sample is decoded.
Bytes codestream_header(std::uint32_t side, std::uint8_t components) {
    // Start marker and size segment. The segment's length depends on the components: 38 bytes and
    // three for each, so 50 for four components.
    Bytes out = {0xFF, 0x4F, 0xFF, 0x51, 0, std::uint8_t(38 + 3 * components), 0, 0};
    // Width and height, the image offset, the tile size and the tile offset. With a tile as large
    // as the image there is exactly one.
    for (const std::uint32_t value : {side, side, 0u, 0u, side, side, 0u, 0u})
        put_u32be(out, value);
    out.insert(out.end(), {0, components});
    // For each component the depth less one, so 7 means 8 bits, and a spacing of 1 in both
    // directions, which gives it a sample for every pixel.
    for (int c = 0; c < components; ++c)
        out.insert(out.end(), {7, 1, 1});
    // COD: one layer, five decomposition levels, 64 x 64 code blocks, reversible wavelet.
    out.insert(out.end(), {0xFF, 0x52, 0, 12, 0, 0, 0, 1, 0, 5, 4, 4, 0, 1});
    // QCD: no quantisation, one exponent per subband.
    out.insert(out.end(), {0xFF, 0x5C, 0, 19, 0x40});
    // Five decomposition levels make 3 * 5 + 1 = 16 subbands. With the two length bytes and the
    // style byte that gives the 19 stated above, so another number of levels needs both changed.
    out.insert(out.end(), 16, 0x40);
    // A tile header with the length 0, which means that the tile runs to the end of the data, then
    // the start of its data and at once the end marker.
    out.insert(out.end(), {0xFF, 0x90, 0, 10, 0, 0, 0, 0, 0, 0, 0, 1, 0xFF, 0x93, 0xFF, 0xD9});
    return out;
}

TEST(IcnsReader, JpegTwoThousandElementsAreBoundedByTheDecodersMemory) {
    // openjpeg holds four bytes per sample at once; what would take more than 48 MiB is
    // refused before decoding, whatever the element's type claims.
    const std::string too_large = "ICNS element 'ic10': JPEG 2000 error: image too large to decode";
    struct Case {
        std::uint32_t side;
        std::uint8_t components;
        bool refused;
    };
    // The pairs lie close to the limit of 50331648 bytes. With four components, 1700 * 1700 * 16 =
    // 46240000 fits and 1800 * 1800 * 16 = 51840000 doesn't; with three, 2000 * 2000 * 12 =
    // 48000000 fits and 2100 * 2100 * 12 = 52920000 doesn't.
    for (const Case& c : {Case{1024, 4, false}, Case{1700, 4, false}, Case{1800, 4, true},
                          Case{2000, 3, false}, Case{2100, 3, true}}) {
        const std::string message = error_of(make_icns({{"ic10", codestream_header(c.side, c.components)}}));
        // Sizes within the limit may still fail with another message, as the tile is empty. What
        // is compared is whether the memory limit was the reason.
        EXPECT_EQ(message == too_large, c.refused) << c.side << " x " << c.side << " x " << int(c.components)
                                                   << ": " << message;
    }
}

TEST(IcnsReader, RleImagesTakeAlphaFromTheirMaskWhereverItStands) {
    // Red, green and blue planes of 16 x 16: each a run of 128 and a run of 128.
    Bytes rle;
    for (std::uint8_t value : {0x10, 0x20, 0x30})
        rle.insert(rle.end(), {0xFD, value, 0xFD, value});
    Bytes mask(256, 0xFF);
    mask[0] = 0;
    mask[1] = 0x80;
    // The mask stands before the image here, so the reader can't expect it to follow and has to
    // match the two once it knows both.
    auto images = read_icns(make_icns({{"s8mk", mask}, {"is32", rle}}), {});
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].pixels[0], rgba(0x10, 0x20, 0x30, 0));
    EXPECT_EQ(images[0].pixels[1], rgba(0x10, 0x20, 0x30, 0x80));
    EXPECT_EQ(images[0].pixels[255], rgba(0x10, 0x20, 0x30, 0xFF));
    ASSERT_EQ(images[0].mask.size(), 256u);
    // The mask marks fully transparent pixels alone: alpha 0 gives 1, while the half transparent
    // 0x80 gives 0 and keeps its value in the pixel.
    EXPECT_EQ(images[0].mask[0], 1);
    EXPECT_EQ(images[0].mask[1], 0);

    auto unmasked = read_icns(make_icns({{"is32", rle}}), {});
    // Without a mask element the image counts as 24-bit and opaque, and the mask stays empty
    // instead of being filled with zeros.
    EXPECT_FALSE(unmasked[0].has_alpha);
    EXPECT_EQ(unmasked[0].bits_per_pixel, 24);
    EXPECT_TRUE(unmasked[0].mask.empty());
    EXPECT_EQ(unmasked[0].pixels[0], rgba(0x10, 0x20, 0x30));

    // it32 data begins with four zero bytes before the runs.
    Bytes big = {0, 0, 0, 0};
    // 128 runs of 128 make the 16384 pixels of one 128 x 128 plane. The last pixel comes out right
    // only if the four leading bytes are skipped and all three planes end where they should.
    for (std::uint8_t value : {1, 2, 3})
        for (int run = 0; run < 128; ++run)
            big.insert(big.end(), {0xFD, value});
    auto it32 = read_icns(make_icns({{"it32", big}}), {});
    EXPECT_EQ(it32[0].pixels[128 * 128 - 1], rgba(1, 2, 3));
}

TEST(IcnsReader, ArgbElements) {
    // "ARGB", then alpha, red, green and blue planes; alpha begins with a literal 0.
    Bytes packed = {'A', 'R', 'G', 'B', 0x00, 0x00, 0xFD, 0x80, 0xFC, 0x80};
    for (std::uint8_t value : {1, 2, 3})
        packed.insert(packed.end(), {0xFD, value, 0xFD, value});
    auto images = read_icns(make_icns({{"ic04", packed}}), {});
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].width, 16);
    EXPECT_TRUE(images[0].has_alpha);
    EXPECT_EQ(images[0].bits_per_pixel, 32);
    EXPECT_EQ(images[0].pixels[0], rgba(1, 2, 3, 0));
    EXPECT_EQ(images[0].pixels[1], rgba(1, 2, 3, 0x80));

    // Data without the "ARGB" signature is taken as plain pixels of four bytes, alpha first. The
    // last pixel, 1023, shows that the bytes are not read as planes.
    Bytes raw;
    for (int i = 0; i < 32 * 32; ++i)
        raw.insert(raw.end(), {0xC0, 4, 5, 6});
    auto plain = read_icns(make_icns({{"ic05", raw}}), {});
    EXPECT_EQ(plain[0].width, 32);
    EXPECT_EQ(plain[0].pixels[1023], rgba(4, 5, 6, 0xC0));
}

TEST(IcnsReader, ClassicElementsUseTheSystemPalettesAndOneBitMasks) {
    Bytes indices(256, 0);
    // Up to 214 the index is 36 * r + 6 * g + b, each counting down from 0xFF in steps of 0x33: 43
    // = 36 + 6 + 1 gives 0xCC three times. The samples from 215 on are the first and last entries
    // of the red and grey ramps, the ends of the green and blue ones, and black at 255.
    const std::pair<std::uint8_t, std::uint32_t> samples[] = {
        {0, rgba(0xFF, 0xFF, 0xFF)},   {1, rgba(0xFF, 0xFF, 0xCC)}, {35, rgba(0xFF, 0x00, 0x00)},
        {43, rgba(0xCC, 0xCC, 0xCC)},  {214, rgba(0, 0, 0x33)},    {215, rgba(0xEE, 0, 0)},
        {224, rgba(0x11, 0, 0)},       {225, rgba(0, 0xEE, 0)},    {235, rgba(0, 0, 0xEE)},
        {245, rgba(0xEE, 0xEE, 0xEE)}, {254, rgba(0x11, 0x11, 0x11)}, {255, rgba(0, 0, 0)},
    };
    for (std::size_t i = 0; i < std::size(samples); ++i)
        indices[i] = samples[i].first;
    // The first 32 bytes are the picture and the next 32 its mask, one bit per pixel with the
    // highest bit first. A set picture bit is black and a set mask bit opaque, the reverse of
    // Image::mask, where 1 means transparent.
    Bytes mono_and_mask(64, 0);
    mono_and_mask[0] = 0x80;   // pixel 0 black
    mono_and_mask[32] = 0x7F;  // pixel 0 transparent, pixels 1-7 opaque
    auto images = read_icns(make_icns({{"ics8", indices}, {"ics#", mono_and_mask}}), {});
    ASSERT_EQ(images.size(), 2u);
    const Image& eight = images[0];
    EXPECT_EQ(eight.bits_per_pixel, 8);
    EXPECT_FALSE(eight.has_alpha);
    for (std::size_t i = 0; i < std::size(samples); ++i)
        EXPECT_EQ(eight.pixels[i], samples[i].second) << int(samples[i].first);
    ASSERT_EQ(eight.mask.size(), 256u);
    EXPECT_EQ(eight.mask[0], 1);
    EXPECT_EQ(eight.mask[1], 0);
    // Pixel 8 lies in the second mask byte, which is zero, so it is transparent.
    EXPECT_EQ(eight.mask[8], 1);

    const Image& mono = images[1];
    EXPECT_EQ(mono.bits_per_pixel, 1);
    EXPECT_EQ(mono.pixels[0], rgba(0, 0, 0));
    EXPECT_EQ(mono.pixels[1], rgba(0xFF, 0xFF, 0xFF));
    // One mask element serves both images: the 8-bit one has none of its own and takes it from the
    // 1-bit element of the same size.
    EXPECT_EQ(mono.mask, eight.mask);

    Bytes nibbles(128, 0x0F);  // white, black, ...
    // The high nibble is the left pixel: 6 is blue and 11 is tan. The bytes after it give index 0,
    // white, and index 15, black.
    nibbles[0] = 0x6B;         // blue, tan
    auto four = read_icns(make_icns({{"ics4", nibbles}}), {});
    EXPECT_EQ(four[0].bits_per_pixel, 4);
    EXPECT_EQ(four[0].pixels[0], rgba(0x00, 0x00, 0xD4));
    EXPECT_EQ(four[0].pixels[1], rgba(0x90, 0x71, 0x3A));
    EXPECT_EQ(four[0].pixels[2], rgba(0xFF, 0xFF, 0xFF));
    EXPECT_EQ(four[0].pixels[3], rgba(0, 0, 0));
    EXPECT_TRUE(four[0].mask.empty()) << "no ics# element, so no mask";
}

}  // namespace
}  // namespace velmora
