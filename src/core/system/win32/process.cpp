#include "core/system/process.h"

#include <io.h>
#include <windows.h>

#include <csignal>
#include <cstdio>
#include <shellapi.h>

#include "core/system/win32/utf16.h"

namespace velmora {

// Writing to a closed pipe or past a size limit fails the write itself on Windows.
void ignore_write_signals() {}

namespace {

void (*interruption_handler)(int) = nullptr;

BOOL WINAPI on_console_event(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        interruption_handler(SIGINT);
        return TRUE;
    case CTRL_CLOSE_EVENT:
        // The program ends when this returns: it waits instead, for the program to clean
        // up and end itself (or for the system to end it).
        interruption_handler(SIGTERM);
        ::Sleep(INFINITE);
        return TRUE;
    default:
        return FALSE;
    }
}

}  // namespace

void catch_interruptions(void (*handler)(int signal)) {
    interruption_handler = handler;
    ::SetConsoleCtrlHandler(on_console_event, TRUE);
}

void end_as_interrupted(int) {
    std::fflush(nullptr);
    ::ExitProcess(STATUS_CONTROL_C_EXIT);
}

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

bool standard_error_is_terminal() { return ::_isatty(::_fileno(stderr)) != 0; }

// _isatty is true for any character device, NUL too: only a console has a console mode.
bool standard_output_is_terminal() {
    DWORD mode = 0;
    return ::GetConsoleMode(::GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

}  // namespace velmora
