/*
 * Gives a test its own folder for as long as the object lives, with helpers to build paths in it,
 * write files and list what is there. The constructor makes the folder or throws, so the other
 * methods can rely on its path.
 */
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace velmora::testing {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir() {
        std::random_device entropy;
        for (int attempt = 0; attempt < 100; ++attempt) {
            path_ = std::filesystem::temp_directory_path() / ("velmora-test." + std::to_string(entropy()));
            // False means the name is already taken, so another number is tried; other failures
            // throw.
            if (std::filesystem::create_directory(path_))
                return;
        }
        throw std::runtime_error("cannot make a temporary folder");
    }
    ~TempDir() {
        std::error_code ignored;
        // A test may have taken away the owner's rights to the folder, which would stop the
        // removal. Errors are ignored, as a destructor must not throw.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    // A copy would remove the same folder a second time.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string operator/(const std::string& name) const { return (path_ / name).string(); }
    const std::filesystem::path& path() const { return path_; }

    // The names in the folder, sorted.
    std::vector<std::string> names() const {
        std::vector<std::string> result;
        for (const auto& entry : std::filesystem::directory_iterator(path_))
            result.push_back(entry.path().filename().string());
        std::sort(result.begin(), result.end());
        return result;
    }

    std::string write(const std::string& name, const std::string& content) const {
        const std::string file = *this / name;
        // The temporary stream closes at the end of this statement, so the content is written out
        // before the path is returned.
        std::ofstream(file, std::ios::binary) << content;
        return file;
    }

private:
    std::filesystem::path path_;
};

}  // namespace velmora::testing
