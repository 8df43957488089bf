#include "core/frame_preview.h"

#include <spng.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "core/error.h"
#include "core/frame_export.h"

namespace velmora {
namespace {

struct ContextDeleter {
    void operator()(spng_ctx* context) const { spng_ctx_free(context); }
};

void check(int status) {
    if (status != 0)
        throw Error(std::string("Unable to encode the preview: ") + spng_strerror(status));
}

}  // namespace

std::vector<std::uint8_t> preview_png(const FrameWords& words, ColourOrder order, int width, int height,
                                      const std::vector<std::uint8_t>* alpha) {
    constexpr std::uint32_t kLightSquare = 204, kDarkSquare = 153, kSquare = 8;
    std::vector<std::uint8_t> pixels;
    pixels.reserve(words.size() * 3);
    for (std::size_t i = 0; i < words.size(); ++i) {
        std::uint8_t red, green, blue;
        ColorToBytes(shown_colour(words[i], order), red, green, blue);
        if (!alpha) {
            pixels.insert(pixels.end(), {red, green, blue});
            continue;
        }
        const std::uint32_t x = std::uint32_t(i % std::size_t(width)), y = std::uint32_t(i / std::size_t(width));
        const std::uint32_t square = (x / kSquare + y / kSquare) % 2 ? kDarkSquare : kLightSquare;
        const std::uint32_t a = (*alpha)[i];
        for (const std::uint8_t channel : {red, green, blue})
            pixels.push_back(std::uint8_t((channel * a + square * (255 - a) + 127) / 255));
    }

    std::unique_ptr<spng_ctx, ContextDeleter> context(spng_ctx_new(SPNG_CTX_ENCODER));
    if (!context)
        throw Error("Unable to encode the preview: out of memory");
    check(spng_set_option(context.get(), SPNG_ENCODE_TO_BUFFER, 1));
    spng_ihdr header{};
    header.width = std::uint32_t(width);
    header.height = std::uint32_t(height);
    header.bit_depth = 8;
    header.color_type = SPNG_COLOR_TYPE_TRUECOLOR;
    check(spng_set_ihdr(context.get(), &header));
    check(spng_encode_image(context.get(), pixels.data(), pixels.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE));
    int status = 0;
    std::size_t size = 0;
    void* png = spng_get_png_buffer(context.get(), &size, &status);
    check(status);
    const auto* bytes = static_cast<const std::uint8_t*>(png);
    std::vector<std::uint8_t> result(bytes, bytes + size);
    std::free(png);
    return result;
}

}  // namespace velmora
