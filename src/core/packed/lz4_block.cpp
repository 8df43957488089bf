#include "core/packed/lz4_block.h"

#include <lz4.h>
#include <lz4hc.h>

#include <climits>

#include "core/error.h"

namespace velmora {

std::vector<std::uint8_t> lz4_pack(std::span<const std::uint8_t> bytes) {
    // An unchanged band of a delta frame: nothing to store (the decoder takes no bytes
    // for no bytes).
    if (bytes.empty())
        return {};
    if (bytes.size() > LZ4_MAX_INPUT_SIZE)
        throw Error("A band is too large for LZ4");
    const int size = int(bytes.size());
    std::vector<std::uint8_t> out(std::size_t(LZ4_compressBound(size)));
    const int written = LZ4_compress_HC(reinterpret_cast<const char*>(bytes.data()), reinterpret_cast<char*>(out.data()),
                                        size, int(out.size()), LZ4HC_CLEVEL_MAX);
    if (written <= 0)
        throw Error("LZ4 compression failed");
    out.resize(std::size_t(written));
    return out;
}

}  // namespace velmora
