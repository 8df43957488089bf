#pragma once

#include <string>

namespace velmora {

// UTF-8 names inside the program, UTF-16 at the Windows API. A name that is not valid
// UTF-8 (or UTF-16) gives an empty string, which names no file.
std::wstring utf8_to_utf16(const std::string& text);
std::string utf16_to_utf8(const std::wstring& text);

}  // namespace velmora
