#pragma once

#include <gif_lib.h>

#include <memory>
#include <optional>
#include <vector>

#include "core/byte_cursor.h"
#include "core/error.h"

namespace velmora {

// giflib's handle, closed when it goes.
struct GifClose {
    void operator()(GifFileType* gif) const {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};
using GifHandle = std::unique_ptr<GifFileType, GifClose>;

// Opens giflib over the cursor, which outlives the handle. Throws Error("GIF error: ...").
GifHandle open_gif(ByteCursor& cursor);

// giflib's text for an error code, "GIF error: ...".
Error gif_error(int code);

// Reads past the data blocks of the image whose descriptor was just read, without
// decoding them. False where giflib fails (its code in gif->Error).
bool skip_gif_image_data(GifFileType* gif);

// An image giflib cannot read, though browsers show it: one of no size (written by some
// with its colour table cut short or without any data), or one whose codes start wider
// than giflib allows.
enum class GifImageKind { ForGiflib, Empty, WideCodes };

// An image's descriptor as the file holds it, read ahead of giflib.
struct GifImageLayout {
    int left = 0, top = 0, width = 0, height = 0;
    bool interlace = false;
    int table_colours = 0;  // the image's own colour table, 0 for none
    int code_size = -1;     // the LZW minimum code size after the table, -1 where the file ends first
    GifImageKind kind = GifImageKind::ForGiflib;
};

// The descriptor of the image whose record type giflib just read, the cursor standing just
// past it; nothing is consumed. Empty where the file ends inside the descriptor (giflib
// then meets the error).
std::optional<GifImageLayout> peek_gif_image(const ByteCursor& cursor);

// Reads past an Empty image: its descriptor, and whatever of its colour table and data the
// file holds; a file that ends inside them has ended after the image.
void pass_empty_gif_image(ByteCursor& cursor, const GifImageLayout& layout);

// Reads a WideCodes image's descriptor, its own colour table (returned) and its minimum
// code size, leaving the cursor at its data. Throws Error where the file ends first.
std::vector<GifColorType> read_gif_image_head(ByteCursor& cursor, const GifImageLayout& layout);

// Where each interlace pass starts and how far apart its rows are.
inline constexpr int kGifPassFirst[] = {0, 4, 2, 1};
inline constexpr int kGifPassStep[] = {8, 8, 4, 2};

}  // namespace velmora
