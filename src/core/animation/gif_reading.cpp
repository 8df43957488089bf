/*
 * Feeds giflib from a ByteCursor and turns its error codes into Error. open_gif() hands giflib the
 * cursor as its user data, and read_gif_bytes() takes it back from there whenever giflib wants
 * bytes.
 */
#include "core/animation/gif_reading.h"

#include <algorithm>
#include <string>

namespace velmora {
namespace {

int read_gif_bytes(GifFileType* gif, GifByteType* destination, int length) {
    auto& cursor = *static_cast<ByteCursor*>(gif->UserData);
    const std::size_t count = std::min<std::size_t>(std::size_t(std::max(length, 0)), cursor.remaining());
    // giflib is C code, so no Error may pass through it; a count of 0 tells it that the read
    // failed.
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

bool skip_gif_image_data(GifFileType* gif) {
    int code_size = 0;
    GifByteType* block = nullptr;
    if (DGifGetCode(gif, &code_size, &block) == GIF_ERROR)
        return false;
    // A null block marks the end of the image's data; stopping sooner would leave giflib amid the
    // blocks.
    while (block)
        if (DGifGetCodeNext(gif, &block) == GIF_ERROR)
            return false;
    return true;
}

}  // namespace velmora
