/*
 * Turns a frame's 16-bit words back into 8-bit RGB and encodes them as a PNG held in memory.
 * preview_png sends the words row by row through preview_row into one RGB buffer, then hands that
 * buffer to libspng. When alpha bytes are given, preview_row also blends each pixel over a
 * checkerboard; preview_alpha derives such bytes from the words and the pack options. A failed
 * libspng call surfaces as an Error through check.
 */
#include "core/frame_preview.h"

#include <spng.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "core/error.h"
#include "core/frame_export.h"

namespace velmora {
namespace {

// Lets the unique_ptr release the encoder on every way out of preview_png, including a throw from
// check.
struct ContextDeleter {
    void operator()(spng_ctx* context) const { spng_ctx_free(context); }
};

void check(int status) {
    if (status != 0)
        throw Error(std::string("Unable to encode the preview: ") + spng_strerror(status));
}

}  // namespace

void preview_row(std::span<const std::uint16_t> words, ColourOrder order, int y, std::span<std::uint8_t> rgb,
                 const std::uint8_t* alpha) {
    constexpr std::uint32_t kLightSquare = 204, kDarkSquare = 153, kSquare = 8;
    for (std::size_t x = 0; x < words.size(); ++x) {
        std::uint8_t red, green, blue;
        ColorToBytes(shown_colour(words[x], order), red, green, blue);
        std::uint8_t* pixel = &rgb[x * 3];
        if (!alpha) {
            pixel[0] = red, pixel[1] = green, pixel[2] = blue;
            continue;
        }
        // The sum of the two square indices alternates like a chessboard: x = 8, y = 0 gives 1,
        // dark; x = 8, y = 8 gives 2, light.
        const std::uint32_t square = (std::uint32_t(x) / kSquare + std::uint32_t(y) / kSquare) % 2 ? kDarkSquare : kLightSquare;
        const std::uint32_t a = alpha[x];
        // Adding 127 before dividing by 255 rounds to nearest: channel 255 at alpha 128 over 204
        // is (32640 + 25908 + 127) / 255 = 230. Alpha 255 gives back the channel exactly, alpha 0
        // the square.
        for (const std::uint8_t channel : {red, green, blue})
            *pixel++ = std::uint8_t((channel * a + square * (255 - a) + 127) / 255);
    }
}

std::vector<std::uint8_t> preview_alpha(const FrameWords& words, const std::vector<std::uint8_t>& alpha,
                                        const PackOptions& pack) {
    if (pack.alpha == AlphaOutput::A8)
        return alpha;
    // The key takes the same truncation and colour order as in FrameRows, so equal words mean a
    // keyed pixel; FrameRows::pack moves every other pixel off that word.
    const std::uint16_t key = word_of(truncated_levels(pack.key), pack.colour_order);
    std::vector<std::uint8_t> shown(words.size());
    for (std::size_t i = 0; i < words.size(); ++i)
        shown[i] = words[i] == key ? 0 : 0xFF;
    return shown;
}

std::vector<std::uint8_t> preview_png(const FrameWords& words, ColourOrder order, int width, int height,
                                      const std::vector<std::uint8_t>* alpha) {
    const std::size_t row_words = std::size_t(width);
    std::vector<std::uint8_t> pixels(words.size() * 3);
    for (int y = 0; y < height; ++y) {
        // Counted in words, which is also the offset into the alpha bytes; the RGB offset is three
        // times as large.
        const std::size_t at = std::size_t(y) * row_words;
        preview_row(std::span(words).subspan(at, row_words), order, y, std::span(pixels).subspan(at * 3, row_words * 3),
                    alpha ? alpha->data() + at : nullptr);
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
    // The status is checked before the pointer is used, since a failed call yields no buffer.
    check(status);
    const auto* bytes = static_cast<const std::uint8_t*>(png);
    std::vector<std::uint8_t> result(bytes, bytes + size);
    // The buffer belongs to the caller and comes from malloc, hence free once its bytes are
    // copied.
    std::free(png);
    return result;
}

}  // namespace velmora
