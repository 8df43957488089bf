#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/temp_dir.h"
#include "support/test_files.h"

namespace velmora::testing {

struct CliResult {
    int exit_code = -1;
    std::string out;
    std::string err;
};

inline std::string text_of(const std::string& path) {
    const auto bytes = read_bytes(path);
    return {bytes.begin(), bytes.end()};
}

// Runs a shell command in the folder, capturing both streams.
inline CliResult run_shell(const TempDir& dir, const std::string& command) {
    const std::string line = "cd '" + dir.path().string() + "' && { " + command + "; } >'" + (dir / ".out") +
                             "' 2>'" + (dir / ".err") + "'";
    const int status = std::system(line.c_str());
    CliResult run;
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = text_of(dir / ".out");
    run.err = text_of(dir / ".err");
    std::filesystem::remove(dir / ".out");
    std::filesystem::remove(dir / ".err");
    return run;
}

// Runs velmora-convert in the folder with the given arguments (already quoted for the
// shell where needed), capturing both streams; `before` runs in the same shell first.
inline CliResult convert(const TempDir& dir, const std::string& arguments, const std::string& before = "") {
    return run_shell(dir, before + "'" VELMORA_CONVERT_EXE "' " + arguments);
}

}  // namespace velmora::testing
