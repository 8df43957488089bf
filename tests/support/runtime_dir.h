#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace velmora::testing {

// Qt wants a private runtime folder (XDG_RUNTIME_DIR) and warns on standard error where
// the environment names none, as in a build or a job outside a login session. A test
// program that starts Qt makes one of its own for its run (the programs it starts
// inherit it), so a clean run prints no warning. One the environment names is kept.
class OwnRuntimeDir {
public:
    OwnRuntimeDir() {
        if (const char* set = std::getenv("XDG_RUNTIME_DIR"); set && *set)
            return;
        std::string pattern = (std::filesystem::temp_directory_path() / "velmora-runtime.XXXXXX").string();
        if (mkdtemp(pattern.data())) {  // made for this user alone, as Qt asks
            path_ = pattern;
            setenv("XDG_RUNTIME_DIR", path_.c_str(), 1);
        }
    }
    ~OwnRuntimeDir() {
        if (path_.empty())
            return;
        unsetenv("XDG_RUNTIME_DIR");
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    OwnRuntimeDir(const OwnRuntimeDir&) = delete;
    OwnRuntimeDir& operator=(const OwnRuntimeDir&) = delete;

private:
    std::string path_;
};

}  // namespace velmora::testing
