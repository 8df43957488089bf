#pragma once

// Runs a program in a folder with its standard output and error captured, without a shell
// in between, on POSIX systems and on Windows alike.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace velmora::testing {

struct ProgramRun {
    // It also stays -1 when no process could be created. On POSIX systems a child that fails
    // before or at execv reports 127 instead.
    int exit_code = -1;  // -1 when the program did not end by itself (a signal)
    std::string out;
    std::string err;
};

namespace detail {

// Gives an empty string when the file was never made; removing a missing file is no error.
inline std::string take_file(const std::filesystem::path& path) {
    std::string text;
    {
        // The inner scope closes the stream before the removal, which Windows would refuse for a
        // file still open here.
        std::ifstream in(path, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::filesystem::remove(path);
    return text;
}

#ifdef _WIN32
inline std::wstring wide(const std::string& utf8) {
    // MultiByteToWideChar treats a length of 0 as an error.
    if (utf8.empty())
        return {};
    // The first call only measures; the second fills a string of that length.
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring result(std::size_t(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), result.data(), length);
    return result;
}

// One argument as the C runtime's command-line parser (CommandLineToArgvW) reads it back.
inline std::wstring quoted(const std::wstring& argument) {
    // An empty argument needs its quotes, or it would vanish from the command line.
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos)
        return argument;
    std::wstring result = L"\"";
    std::size_t backslashes = 0;
    // Backslashes are counted and held back until the next character shows how to write them. One
    // backslash and a quote become three backslashes and the quote.
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes before a quote are doubled, and the quote escaped; elsewhere literal.
        result.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        result += c;
    }
    // Trailing backslashes stand before the closing quote, so they are doubled to keep it from
    // being read as escaped.
    result.append(2 * backslashes, L'\\');
    return result + L"\"";
}

// A child can use the handle only if it is marked inheritable.
inline HANDLE inheritable_output(const std::filesystem::path& path) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return ::CreateFileW(path.wstring().c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                         CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}
#endif

}  // namespace detail

// Runs `program` with `arguments` in `folder`. On POSIX systems a nonzero
// `file_size_limit` (bytes) limits the size of the files it writes.
inline ProgramRun run_program(const std::string& program, const std::vector<std::string>& arguments,
                              const std::filesystem::path& folder, std::uint64_t file_size_limit = 0) {
    const std::filesystem::path out_file = folder / ".run-out", err_file = folder / ".run-err";
    ProgramRun run;
#ifdef _WIN32
    (void)file_size_limit;
    // The program's full Windows name: a name like /usr/x reaches Wine's drive for "/".
    std::wstring program_name(MAX_PATH * 4, L'\0');
    program_name.resize(::GetFullPathNameW(detail::wide(program).c_str(), DWORD(program_name.size()),
                                           program_name.data(), nullptr));
    std::wstring command_line = detail::quoted(program_name);
    for (const auto& argument : arguments)
        command_line += L" " + detail::quoted(detail::wide(argument));

    // Under Wine on a loaded machine a process now and then fails to start at all; that is
    // no outcome of the program's, so the start is tried again (a program that starts and
    // then fails, crashes included, gives its own exit code and is never run twice).
    for (int attempt = 0; attempt < 3 && run.exit_code == -1; ++attempt) {
        if (attempt > 0)
            ::Sleep(200);
        const HANDLE out = detail::inheritable_output(out_file), err = detail::inheritable_output(err_file);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
        startup.hStdOutput = out;
        startup.hStdError = err;
        PROCESS_INFORMATION process{};
        if (out != INVALID_HANDLE_VALUE && err != INVALID_HANDLE_VALUE &&
            ::CreateProcessW(program_name.c_str(), command_line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                             folder.wstring().c_str(), &startup, &process)) {
            ::WaitForSingleObject(process.hProcess, INFINITE);
            DWORD code = 0;
            if (::GetExitCodeProcess(process.hProcess, &code))
                run.exit_code = int(code);
            ::CloseHandle(process.hThread);
            ::CloseHandle(process.hProcess);
        }
        if (out != INVALID_HANDLE_VALUE)
            ::CloseHandle(out);
        if (err != INVALID_HANDLE_VALUE)
            ::CloseHandle(err);
    }
#else
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        const int out = ::open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0 || ::chdir(folder.c_str()) != 0)
            ::_exit(127);
        if (file_size_limit != 0) {
            const rlimit limit{rlim_t(file_size_limit), rlim_t(file_size_limit)};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                ::_exit(127);
        }
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    int status = 0;
    if (child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status))
        run.exit_code = WEXITSTATUS(status);
#endif
    run.out = detail::take_file(out_file);
    run.err = detail::take_file(err_file);
    return run;
}

}  // namespace velmora::testing
