#pragma once

#include <gif_lib.h>

#include <memory>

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

// Where each interlace pass starts and how far apart its rows are.
inline constexpr int kGifPassFirst[] = {0, 4, 2, 1};
inline constexpr int kGifPassStep[] = {8, 8, 4, 2};

}  // namespace velmora
