/*
 * Examines the shipped icon file twice, first by decoding its directory by hand and then through
 * icon_from_ico, so a wrong file and a wrong reader fail at different checks.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "gui/icon.h"

namespace velmora {
namespace {

// The application icon: six 32-bit images, the 256-pixel one PNG-compressed, all read
// by our own ICO reader.
TEST(ApplicationIcon, HoldsSixImagesOurReaderDecodes) {
    QFile file(VELMORA_SOURCE_DIR "/resources/mainicon.ico");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray ico = file.readAll();
    // The header takes 6 bytes and each entry 16, so 102 bytes must exist before any are indexed.
    ASSERT_GE(ico.size(), 6 + 6 * 16);
    // Going through unsigned char keeps bytes from 0x80 up from turning negative and spoiling the
    // shifts.
    auto u8 = [&](int at) { return int(static_cast<unsigned char>(ico[at])); };
    auto u16 = [&](int at) { return u8(at) | (u8(at + 1) << 8); };
    auto u32 = [&](int at) { return u16(at) | (u16(at + 2) << 16); };
    EXPECT_EQ(u16(2), 1);
    ASSERT_EQ(u16(4), 6);
    const int sides[] = {256, 128, 64, 48, 32, 16};
    for (int i = 0; i < 6; ++i) {
        const int entry = 6 + 16 * i;
        // One byte cannot hold 256, so that side is stored as 0.
        EXPECT_EQ(u8(entry) == 0 ? 256 : u8(entry), sides[i]);
        EXPECT_EQ(u16(entry + 6), 32);
        const QByteArray data = ico.mid(u32(entry + 12), u32(entry + 8));
        EXPECT_EQ(data.startsWith("\x89PNG"), sides[i] == 256) << sides[i];
    }

    const auto bytes = std::span(reinterpret_cast<const unsigned char*>(ico.constData()), std::size_t(ico.size()));
    const QIcon icon = icon_from_ico(bytes);
    QList<QSize> sizes;
    for (int side : sides)
        sizes << QSize(side, side);
    EXPECT_EQ(icon.availableSizes(), sizes);
    // Twenty bytes end inside the first entry, which spans bytes 6 to 21.
    EXPECT_TRUE(icon_from_ico(bytes.first(20)).isNull());
}

}  // namespace
}  // namespace velmora
