#pragma once

#include <string>
#include <string_view>

namespace velmora {

// Where a file name's folder part ends: at a '/', and on Windows at a '\' too (elsewhere a
// '\' is a character of the name).
#ifdef _WIN32
inline constexpr std::string_view kPathSeparators = "/\\";
#else
inline constexpr std::string_view kPathSeparators = "/";
#endif

// The file name without its folder and its last extension: "out/sky.png" gives "sky". A
// name starting with its only dot (".hidden") keeps it.
std::string file_stem(std::string_view file_name);

}  // namespace velmora
