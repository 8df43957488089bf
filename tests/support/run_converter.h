#pragma once

// velmora-convert run in a folder: both streams captured, standard error as text lines
// (on Windows the C library ends each with CR LF; here they end with LF alone), standard
// output as it is, since it may carry a frame. The test target defines VELMORA_CONVERT_EXE.

#include <cstdint>
#include <string>
#include <system_error>
#include <vector>

#include "support/run_program.h"
#include "support/temp_dir.h"

namespace velmora::testing {

using Arguments = std::vector<std::string>;

// On POSIX systems a nonzero `file_size_limit` (bytes) limits the size of the files it writes.
inline ProgramRun convert(const TempDir& dir, const Arguments& arguments, std::uint64_t file_size_limit = 0) {
    ProgramRun run = run_program(VELMORA_CONVERT_EXE, arguments, dir.path(), file_size_limit);
#ifdef _WIN32
    for (std::size_t at; (at = run.err.find("\r\n")) != std::string::npos;)
        run.err.erase(at, 1);
#endif
    return run;
}

inline constexpr char kSystemWords[] = "<system words>";

// The system's words for an error, as the converter's second line gives them: the C
// library's on POSIX; on Windows they are the system's own, in its language, and
// same_err takes any words in their place.
inline std::string system_words([[maybe_unused]] int error_number) {
#ifdef _WIN32
    return kSystemWords;
#else
    return std::generic_category().message(error_number);
#endif
}

// Standard error as expected, each kSystemWords in `expected` standing for some text on
// one line.
inline bool same_err(const std::string& actual, const std::string& expected) {
    const std::string marker = kSystemWords;
    std::size_t at = 0, from = 0;
    for (std::size_t hole; (hole = expected.find(marker, from)) != std::string::npos; from = hole + marker.size()) {
        const std::string before = expected.substr(from, hole - from);
        if (actual.compare(at, before.size(), before) != 0)
            return false;
        at += before.size();
        const std::size_t end = actual.find('\n', at);
        if (end == std::string::npos || end == at)
            return false;
        at = end;
    }
    return actual.substr(at) == expected.substr(from);
}

}  // namespace velmora::testing
