#pragma once

// velmora-convert run in a folder: both streams captured, standard error as text lines
// (on Windows the C library ends each with CR LF; here they end with LF alone), standard
// output as it is, since it may carry a frame. The test target defines VELMORA_CONVERT_EXE.

#include <cstdint>
#include <string>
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

}  // namespace velmora::testing
