#include "core/system/process.h"

#include <windows.h>
#include <shellapi.h>

#include "core/system/win32/utf16.h"

namespace velmora {

// Writing to a closed pipe or past a size limit fails the write itself on Windows.
void ignore_write_signals() {}

std::vector<std::string> command_line_arguments(int argc, char** argv) {
    int count = 0;
    LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!wide)
        return {argv, argv + argc};
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i)
        arguments.push_back(utf16_to_utf8(wide[i]));
    ::LocalFree(wide);
    return arguments;
}

}  // namespace velmora
