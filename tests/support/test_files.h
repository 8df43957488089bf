/*
 * Finds bundled test files under the folder named by VELMORA_TESTDATA_DIR and reads them whole, as
 * unchanged bytes.
 */
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace velmora::testing {

// A path inside the bundled test corpora, e.g. testdata("pngsuite/basn0g01.png").
inline std::string testdata(const std::string& relative) { return std::string(VELMORA_TESTDATA_DIR) + "/" + relative; }

inline std::vector<std::uint8_t> read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Throwing here names the absent file, where an empty result would look like a decoding
    // failure.
    if (!in)
        throw std::runtime_error("test file missing: " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace velmora::testing
