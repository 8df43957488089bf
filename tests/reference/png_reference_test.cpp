#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>
#include <cstring>
#include <string>
#include <vector>

#include "support/read_image.h"
#include "support/test_files.h"

namespace velmora {
namespace {

using testing::read_bytes;
using testing::testdata;

// Qt's own PNG reader as the independent decode. Going through 16 bits per channel
// and keeping the high byte gives 8-bit files their values unchanged and reduces
// 16-bit samples the way our decoder does (Qt's direct 8-bit conversion rounds).
// Qt mishandles a tRNS key colour in some files (16-bit RGB: scrambled colours; 4-bit
// grey: key pixels turned black). For these the colours are compared with Qt's decode of
// the file without its tRNS chunk, and the alpha is checked against the key (white in
// all three) directly.
bool qt_mishandles_key(const std::string& path) {
    for (const char* name : {"tbbn0g04.png", "tbbn2c16.png", "tbgn2c16.png"})
        if (std::filesystem::path(path).filename() == name)
            return true;
    return false;
}

std::vector<std::uint8_t> without_chunk(const std::vector<std::uint8_t>& file, const char* type) {
    std::vector<std::uint8_t> out(file.begin(), file.begin() + 8);
    std::size_t pos = 8;
    while (pos + 12 <= file.size()) {
        const std::size_t length = std::size_t(file[pos]) << 24 | std::size_t(file[pos + 1]) << 16 |
                                   std::size_t(file[pos + 2]) << 8 | file[pos + 3];
        const std::size_t end = pos + 12 + length;
        if (std::memcmp(&file[pos + 4], type, 4) != 0)
            out.insert(out.end(), file.begin() + std::ptrdiff_t(pos), file.begin() + std::ptrdiff_t(end));
        pos = end;
    }
    return out;
}

void expect_same_as_qt(const std::string& path) {
    SCOPED_TRACE(path);
    auto file = read_bytes(path);
    Image image;
    ASSERT_NO_THROW(image = read_png(file, {}));
    const bool key_checked_here = qt_mishandles_key(path);
    QImage reference;
    if (key_checked_here) {
        auto opaque = without_chunk(file, "tRNS");
        reference.loadFromData(opaque.data(), int(opaque.size()), "PNG");
    } else {
        reference.load(QString::fromStdString(path));
    }
    ASSERT_FALSE(reference.isNull());
    reference = reference.convertToFormat(QImage::Format_RGBA64);
    ASSERT_EQ(image.width, reference.width());
    ASSERT_EQ(image.height, reference.height());
    int differences = 0;
    for (int y = 0; y < image.height; ++y) {
        const auto* row = reinterpret_cast<const QRgba64*>(reference.constScanLine(y));
        for (int x = 0; x < image.width; ++x) {
            const QRgba64 q = row[x];
            const std::uint32_t expected = std::uint32_t(q.red() >> 8) | std::uint32_t(q.green() >> 8) << 8 |
                                           std::uint32_t(q.blue() >> 8) << 16 | std::uint32_t(q.alpha() >> 8) << 24;
            std::uint32_t actual = image.at(x, y);
            if (key_checked_here) {
                const bool white = (actual & 0xFFFFFF) == 0xFFFFFF;
                if ((actual >> 24) != (white ? 0u : 0xFFu) && ++differences <= 3)
                    ADD_FAILURE() << "alpha at (" << x << ", " << y << "): " << std::hex << actual;
                actual |= 0xFF000000u;
            }
            if (actual != expected && ++differences <= 3)
                ADD_FAILURE() << "pixel (" << x << ", " << y << "): " << std::hex << actual << " != " << expected;
        }
    }
    EXPECT_EQ(differences, 0);
}

TEST(PngReference, EveryValidSuiteFileMatchesQt) {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(testdata("pngsuite"))) {
        if (entry.path().extension() != ".png" || entry.path().filename().string()[0] == 'x')
            continue;
        expect_same_as_qt(entry.path().string());
        ++count;
    }
    EXPECT_GT(count, 150);
}

TEST(PngReference, AcceptedExtraFilesMatchQt) {
    expect_same_as_qt(testdata("png-extra/spng/unknown.png"));
    expect_same_as_qt(testdata("png-extra/spng/icc_profile.png"));
}

}  // namespace
}  // namespace velmora
