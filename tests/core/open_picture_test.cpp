// A picture opened from bytes in memory is the picture opened from its file: the same
// frame, or the same message.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "core/byte_source.h"
#include "core/error.h"
#include "support/frame_words.h"
#include "core/image_box.h"
#include "core/open_picture.h"
#include "support/test_files.h"

namespace velmora {
namespace {

// The frame's words, or the message.
struct Outcome {
    FrameWords words;
    // Set when opening, painting or reading the frame throws an Error, and then the words are not
    // filled in. Two failures are thus compared by their messages.
    std::string message;
    bool operator==(const Outcome&) const = default;
};

// An Error from opening, from painting or from reading the words back becomes the message. An
// exception of another type is not caught here and fails the calling test.
Outcome outcome_of(const std::function<Picture()>& open) {
    Outcome outcome;
    try {
        Picture picture = open();
        // The area has to be taken before the picture is moved into the box below, since a
        // moved-from picture need not keep its size.
        const Size area = picture_area(picture.is_bitmap(), picture.width(), picture.height());
        const auto box = std::make_unique<ImageBox>();
        box->set_picture(std::move(picture));
        box->paint();
        outcome.words = box_words(*box, PixelEncoding{}, Rect{0, 0, area.width, area.height}).words;
    } catch (const Error& e) {
        outcome.message = e.what();
    }
    return outcome;
}

TEST(OpenPicture, FromMemoryAsFromTheFile) {
    const char* const files[] = {
        "bmpsuite/g/pal8.bmp",          "pngsuite/basn6a08.png",
        "pngsuite/basi0g01.png",        "jpeg/libjpeg-turbo/testorig.jpg",
        "jpeg/libjpeg-turbo/testimgari.jpg", "icns/rust-icns/ic07.icns",
        "icns/generated/xterm-ic08-ic09-jp2.icns",
        "icns/generated/bad-truncated.icns", "bmpsuite/b/badbitcount.bmp",
    };
    for (const char* file : files) {
        SCOPED_TRACE(file);
        const std::string name = testing::testdata(file);
        const auto bytes = testing::read_bytes(name);
        const MemorySource memory(bytes);
        const Outcome from_file = outcome_of([&] { return open_picture_file(name); });
        // The name goes along with the bytes because its extension picks the reader, and both
        // calls use the same one so that messages can be compared whole.
        const Outcome from_memory = outcome_of([&] { return open_picture(memory, name); });
        EXPECT_EQ(from_memory, from_file) << from_memory.message << " / " << from_file.message;
    }
}

// Only the name's extension chooses the reader; the bytes are never looked up as a file.
TEST(OpenPicture, FromMemoryTheNameGivesOnlyTheKind) {
    const auto bytes = testing::read_bytes(testing::testdata("pngsuite/basn6a08.png"));
    const MemorySource memory(bytes);
    EXPECT_EQ(outcome_of([&] { return open_picture(memory, "no/such/folder/x.PNG"); }),
              outcome_of([&] { return open_picture(memory, "x.png"); }));
    EXPECT_EQ(outcome_of([&] { return open_picture(memory, "x.txt"); }).message, "Unknown picture extension");
    // rfind with position 0 tests for a prefix: PNG bytes under a .jpg name must reach the JPEG
    // reader and fail there, whatever detail follows.
    EXPECT_EQ(outcome_of([&] { return open_picture(memory, "x.jpg"); }).message.rfind("JPEG error", 0), 0u);

    // No bytes at all is not an error: the result is an empty picture, whose kind still comes from
    // the name, as for a real JPEG file.
    const MemorySource empty(std::span<const std::uint8_t>{});
    const Picture picture = open_picture(empty, "empty.jpg");
    EXPECT_TRUE(picture.empty());
    EXPECT_EQ(picture.kind, open_picture_file(testing::testdata("jpeg/libjpeg-turbo/testorig.jpg")).kind);
}

}  // namespace
}  // namespace velmora
