/*
 * Runs the JPEG content check on the input, then a full decode; a velmora::Error from either ends
 * the run normally.
 */
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/error.h"
#include "core/formats/jpeg.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::span<const std::uint8_t> file(data, size);
    try {
        velmora::check_jpeg(file);
        (void)velmora::read_jpeg(file, velmora::Limits{});
    } catch (const velmora::Error&) {
    }
    return 0;
}
