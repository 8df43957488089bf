// The Windows entry point: the arguments arrive as UTF-16 and go on as UTF-8.
#include <windows.h>

#include <string>
#include <vector>

#include "app/startup.h"

// Keeps the converted arguments in strings that outlive the velmora_main call, which gets pointers
// into them.
int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i) {
        const int length = WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, nullptr, 0, nullptr, nullptr);
        // The length counts the terminating null: "abc" gives 4, so 3 characters; a failed
        // conversion gives 0 and an empty argument.
        std::string& argument = arguments.emplace_back(std::size_t(length > 0 ? length - 1 : 0), '\0');
        if (length > 1)
            WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, argument.data(), length, nullptr, nullptr);
    }
    // Collected only after the last emplace_back, since growth can move the strings' characters.
    std::vector<char*> pointers;
    for (std::string& argument : arguments)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    return velmora::velmora_main(argc, pointers.data());
}
