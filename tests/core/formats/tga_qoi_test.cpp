/*
 * Looks up the TGA and QOI readers in the registry, decodes corpus files with them and compares
 * the pixels with PNG references or with values written out here. The helpers form a chain: the
 * file's extension picks the registry entry, read_images decodes, and the single picture is moved
 * out. Problems of the test setup throw std::runtime_error, while bad files are expected to throw
 * Error, so the two can't be confused.
 */
#include <gtest/gtest.h>

#include "core/error.h"
#include "core/registry.h"
#include "support/test_files.h"

namespace velmora {
namespace {

using testing::read_bytes;
using testing::testdata;

// Passes true to find_kind, without which these kinds aren't found. A missing entry throws here,
// so callers get a reference and need no null check.
const KindEntry& other_kind(std::string_view extension) {
    const KindEntry* entry = find_kind(extension, true);
    if (!entry)
        throw std::runtime_error("no kind for " + std::string(extension));
    return *entry;
}

// The path must end in the extension of the wanted kind, as nothing else selects the reader. Any
// picture count other than one is an error.
Image decoded(const std::string& path) {
    const auto extension = file_extension(path);
    const KindEntry& entry = other_kind(extension);
    auto images = read_images(entry, read_bytes(path));
    if (images.size() != 1)
        throw std::runtime_error("not one image");
    // The element belongs to the vector, so without std::move the whole picture would be copied.
    return std::move(images.front());
}

// Pixels as the reference PNG (an independent decoder's, or the picture the file was
// made from) has them; alpha compared where the file has it.
void expect_same_pixels(const Image& image, const Image& reference, const std::string& what) {
    // A failed ASSERT returns from this function only. It has to come before the loop, which uses
    // one index for both pixel arrays.
    ASSERT_EQ(image.width, reference.width) << what;
    ASSERT_EQ(image.height, reference.height) << what;
    // Alpha is the top byte. For a file without alpha it is masked out, so only the colours count.
    const std::uint32_t mask = image.has_alpha ? 0xFFFFFFFFu : 0x00FFFFFFu;
    // Counting first gives one failure with the number of wrong pixels instead of one for each
    // pixel.
    std::size_t differing = 0;
    for (std::size_t i = 0; i < image.pixels.size(); ++i)
        differing += (image.pixels[i] & mask) != (reference.pixels[i] & mask);
    EXPECT_EQ(differing, 0u) << what;
}

Image reference_png(const std::string& path) {
    auto images = read_images(*find_kind("png"), read_bytes(path));
    return std::move(images.front());
}

// The default lookup must hide these kinds, and the second argument reveals them. Mixed spellings
// such as "Qoi" show that case doesn't matter in either mode.
TEST(OtherKinds, OpenOnlyWhenAskedFor) {
    for (const char* extension : {"tga", "qoi", "TGA", "Qoi"}) {
        EXPECT_EQ(find_kind(extension), nullptr) << extension;
        EXPECT_NE(find_kind(extension, true), nullptr) << extension;
    }
    // The window's kinds are found either way.
    EXPECT_EQ(find_kind("png", true), find_kind("png"));
}

TEST(OtherKinds, CorpusDecodesAsItsReferences) {
    struct Case {
        const char* file;
        const char* reference;
    } cases[] = {
        {"tga/generated/rgb24.tga", "tga/generated/rgb24.png"},
        {"tga/generated/rgba32.tga", "tga/generated/rgba32.png"},
        {"tga/generated/rgba32-rle.tga", "tga/generated/rgba32-rle.png"},
        {"tga/generated/testorig-rle.tga", "tga/generated/testorig-rle.png"},
        {"tga/generated/palette.tga", "tga/generated/palette.png"},
        {"tga/generated/palette-rle.tga", "tga/generated/palette-rle.png"},
        {"tga/generated/grey.tga", "tga/generated/grey.png"},
        {"tga/generated/grey-rle.tga", "tga/generated/grey-rle.png"},
        {"qoi/generated/basn6a08.qoi", "qoi/generated/basn6a08.png"},
        {"qoi/generated/basn2c08.qoi", "qoi/generated/basn2c08.png"},
        {"qoi/generated/testorig.qoi", "qoi/generated/testorig.png"},
    };
    // An exception from any file ends the whole test, so later cases run only if the earlier ones
    // decode.
    for (const auto& c : cases)
        expect_same_pixels(decoded(testdata(c.file)), reference_png(testdata(c.reference)), c.file);
}

TEST(OtherKinds, TgaRowAndColumnOrdersAlphaBitsAndRunsAcrossRows) {
    // Pixels in row order from the top left. The files store them in different orders, and both
    // must come out like this.
    const std::vector<std::uint32_t> expected = {rgba(255, 0, 0),     rgba(0, 255, 0), rgba(0, 0, 255),
                                                 rgba(255, 255, 255), rgba(0, 0, 0),   rgba(128, 128, 128)};
    EXPECT_EQ(decoded(testdata("tga/generated/top-left.tga")).pixels, expected);
    EXPECT_EQ(decoded(testdata("tga/generated/right-to-left-top.tga")).pixels, expected);

    const Image alpha = decoded(testdata("tga/generated/a1r5g5b5.tga"));
    EXPECT_TRUE(alpha.has_alpha);
    // The single alpha bit becomes 0 or 255, and the colour of a fully transparent pixel is kept.
    EXPECT_EQ(alpha.pixels, (std::vector<std::uint32_t>{rgba(255, 0, 0, 255), rgba(0, 255, 0, 0), rgba(0, 0, 255, 255),
                                                        rgba(255, 255, 255, 0)}));

    // Five red pixels and one blue in one flat list, so a run that stopped at the end of a row
    // would give different pixels.
    std::vector<std::uint32_t> run(5, rgba(255, 0, 0));
    run.push_back(rgba(0, 0, 255));
    EXPECT_EQ(decoded(testdata("tga/generated/rle-across-rows.tga")).pixels, run);
}

// Separates three stages: headers that make no sense give the wrong format message, data that ends
// too early gives a read error, and faults inside complete data have messages of their own.
TEST(OtherKinds, BadFilesAreRefusedWithTheirMessage) {
    struct Case {
        const char* file;
        const char* message;
    } cases[] = {
        {"tga/generated/zero-width.tga", kWrongImageFormat},
        {"tga/generated/bad-depth.tga", kWrongImageFormat},
        {"tga/generated/zeros.tga", kWrongImageFormat},
        {"tga/generated/huge-claims.tga", kStreamReadError},
        {"tga/generated/truncated-rle.tga", kStreamReadError},
        {"tga/generated/index-outside-map.tga", "TGA error: colour index outside the map"},
        {"qoi/generated/zero-width.qoi", kWrongImageFormat},
        {"qoi/generated/five-channels.qoi", kWrongImageFormat},
        {"qoi/generated/huge-claims.qoi", kStreamReadError},
        {"qoi/generated/truncated.qoi", kStreamReadError},
        {"qoi/generated/no-end-marker.qoi", "QOI error: no end marker"},
    };
    for (const auto& c : cases) {
        try {
            decoded(testdata(c.file));
            ADD_FAILURE() << c.file << " was accepted";
        } catch (const Error& error) {
            EXPECT_STREQ(error.what(), c.message) << c.file;
        }
    }
}

}  // namespace
}  // namespace velmora
