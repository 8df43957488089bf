// The quantiser and the packer under every pixel format, layout and quantise option: the
// first bytes choose them, a small size and a small palette, the rest are the pixels. Every
// plane row is packed into a buffer of exactly its size, and unpacking the frame must give
// back each code, plain and dithered. Combinations the converter refuses are not made.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <utility>
#include <vector>

#include "core/encoding/packer.h"
#include "core/encoding/pixel_format.h"
#include "core/encoding/quantiser.h"
#include "core/error.h"

namespace {

using namespace velmora;

struct Input {
    const std::uint8_t* data;
    std::size_t size, at = 0;
    std::uint8_t next() { return at < size ? data[at++] : 0; }
};

// Packs the codes (row-major, width x height) plane row by plane row, each into a buffer of
// its own exact size, and returns the frame's bytes.
std::vector<std::uint8_t> packed(const Packer& packer, const std::vector<std::uint32_t>& codes, int width, int height,
                                 bool planes_format) {
    const FrameShape& shape = packer.shape();
    std::vector<std::uint8_t> frame;
    for (std::size_t p = 0; p < shape.planes.size(); ++p) {
        const PlaneShape& plane = shape.planes[p];
        const int unit = p == 0 || planes_format ? shape.rows_per_unit : 1;
        for (int row = 0; row < plane.rows; ++row) {
            const int first = row * unit;
            const int rows = std::min(unit, height - first);
            const std::vector<std::uint32_t> unit_codes(codes.begin() + std::ptrdiff_t(first) * width,
                                                        codes.begin() + std::ptrdiff_t(first + rows) * width);
            std::vector<std::uint8_t> bytes(plane.row_bytes, 0xA5);
            packer.pack_row(int(p), unit_codes, bytes);
            frame.insert(frame.end(), bytes.begin(), bytes.end());
        }
    }
    if (frame.size() != shape.bytes())
        std::abort();
    return frame;
}

void check_round_trip(const Packer& packer, const std::vector<std::uint32_t>& codes, int width, int height,
                      const PixelFormatInfo& info, const PackLayout& layout) {
    const std::vector<std::uint8_t> frame = packed(packer, codes, width, height, info.kind == PixelKind::Planes);
    for (int y = 0; y < height; ++y) {
        std::vector<std::uint32_t> back(std::size_t(width), 0xDEADBEEF);
        packer.unpack_row(frame, y, back);
        for (int x = 0; x < width; ++x) {
            std::uint32_t code = codes[std::size_t(y) * std::size_t(width) + std::size_t(x)];
            // Pages keep one bit of a pixel.
            if (layout.scan == Scan::Pages)
                code &= 1u;
            if (back[std::size_t(x)] != code)
                std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in{data, size};
    const auto formats = pixel_formats();
    const PixelFormatInfo& info = formats[in.next() % formats.size()];
    const std::uint8_t layout_bits = in.next(), quantise_bits = in.next();

    PackLayout layout;
    layout.byte_order = layout_bits & 1 ? ByteOrder::Big : ByteOrder::Little;
    layout.colour_order = layout_bits & 2 ? ColourOrder::Bgr : ColourOrder::Rgb;
    layout.bit_order = layout_bits & 4 ? BitOrder::Lsb : BitOrder::Msb;
    layout.scan = layout_bits & 8 && info.takes(kTakesPages) ? Scan::Pages : Scan::Rows;
    layout.invert = (layout_bits & 16) != 0;

    QuantiseOptions options;
    options.dither = Dither(quantise_bits % 4);
    // Transparency as the converter allows it: none where the format has alpha of its own
    // or is planes, no alpha plane in pages, no key for mono.
    AlphaOutput alpha = AlphaOutput((quantise_bits / 4) % 3);
    if (info.has_alpha() || info.kind == PixelKind::Planes || (alpha == AlphaOutput::A8 && layout.scan == Scan::Pages) ||
        (alpha == AlphaOutput::Key && info.format == PixelFormat::Mono))
        alpha = AlphaOutput::None;
    options.alpha = alpha;
    options.threshold = 1 + in.next() % 255;
    options.key_threshold = 1 + in.next() % 255;
    const std::uint8_t key_red = in.next(), key_green = in.next(), key_blue = in.next();
    options.key = rgb(key_red, key_green, key_blue);
    const int width = 1 + in.next() % 40, height = 1 + in.next() % 24;

    if (info.has_palette()) {
        const std::size_t room = info.kind == PixelKind::Planes ? 3 : std::size_t(1) << info.index_bits;
        const std::size_t most = std::min<std::size_t>(room - (alpha == AlphaOutput::Key ? 1 : 0), 16);
        if (most == 0)
            return 0;
        const std::size_t entries = 1 + in.next() % most;
        for (std::size_t i = 0; i < entries; ++i) {
            const std::uint32_t red = in.next(), green = in.next(), blue = in.next();
            options.palette.colours.push_back(red << 16 | green << 8 | blue);
        }
    }

    std::vector<TColor> colours(std::size_t(width) * std::size_t(height));
    for (TColor& colour : colours) {
        colour = 0;
        for (int byte = 0; byte < 4; ++byte)
            colour |= TColor(in.next()) << (8 * byte);
    }

    try {
        const Quantiser quantiser(info, options);
        const bool alpha_plane = alpha == AlphaOutput::A8 || info.format == PixelFormat::Rgb565A8;
        const Packer packer(info, layout, width, height, alpha_plane);
        const int alpha_bits = alpha == AlphaOutput::A8 ? 8 : info.alpha_bits;
        std::vector<std::uint32_t> plain(colours.size());
        for (int y = 0; y < height; ++y) {
            const auto row = std::span(colours).subspan(std::size_t(y) * std::size_t(width), std::size_t(width));
            std::vector<std::uint32_t> codes(static_cast<std::size_t>(width));
            quantiser.codes(row, codes);
            std::copy(codes.begin(), codes.end(), plain.begin() + std::ptrdiff_t(y) * width);
        }
        const std::vector<std::uint32_t> dithered = quantiser.dithered(colours, width, height);
        for (const std::vector<std::uint32_t>* codes : {&std::as_const(plain), &dithered}) {
            for (const std::uint32_t code : *codes) {
                // Where alpha is kept, a pixel whose alpha level is 0 has every level 0.
                if (alpha_bits && info.kind != PixelKind::Alpha && !quantiser.is_key(code) && code >> 24 == 0 && code != 0)
                    std::abort();
                (void)quantiser.shown(code);
            }
            check_round_trip(packer, *codes, width, height, info, layout);
        }
        (void)quantiser.shown(quantiser.fill_code());
    } catch (const Error&) {
    }
    return 0;
}
