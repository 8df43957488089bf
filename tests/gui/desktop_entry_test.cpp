// The desktop entry offers Velmora for every picture kind it opens: the MIME type that
// the system's shared-mime-info gives each of the registry's extensions is listed, and
// every listed type is one the system knows.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "core/registry.h"

namespace velmora {
namespace {

std::map<std::string, std::string> desktop_entry_keys(const std::string& path) {
    std::map<std::string, std::string> keys;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        if (const auto equals = line.find('='); equals != std::string::npos && line[0] != '#')
            keys[line.substr(0, equals)] = line.substr(equals + 1);
    return keys;
}

std::set<std::string> split(const std::string& text, char separator) {
    std::set<std::string> parts;
    std::istringstream in(text);
    for (std::string part; std::getline(in, part, separator);)
        if (!part.empty())
            parts.insert(part);
    return parts;
}

const std::string kMime = "/usr/share/mime";

TEST(DesktopEntry, ListsTheMimeTypeOfEveryPictureKindAndTakesOneFile) {
    std::ifstream globs(kMime + "/globs2");
    if (!globs)
        GTEST_SKIP() << "no shared-mime-info in " << kMime;
    // "weight:type:*.ext" lines: the type of each simple extension glob.
    std::map<std::string, std::string> type_of_extension;
    for (std::string line; std::getline(globs, line);) {
        const auto first = line.find(':'), second = line.find(':', first + 1);
        if (line.empty() || line[0] == '#' || second == std::string::npos)
            continue;
        const std::string glob = line.substr(second + 1, line.find(':', second + 1) - second - 1);
        if (glob.starts_with("*.") && !type_of_extension.contains(glob.substr(2)))
            type_of_extension[glob.substr(2)] = line.substr(first + 1, second - first - 1);
    }

    const auto keys = desktop_entry_keys(VELMORA_SOURCE_DIR "/resources/velmora.desktop");
    EXPECT_EQ(keys.at("Exec"), "velmora %f");
    const std::set<std::string> listed = split(keys.at("MimeType"), ';');
    int found = 0;
    for (const KindEntry& kind : picture_kinds())
        for (const std::string& extension : split(std::string(kind.extensions), ';'))
            if (const auto type = type_of_extension.find(extension); type != type_of_extension.end()) {
                EXPECT_TRUE(listed.contains(type->second)) << "*." << extension << " is " << type->second;
                ++found;
            }
    EXPECT_GE(found, 10);  // all but the rarest extensions have a type here

    std::set<std::string> known;
    for (const char* list : {"/types", "/aliases"}) {
        std::ifstream in(kMime + list);
        for (std::string line; std::getline(in, line);)
            known.insert(line.substr(0, line.find(' ')));
    }
    for (const std::string& type : listed)
        EXPECT_TRUE(known.contains(type)) << type << " is no MIME type the system knows";
}

}  // namespace
}  // namespace velmora
