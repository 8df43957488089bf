/*
 * Converts between UTF-8 and UTF-16 by calling the system twice: once to measure, once to fill a
 * string of that size. Malformed input is refused whole and gives an empty string.
 */
#include "core/system/win32/utf16.h"

#include <windows.h>

namespace velmora {

std::wstring utf8_to_utf16(const std::string& text) {
    if (text.empty())
        return {};
    // The explicit size keeps the terminator out of the count: the two bytes C3 A9 give length 1.
    const int length = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), int(text.size()), nullptr, 0);
    if (length <= 0)
        return {};
    std::wstring result(std::size_t(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), int(text.size()), result.data(), length);
    return result;
}

std::string utf16_to_utf8(const std::wstring& text) {
    if (text.empty())
        return {};
    // Counts bytes, not characters: the single unit 0x20AC gives 3.
    const int length = ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), int(text.size()), nullptr, 0,
                                             nullptr, nullptr);
    if (length <= 0)
        return {};
    std::string result(std::size_t(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), int(text.size()), result.data(), length, nullptr,
                          nullptr);
    return result;
}

}  // namespace velmora
