// One reader's content check and decode, the reader picked at build time by the
// extension it is registered under (FUZZ_EXTENSION).
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/byte_source.h"
#include "core/error.h"
#include "core/picture.h"
#include "core/registry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const velmora::KindEntry* const entry = velmora::find_kind(FUZZ_EXTENSION, true);
    const velmora::MemorySource file(std::span<const std::uint8_t>(data, size));
    try {
        entry->check(file);
        velmora::PictureBuilder picture(entry->kind);
        entry->decode(file, velmora::Limits{}, picture);
        (void)picture.finish();
    } catch (const velmora::Error&) {
    }
    return 0;
}
