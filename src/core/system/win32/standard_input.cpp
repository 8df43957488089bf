#include "core/system/standard_input.h"

#include <windows.h>

#include <algorithm>

#include "core/error.h"

namespace velmora {

// ReadFile on the handle itself: no C runtime text mode in between.
std::size_t read_standard_input(std::span<std::uint8_t> buffer) {
    const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
    if (input == INVALID_HANDLE_VALUE || input == nullptr)
        throw Error(kStreamReadError);
    DWORD count = 0;
    const DWORD wanted = DWORD(std::min<std::size_t>(buffer.size(), 1u << 30));
    if (!::ReadFile(input, buffer.data(), wanted, &count, nullptr)) {
        // A pipe whose writer has closed it has ended.
        if (::GetLastError() == ERROR_BROKEN_PIPE)
            return 0;
        throw Error(kStreamReadError);
    }
    return count;
}

}  // namespace velmora
