// What --inspect reads of a C header: its first array of numbers, found in one pass over
// the text and its bytes read in another.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/byte_source.h"
#include "core/encoding/c_array.h"
#include "core/error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> text(data, size);
    velmora::looks_like_c_source(text);
    try {
        const velmora::MemorySource source(text);
        const velmora::CArray array = velmora::find_c_array(source, "fuzz.h");
        // Every value is one byte of text at least, so this is never more than the input.
        std::vector<std::uint8_t> bytes(std::size_t(std::min<std::uint64_t>(array.bytes(), std::uint64_t(4) * size)));
        velmora::CArrayBytes(source, array, "fuzz.h").read(bytes);
    } catch (const velmora::Error&) {
    }
    return 0;
}
