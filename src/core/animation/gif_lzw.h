#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "core/byte_cursor.h"

namespace velmora {

// The widest minimum code size a GIF image may start from: its codes then grow to the
// 12 bits the format allows. giflib refuses more than 8; browsers decode up to 11.
inline constexpr int kMaxGifCodeSize = 11;

// GIF's LZW decoding, for the images giflib refuses (minimum code sizes 9 to 11): the
// codes are read from the image's data sub-blocks through the cursor, which stands just
// past the minimum code size. A full table goes on being used until a clear code (as
// giflib and browsers do). Errors are giflib's, for the same faults: a code not yet in
// the table, data that ends before the image is whole (at an end code, a block
// terminator, or the file's end).
class GifLzwDecoder {
public:
    GifLzwDecoder(ByteCursor& cursor, int code_size);

    // Fills `values` with the image's next pixels. Throws Error("GIF error: ...").
    void read(std::span<std::uint16_t> values);
    // Reads past the rest of the image's data sub-blocks, up to their terminator.
    void finish();

private:
    static constexpr int kMaxBits = 12;
    static constexpr int kTableSize = 1 << kMaxBits;

    int next_code();
    std::uint8_t next_byte();
    void reset();
    // The first value of the string of a code in the table.
    std::uint16_t first_of(int code) const;

    ByteCursor& cursor_;
    int code_size_;
    int clear_code_;
    int end_code_;
    int next_free_ = 0;  // the table's next entry
    int bits_ = 0;       // the width of the next code
    int previous_ = -1;  // the code before, -1 just after a clear code
    std::uint32_t bit_buffer_ = 0;
    int buffered_bits_ = 0;
    int block_left_ = 0;  // bytes left in the current sub-block
    bool terminated_ = false;  // the sub-blocks' terminator was read
    // Each entry: the code of its string but the last value, that value, its first value.
    std::array<std::uint16_t, kTableSize> prefix_{};
    std::array<std::uint16_t, kTableSize> suffix_{};
    std::array<std::uint16_t, kTableSize> first_{};
    // A code's string, last value first, while it is handed out.
    std::array<std::uint16_t, kTableSize + 1> pending_{};
    int pending_count_ = 0;
};

}  // namespace velmora
