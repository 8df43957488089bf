/*
 * Turns a frame's stored bytes back into visible colours and wraps them as a PNG. For each row the
 * packer unpacks codes, the quantiser gives each code's colour, and row() blends that over the
 * checkerboard; png() gathers the rows and hands them to libspng. The quantiser and packer are
 * held by reference, so both must outlive the preview.
 */
#include "core/frame_preview.h"

#include <spng.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "core/error.h"

namespace velmora {
namespace {

// Lets the unique_ptr free the context on every exit, including when check throws.
struct ContextDeleter {
    void operator()(spng_ctx* context) const { spng_ctx_free(context); }
};

void check(int status) {
    if (status != 0)
        throw Error(std::string("Unable to encode the preview: ") + spng_strerror(status));
}

}  // namespace

void FramePreview::row(std::span<const std::uint8_t> frame, int y, std::span<std::uint8_t> rgb) const {
    constexpr std::uint32_t kLightSquare = 204, kDarkSquare = 153, kSquare = 8;
    const std::size_t width = std::size_t(this->width());
    std::vector<std::uint32_t> codes(width);
    packer_.unpack_row(frame, y, codes);
    for (std::size_t x = 0; x < width; ++x) {
        const TColor shown = quantiser_.shown(codes[x]);
        const std::uint32_t a = shown >> 24;
        // The parity of the two square indexes alternates the shades: x = 8, y = 0 is dark, x = 8,
        // y = 8 light again.
        const std::uint32_t square = (std::uint32_t(x) / kSquare + std::uint32_t(y) / kSquare) % 2 ? kDarkSquare : kLightSquare;
        std::uint8_t* pixel = &rgb[x * 3];
        for (int c = 0; c < 3; ++c) {
            // Red is the lowest byte, so rising c yields R, G, B. Adding 127 rounds to nearest:
            // channel 255 at alpha 128 over 204 gives 58675 / 255 = 230.
            const std::uint32_t channel = (shown >> (8 * c)) & 0xFF;
            *pixel++ = a == 255 ? std::uint8_t(channel) : std::uint8_t((channel * a + square * (255 - a) + 127) / 255);
        }
    }
}

std::vector<std::uint8_t> FramePreview::png(std::span<const std::uint8_t> frame) const {
    const std::size_t row_bytes = std::size_t(width()) * 3;
    std::vector<std::uint8_t> pixels(row_bytes * std::size_t(height()));
    for (int y = 0; y < height(); ++y)
        row(frame, y, std::span(pixels).subspan(std::size_t(y) * row_bytes, row_bytes));

    std::unique_ptr<spng_ctx, ContextDeleter> context(spng_ctx_new(SPNG_CTX_ENCODER));
    if (!context)
        throw Error("Unable to encode the preview: out of memory");
    check(spng_set_option(context.get(), SPNG_ENCODE_TO_BUFFER, 1));
    spng_ihdr header{};
    header.width = std::uint32_t(width());
    header.height = std::uint32_t(height());
    header.bit_depth = 8;
    header.color_type = SPNG_COLOR_TYPE_TRUECOLOR;
    check(spng_set_ihdr(context.get(), &header));
    // Finalizing completes the PNG, which spng_get_png_buffer requires.
    check(spng_encode_image(context.get(), pixels.data(), pixels.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE));
    int status = 0;
    std::size_t size = 0;
    void* png = spng_get_png_buffer(context.get(), &size, &status);
    check(status);
    const auto* bytes = static_cast<const std::uint8_t*>(png);
    std::vector<std::uint8_t> result(bytes, bytes + size);
    // libspng hands ownership of this buffer to the caller, so freeing the context does not
    // release it.
    std::free(png);
    return result;
}

}  // namespace velmora
