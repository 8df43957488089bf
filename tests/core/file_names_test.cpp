#include <gtest/gtest.h>

#include "core/file_names.h"

namespace velmora {
namespace {

// The one rule behind a batch's frame names, a clip's frame names and a C header's array.
TEST(FileNames, StemIsTheNameWithoutItsFolderAndLastExtension) {
    struct Case {
        const char* file;
        const char* stem;
    } cases[] = {
        {"sky.png", "sky"},        {"out/sky.png", "sky"},     {"/a/b.c/sky", "sky"},  {"a.b.png", "a.b"},
        {".hidden", ".hidden"},    {"out/.hidden", ".hidden"}, {"sky.", "sky"},        {"out/", ""},
        {"", ""},                  {"Grün.JPEG", "Grün"},
#ifdef _WIN32
        {"C:\\pics\\sky.png", "sky"}, {"out\\a.b/sky.gif", "sky"},
#else
        // Elsewhere a backslash is a character of the name, as the file system has it.
        {"pics\\sky.png", "pics\\sky"},
#endif
    };
    for (const auto& c : cases)
        EXPECT_EQ(file_stem(c.file), c.stem) << c.file;
}

}  // namespace
}  // namespace velmora
