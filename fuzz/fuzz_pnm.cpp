/*
 * Puts the input through the PNM check and then the decoder, treating a velmora::Error as an
 * ordinary rejection.
 */
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/error.h"
#include "core/formats/pnm.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::span<const std::uint8_t> file(data, size);
    try {
        velmora::check_pnm(file);
        (void)velmora::read_pnm(file, velmora::Limits{});
    } catch (const velmora::Error&) {
    }
    return 0;
}
