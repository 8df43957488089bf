#include <gtest/gtest.h>

#include "core/registry.h"
#include "support/test_files.h"

namespace velmora {
namespace {

TEST(Registry, HoldsTheEightKindsInOrder) {
    auto kinds = picture_kinds();
    ASSERT_EQ(kinds.size(), 8u);
    const Kind order[] = {Kind::Bitmap, Kind::Pixmap,   Kind::PortableNetworkGraphic, Kind::PortableAnyMapGraphic,
                          Kind::Icon,   Kind::IcnsIcon, Kind::CursorImage,            Kind::JpegImage};
    for (std::size_t i = 0; i < kinds.size(); ++i)
        EXPECT_EQ(kinds[i].kind, order[i]) << i;
    EXPECT_EQ(kinds[3].extensions, "pbm;pgm;ppm");
    EXPECT_EQ(kinds[3].description, "Portable PixMap");
    EXPECT_EQ(kinds[7].extensions, "jpg;jpeg;jpe;jfif");
    EXPECT_EQ(kinds[7].description, "Joint Picture Expert Group");
}

// A file of each kind is named by its signature as that kind and no other, whatever its
// name; a TGA, which has none, is named as nothing.
TEST(Registry, NamesWhatAFileHoldsByItsSignature) {
    const struct {
        const char* file;
        const char* named;  // with its article; empty for none
    } cases[] = {
        {"bmpsuite/g/pal1.bmp", "a BMP"},
        {"xpm/debian-misc/gs_l.xpm", "an XPM"},
        {"pngsuite/basn2c08.png", "a PNG"},
        {"pnm/generated/comments-p6.ppm", "a PNM"},
        {"pnm/generated/comments-p1.pbm", "a PNM"},
        {"ico/generated/xterm-1bpp-32.ico", "an ICO"},
        {"icns/generated/xterm-is32-il32-ih32-it32.icns", "an ICNS"},
        {"ico/generated/xterm-hotspot-5-7.cur", "a CUR"},
        {"jpeg/generated/testorig-444.jpg", "a JPEG"},
        {"qoi/generated/basn2c08.qoi", "a QOI"},
        {"tiff/generated/cmyk.tiff", "a TIFF"},
        {"tga/generated/top-left.tga", ""},
    };
    for (const auto& c : cases) {
        const auto bytes = testing::read_bytes(testing::testdata(c.file));
        const KindEntry* held = kind_of_content(MemorySource(bytes));
        EXPECT_EQ(held ? with_article(*held) : "", c.named) << c.file;
    }
}

TEST(Registry, FindsKindByExtension) {
    struct Case {
        const char* ext;
        const Kind* kind;
    };
    const Kind png = Kind::PortableNetworkGraphic, jpeg = Kind::JpegImage, bmp = Kind::Bitmap,
               pnm = Kind::PortableAnyMapGraphic, cur = Kind::CursorImage, icns = Kind::IcnsIcon;
    const Case cases[] = {
        {"PNG", &png},  {"Png", &png},   {"png", &png},     {".png", &png},   {"jpe", &jpeg},  {"JFIF", &jpeg},
        {"bmp", &bmp},  {"pgm", &pnm},   {"cur", &cur},     {"icns", &icns},  {"pg", nullptr}, {"jp", nullptr},
        {"jpeg2", nullptr}, {"gif", nullptr}, {"tif", nullptr}, {"", nullptr}, {"..png", nullptr},
        {"pbm;pgm", nullptr}, {"pnm", nullptr},
    };
    for (const auto& c : cases) {
        const KindEntry* entry = find_kind(c.ext);
        if (!c.kind) {
            EXPECT_EQ(entry, nullptr) << c.ext;
        } else {
            ASSERT_NE(entry, nullptr) << c.ext;
            EXPECT_EQ(entry->kind, *c.kind) << c.ext;
        }
    }
}

TEST(Registry, ExtensionIsTextAfterTheLastDotOfTheName) {
    struct Case {
        const char* name;
        const char* ext;
    } cases[] = {
        {"/home/a/photo.png", "png"},  {"archive.png.bak", "bak"},      {"/tmp/my.pics/photo", ""},
        {"README", ""},                {"C:\\x.y\\tool", ""},            {"C:x.y:z", ""},
        {"/a/b.", ""},                 {"/a/.hidden", "hidden"},         {"Grün.JPEG", "JPEG"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(file_extension(c.name), c.ext) << c.name;
}

}  // namespace
}  // namespace velmora
