/*
 * Decodes the input as PNG under default limits, but only if the content check before it does not
 * throw.
 */
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/error.h"
#include "core/formats/png.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::span<const std::uint8_t> file(data, size);
    try {
        velmora::check_png(file);
        (void)velmora::read_png(file, velmora::Limits{});
    } catch (const velmora::Error&) {
    }
    return 0;
}
