// The device's decoder on any bytes: opened from memory and through a read callback,
// every frame decoded into a buffer, in order and from the last back, and drawn span by
// span. It must never read or write outside what it is given.
#include <velmora_unpack.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Frames and scratch buffers of a few megabytes at most: a header may claim 4 GiB.
constexpr std::uint32_t kLargest = 4u << 20;

struct Memory {
    const std::uint8_t* data;
    std::uint32_t size;
};

int read_at(void* user, std::uint32_t offset, std::uint8_t* dst, std::uint32_t length) {
    const auto& memory = *static_cast<const Memory*>(user);
    if (offset > memory.size || length > memory.size - offset)
        return 1;
    std::memcpy(dst, memory.data + offset, length);
    return 0;
}

// A display that keeps what it shows, laid out as a decoded frame.
struct Screen {
    const vmu_file* file;
    std::vector<std::uint8_t> pixels;
};

int show_span(void* user, std::uint16_t y, std::uint16_t x, std::uint16_t count, const std::uint8_t* first,
              const std::uint8_t* second) {
    auto& screen = *static_cast<Screen*>(user);
    const vmu_file& file = *screen.file;
    // What the decoder promises: the span lies inside the frame, on whole bytes.
    if (y >= file.plane_rows || x >= file.width || count == 0 || count > file.width - x ||
        (std::uint32_t(x) * file.first_bits) % 8 != 0 || (second == nullptr) != (file.second_bits == 0))
        __builtin_trap();
    const std::uint32_t row = vmu_span_bytes(&file, 0, 0, file.width);
    std::memcpy(screen.pixels.data() + std::size_t(y) * row + std::uint32_t(x) * file.first_bits / 8, first,
                vmu_span_bytes(&file, 0, x, count));
    if (second)
        (void)second[vmu_span_bytes(&file, 1, x, count) - 1];
    return 0;
}

void decode_all(vmu_file& file) {
    const std::uint32_t frame_bytes = vmu_frame_bytes(&file), scratch_bytes = vmu_scratch_size(&file);
    if (frame_bytes > kLargest || scratch_bytes > kLargest)
        return;
    // Exactly the sizes asked for, so that the sanitizer sees any byte past them.
    std::vector<std::uint8_t> frame(frame_bytes), scratch(scratch_bytes);
    Screen screen{&file,
                  std::vector<std::uint8_t>(std::size_t(vmu_span_bytes(&file, 0, 0, file.width)) * file.plane_rows)};
    std::uint32_t rgb;
    for (std::uint16_t i = 0; i < file.palette_count; ++i)
        (void)vmu_palette_entry(&file, i, &rgb);
    const std::uint16_t count = file.frame_count < 64 ? file.frame_count : 64;
    for (std::uint16_t k = 0; k < count; ++k) {
        (void)vmu_decode_frame(&file, k, frame.data(), frame_bytes, scratch.data(), scratch_bytes);
        (void)vmu_draw_frame(&file, k, show_span, &screen, scratch.data(), scratch_bytes);
    }
    (void)vmu_decode_frame(&file, std::uint16_t(count - 1), frame.data(), frame_bytes, scratch.data(), scratch_bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 0xFFFFFFFFu)
        return 0;
    // A copy of exactly the input's size, so that a read past it is caught.
    const std::vector<std::uint8_t> bytes(data, data + size);
    vmu_file file;
    if (vmu_open_memory(&file, bytes.data(), std::uint32_t(size)) == VMU_OK)
        decode_all(file);
    Memory memory{bytes.data(), std::uint32_t(size)};
    if (vmu_open_reader(&file, read_at, &memory, std::uint32_t(size)) == VMU_OK)
        decode_all(file);
    return 0;
}
