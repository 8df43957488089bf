/*
 * Connects giflib to a ByteCursor and handles the image layouts giflib would refuse. giflib pulls
 * its bytes through the cursor, which therefore stands where giflib stopped reading; that lets
 * peek_gif_image() look at a descriptor right after its record type, and lets the functions for
 * empty and wide-code images consume it in giflib's place. For an image left to giflib,
 * skip_gif_image_data() comes after DGifGetImageDesc().
 */
#include "core/animation/gif_reading.h"

#include <algorithm>
#include <string>

#include "core/animation/gif_lzw.h"

namespace velmora {
namespace {

// giflib's read callback: a count below the length asked for is how giflib learns that the file
// has ended.
int read_gif_bytes(GifFileType* gif, GifByteType* destination, int length) {
    auto& cursor = *static_cast<ByteCursor*>(gif->UserData);
    const std::size_t count = std::min<std::size_t>(std::size_t(std::max(length, 0)), cursor.remaining());
    // An Error must not unwind through giflib's C code, so it becomes a read of nothing.
    try {
        const auto bytes = cursor.bytes(count);
        std::copy(bytes.begin(), bytes.end(), destination);
    } catch (const Error&) {
        return 0;  // the file shrank while it was read
    }
    return int(count);
}

}  // namespace

GifHandle open_gif(ByteCursor& cursor) {
    int error = 0;
    GifHandle gif(DGifOpen(&cursor, read_gif_bytes, &error));
    if (!gif)
        throw gif_error(error);
    return gif;
}

// giflib leaves the text null for codes it does not know.
Error gif_error(int code) {
    const char* text = GifErrorString(code);
    return Error(std::string("GIF error: ") + (text ? text : "error " + std::to_string(code)));
}

namespace {

constexpr std::size_t kDescriptorBytes = 9;  // left, top, width, height, flags

std::size_t table_bytes(int colours) { return std::size_t(colours) * 3; }

}  // namespace

std::optional<GifImageLayout> peek_gif_image(const ByteCursor& cursor) {
    if (cursor.remaining() < kDescriptorBytes)
        return std::nullopt;
    const auto bytes = cursor.peek(kDescriptorBytes);
    const auto u16 = [&](std::size_t at) { return int(bytes[at] | bytes[at + 1] << 8); };
    GifImageLayout layout;
    layout.left = u16(0);
    layout.top = u16(2);
    layout.width = u16(4);
    layout.height = u16(6);
    const std::uint8_t flags = bytes[8];
    layout.interlace = (flags & 0x40) != 0;
    // Flags of 0x82 give 2 << 2 = 8 colours, so 24 table bytes, and the code size stands at offset
    // 33.
    layout.table_colours = (flags & 0x80) ? 2 << (flags & 0x07) : 0;
    const std::size_t code_size_at = kDescriptorBytes + table_bytes(layout.table_colours);
    if (cursor.remaining() > code_size_at)
        layout.code_size = cursor.peek(code_size_at + 1)[code_size_at];
    // The size is tested first: an image of no size is Empty whatever its code size.
    if (layout.width == 0 || layout.height == 0)
        layout.kind = GifImageKind::Empty;
    else if (layout.code_size > 8 && layout.code_size <= kMaxGifCodeSize)
        layout.kind = GifImageKind::WideCodes;
    return layout;
}

void pass_empty_gif_image(ByteCursor& cursor, const GifImageLayout& layout) {
    const std::size_t head = kDescriptorBytes + table_bytes(layout.table_colours);
    if (cursor.remaining() < head) {
        cursor.seek(cursor.size());
        return;
    }
    cursor.skip(head);
    // A code size where one is written (the introducers of what may follow instead, 0x21,
    // 0x2C and 0x3B, are far larger), then data sub-blocks up to their terminator.
    if (cursor.at_end() || cursor.peek_u8() > kMaxGifCodeSize)
        return;
    cursor.skip(1);
    while (!cursor.at_end()) {
        const std::size_t length = cursor.u8();
        if (length == 0)
            return;
        // Held to what the file has: a sub-block of 200 bytes with 50 left moves to the end, and
        // the loop stops.
        cursor.skip(std::min(length, cursor.remaining()));
    }
}

std::vector<GifColorType> read_gif_image_head(ByteCursor& cursor, const GifImageLayout& layout) {
    // One check covers all the reads below: a table of two colours needs 9 + 6 + 1 = 16 bytes.
    if (cursor.remaining() < kDescriptorBytes + table_bytes(layout.table_colours) + 1)
        throw gif_error(D_GIF_ERR_READ_FAILED);
    cursor.skip(kDescriptorBytes);
    std::vector<GifColorType> colours(std::size_t(layout.table_colours));
    for (GifColorType& colour : colours) {
        colour.Red = cursor.u8();
        colour.Green = cursor.u8();
        colour.Blue = cursor.u8();
    }
    cursor.skip(1);  // the code size, known
    return colours;
}

bool skip_gif_image_data(GifFileType* gif) {
    int code_size = 0;
    GifByteType* block = nullptr;
    if (DGifGetCode(gif, &code_size, &block) == GIF_ERROR)
        return false;
    // giflib sets the block to null at the terminator; stopping sooner would have the next record
    // read from inside the data.
    while (block)
        if (DGifGetCodeNext(gif, &block) == GIF_ERROR)
            return false;
    return true;
}

}  // namespace velmora
