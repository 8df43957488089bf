// Every bundled test picture, cut short at many offsets and with bytes flipped, must
// open as a picture or fail with an Error: never crash, hang or read outside a buffer
// (the sanitizer build makes the last visible).
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>

#include "core/error.h"
#include "core/image_box.h"
#include "core/open_picture.h"
#include "core/registry.h"
#include "support/test_files.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> corpus_pictures() {
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(VELMORA_TESTDATA_DIR)) {
        if (entry.is_regular_file() && find_kind(file_extension(entry.path().string())))
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Opens bytes as a file of the given extension into an image box that already holds a
// picture, as the open button does. A failure must be an Error that leaves the box's
// picture exactly as it was.
void open_bytes(const std::vector<std::uint8_t>& bytes, const std::string& extension) {
    const auto path = fs::temp_directory_path() / ("velmora-sweep-" + std::to_string(::getpid()) + "." + extension);
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    ImageBox box;
    Image shown = Image::blank(3, 2);
    shown.at(1, 1) = rgba(10, 20, 30);
    const Picture earlier = picture_from_images(Kind::PortableNetworkGraphic, {shown});
    box.set_picture(earlier);
    try {
        box.set_picture(open_picture_file(path.string()));
    } catch (const Error& error) {
        EXPECT_NE(std::string(error.what()), "") << "an error must say what went wrong";
        ASSERT_TRUE(box.picture().has_value());
        EXPECT_EQ(box.picture()->kind, earlier.kind);
        EXPECT_EQ(box.picture()->image_count, 1u);
        EXPECT_EQ(box.picture()->painted->pixels, earlier.painted->pixels);
    }
    fs::remove(path);
}

TEST(CorruptionSweep, TruncatedAndFlippedFilesOpenOrFailCleanly) {
    const auto files = corpus_pictures();
    ASSERT_GT(files.size(), 300u);
    std::mt19937 random(12345);
    for (const auto& file : files) {
        SCOPED_TRACE(file.string());
        const auto original = testing::read_bytes(file.string());
        const auto extension = file.extension().string().substr(1);
        if (original.size() < 2)
            continue;
        // Cuts: the first bytes one by one (headers), then spread over the whole file.
        std::vector<std::size_t> cuts = {1, 2, 3, 5, 8, 13, 21, 34, 55};
        for (int i = 1; i < 8; ++i)
            cuts.push_back(original.size() * std::size_t(i) / 8);
        for (auto cut : cuts) {
            if (cut >= original.size())
                continue;
            open_bytes({original.begin(), original.begin() + std::ptrdiff_t(cut)}, extension);
        }
        for (int round = 0; round < 8; ++round) {
            auto damaged = original;
            for (int flips = 0; flips < 4; ++flips) {
                // Half the flips land in the first 64 bytes, where headers live.
                std::size_t limit = (flips % 2 == 0) ? std::min<std::size_t>(64, damaged.size()) : damaged.size();
                damaged[random() % limit] ^= std::uint8_t(1u << (random() % 8));
            }
            open_bytes(damaged, extension);
        }
    }
}

}  // namespace
}  // namespace velmora
