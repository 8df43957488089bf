// Every corpus file's preview, as the box paints it, is pinned next to its frame: the frame
// of a bitmap picture comes from its own pixels, so only this table holds its preview.
// VELMORA_UPDATE_PREVIEWS=1 writes the table anew.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/image_box.h"
#include "core/open_picture.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

// FNV-1a over the painted colours, 64 bits as hex.
std::string hash_of(const Framebuffer& framebuffer) {
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (TColor color : framebuffer.pixels()) {
        for (int shift = 0; shift < 32; shift += 8) {
            hash ^= (color >> shift) & 0xFF;
            hash *= 0x100000001b3ull;
        }
    }
    std::ostringstream text;
    text << std::hex << hash;
    return text.str();
}

std::string preview_of(const fs::path& file) {
    ImageBox box;
    try {
        box.set_picture(open_picture_file(file.string()));
    } catch (const Error& e) {
        return std::string("error ") + e.what();
    }
    box.paint();
    return "preview " + hash_of(box.framebuffer());
}

TEST(CorpusPreviews, EveryPaintedPreviewIsPinned) {
    const fs::path root = VELMORA_TESTDATA_DIR;
    const fs::path table = VELMORA_PREVIEW_TABLE;
    std::vector<std::string> pictures;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file() && entry.path().filename() != "SOURCES.md")
            pictures.push_back(fs::relative(entry.path(), root).generic_string());
    }
    std::sort(pictures.begin(), pictures.end());

    if (std::getenv("VELMORA_UPDATE_PREVIEWS")) {
        std::ofstream out(table);
        for (const auto& picture : pictures)
            out << picture << '\t' << preview_of(root / picture) << '\n';
        GTEST_SKIP() << "wrote " << pictures.size() << " previews to " << table;
    }

    std::map<std::string, std::string> pinned;
    std::ifstream in(table);
    for (std::string line; std::getline(in, line);) {
        const auto tab = line.find('\t');
        pinned[line.substr(0, tab)] = line.substr(tab + 1);
    }
    ASSERT_EQ(pinned.size(), pictures.size());
#ifdef __EMSCRIPTEN__
    // Two corrupt JPEGs whose damaged data libjpeg-turbo decodes differently in the
    // WebAssembly build (src/web/check-corpus.js says why).
    std::erase_if(pictures, [](const std::string& picture) {
        return picture == "jpeg/jpeg-decoder/crashtest/dc-predictor-overflow.jpg" ||
               picture == "jpeg/jpeg-decoder/crashtest/subtract-with-overflow.jpg";
    });
#endif
    for (const auto& picture : pictures)
        EXPECT_EQ(preview_of(root / picture), pinned[picture]) << picture;
}

}  // namespace
}  // namespace velmora
