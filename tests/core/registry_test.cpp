/*
 * Checks the table of picture kinds: its order, and lookup by extension and by content. It also
 * holds the table against the fuzz directory, reading the lists, the build file and the README as
 * text at run time. A kind whose decoder has no fuzz target therefore fails here, as does a listed
 * target without a dictionary or a mention in the README.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/registry.h"
#include "support/test_files.h"

namespace velmora {
namespace {

TEST(Registry, HoldsTheEightKindsInOrder) {
    auto kinds = picture_kinds();
    // The indexing below relies on this count, so a different one ends the test.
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

TEST(Registry, TheConvertersKindsFollowTheWindowsEight) {
    const auto all = picture_kinds(true);
    ASSERT_EQ(all.size(), 12u);
    // Both calls must return views of one table, the shorter being the start of the longer.
    // Entries can thus be compared by address, as the lookup below does.
    EXPECT_EQ(all.data(), picture_kinds().data());
    const Kind others[] = {Kind::Targa, Kind::QuiteOkImage, Kind::TaggedImage, Kind::XBitmap};
    for (std::size_t i = 0; i < std::size(others); ++i) {
        EXPECT_EQ(all[8 + i].kind, others[i]) << i;
        // The first three characters must be a complete extension of that entry. The second
        // argument is needed because the default lookup covers only the first eight kinds.
        EXPECT_EQ(find_kind(all[8 + i].extensions.substr(0, 3), true), &all[8 + i]) << i;
    }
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
        // Only the bytes are handed over, so the file's name cannot influence the answer; a null
        // result stands for no kind.
        const KindEntry* held = kind_of_content(MemorySource(bytes));
        EXPECT_EQ(held ? with_article(*held) : "", c.named) << c.file;
    }
}

TEST(Registry, FindsKindByExtension) {
    struct Case {
        const char* ext;
        // A pointer, so that a null can mean that no kind is expected; the constants below exist
        // to have their addresses taken.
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
        // Case is ignored and one leading dot is dropped, so .png is found and ..png is not. The
        // rest must equal one whole extension: pg is only part of one, and pbm;pgm is two. Without
        // the second argument tif finds nothing, as TIFF lies beyond the first eight kinds.
        const KindEntry* entry = find_kind(c.ext);
        if (!c.kind) {
            EXPECT_EQ(entry, nullptr) << c.ext;
        } else {
            // The entry is dereferenced next, so a missing one has to stop the test.
            ASSERT_NE(entry, nullptr) << c.ext;
            EXPECT_EQ(entry->kind, *c.kind) << c.ext;
        }
    }
}

// The name begins after the last slash, backslash or colon, and dots before that do not count:
// C:x.y:z leaves z, which has no extension. A leading dot does count, so .hidden gives hidden. The
// case is kept, as find_kind ignores it.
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

// The fuzz targets are listed by hand in fuzz/readers.txt and fuzz/clips.txt (CMake and
// scripts/fuzz read them) and named in fuzz/README.md: each reader of the registry has its
// target, each target its dictionary, and the README names every target that is built.
const std::filesystem::path kFuzzDir = std::filesystem::path(VELMORA_TESTDATA_DIR) / ".." / ".." / "fuzz";

std::string fuzz_file(const std::string& name) {
    std::ifstream in(kFuzzDir / name, std::ios::binary);
    // A fatal assertion cannot be used in a function that returns a value, so an unreadable file
    // records a failure and the caller goes on with empty text.
    EXPECT_TRUE(in) << name;
    return {std::istreambuf_iterator<char>(in), {}};
}

// The first word of each line of a list, and the second where `second` is given.
std::vector<std::string> listed(const std::string& list, std::vector<std::string>* second = nullptr) {
    std::vector<std::string> firsts;
    std::istringstream lines(fuzz_file(list));
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream words(line);
        std::string first, next;
        words >> first >> next;
        firsts.push_back(first);
        // Appended even when the line has a single word, so that both vectors keep the same length
        // and index.
        if (second)
            second->push_back(next);
    }
    return firsts;
}

TEST(Registry, EveryReaderHasItsFuzzTargetAndDictionary) {
    std::vector<std::string> extensions;
    const std::vector<std::string> readers = listed("readers.txt", &extensions);
    // Collects decoders rather than kinds, so kinds that share a decoder need only one target, and
    // a second target for the same decoder fails the insertion below.
    std::set<PictureDecoder> fuzzed;
    for (std::size_t i = 0; i < readers.size(); ++i) {
        const KindEntry* entry = find_kind(extensions[i], true);
        ASSERT_NE(entry, nullptr) << readers[i] << " " << extensions[i];
        EXPECT_TRUE(fuzzed.insert(entry->decode).second) << readers[i] << " fuzzes a reader fuzzed already";
    }
    for (const KindEntry& entry : picture_kinds(true))
        EXPECT_TRUE(fuzzed.contains(entry.decode)) << entry.extensions << " has no fuzz target in fuzz/readers.txt";

    std::vector<std::string> targets = readers;
    for (const std::string& clip : listed("clips.txt"))
        targets.push_back(clip);
    // This runs before the names from the build file are added, so only the targets of the two
    // lists must have a dictionary.
    for (const std::string& target : targets)
        EXPECT_TRUE(std::filesystem::exists(kFuzzDir / (target + ".dict"))) << target << " has no dictionary";

    // The targets CMake adds by name, beside those of the two lists.
    const std::string build = fuzz_file("CMakeLists.txt");
    // Matches only names written out in lower-case letters and underscores and followed by a
    // space; one put together from a CMake variable does not match. The group leaves off the fuzz_
    // prefix, as the lists do.
    const std::regex named(R"(add_executable\(fuzz_([a-z_]+) )");
    std::size_t by_name = 0;
    for (auto match = std::sregex_iterator(build.begin(), build.end(), named); match != std::sregex_iterator();
         ++match, ++by_name)
        targets.push_back((*match)[1]);
    // Without this, a change in how the build file is written could make the pattern match nothing
    // and the README check would quietly cover less.
    EXPECT_GT(by_name, 0u);
    const std::string readme = fuzz_file("README.md");
    for (const std::string& target : targets)
        EXPECT_NE(readme.find("`fuzz_" + target + "`"), std::string::npos)
            << "fuzz/README.md does not name fuzz_" << target;
}

}  // namespace
}  // namespace velmora
