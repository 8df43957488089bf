#include "core/painting.h"

#include <algorithm>
#include <cstdint>

namespace velmora {
namespace {

constexpr TColor kColorBits = 0x00FFFFFFu;

// How one destination pixel covers the source along one axis. Lengths are measured in
// units of 1 / destination size of a source pixel, so a source pixel is `dst` units long,
// a destination pixel `src` units, and every overlap is a whole number.
struct Coverage {
    int first = 0;                         // first source index covered
    std::vector<std::uint32_t> weights;    // overlap of source first, first + 1, ...; they sum to src
};

std::vector<Coverage> coverage(int src, int dst) {
    std::vector<Coverage> result(static_cast<std::size_t>(dst));
    for (int k = 0; k < dst; ++k) {
        const std::int64_t start = std::int64_t(k) * src;
        const std::int64_t end = start + src;
        const std::int64_t first = start / dst;
        const std::int64_t last = (end - 1) / dst;
        Coverage& c = result[std::size_t(k)];
        c.first = int(first);
        for (std::int64_t i = first; i <= last; ++i) {
            const std::int64_t from = std::max(start, i * dst);
            const std::int64_t to = std::min(end, (i + 1) * dst);
            c.weights.push_back(std::uint32_t(to - from));
        }
    }
    return result;
}

// Every icon-like picture pixel that the mask marks transparent becomes the background,
// opaque, before any scaling: at its own size it leaves the background as it was, and a
// shrink averages it in as background. Icons are small, so the copy costs little.
Image apply_mask(const Image& image) {
    Image masked = image;
    const TColor background = kWindowBackground | 0xFF000000u;
    for (std::size_t i = 0; i < masked.pixels.size(); ++i) {
        if (masked.mask[i])
            masked.pixels[i] = background;
    }
    return masked;
}

// Premultiplies (truncating) and composes source-over onto the background. The
// background's share, background x (255 - alpha) / 255, is rounded to the nearest integer,
// so an opaque pixel keeps its colour and a transparent one gives the background exactly.
TColor blend_over_background(std::uint32_t pixel) {
    const std::uint32_t alpha = pixel >> 24;
    TColor result = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const std::uint32_t channel = (pixel >> shift) & 0xFF;
        const std::uint32_t back = (kWindowBackground >> shift) & 0xFF;
        const std::uint32_t value = channel * alpha / 255 + (back * (255 - alpha) + 127) / 255;
        result |= value << shift;
    }
    return result;
}

void draw_opaque(const Image& image, Size dest, Framebuffer& framebuffer) {
    if (dest.width == image.width && dest.height == image.height) {
        for (int y = 0; y < dest.height; ++y)
            for (int x = 0; x < dest.width; ++x)
                framebuffer.at(x, y) = image.at(x, y) & kColorBits;
        return;
    }
    const auto shrunk = shrink_area_average(image, dest.width, dest.height);
    for (int y = 0; y < dest.height; ++y)
        for (int x = 0; x < dest.width; ++x)
            framebuffer.at(x, y) = shrunk[std::size_t(y) * std::size_t(dest.width) + std::size_t(x)];
}

// The blend stretches without averaging: each destination pixel takes the source pixel
// at dst x src / dst size, so rows and columns are dropped or repeated.
void draw_blended(const Image& image, Size dest, Framebuffer& framebuffer) {
    for (int y = 0; y < dest.height; ++y) {
        const int sy = int(std::int64_t(y) * image.height / dest.height);
        for (int x = 0; x < dest.width; ++x) {
            const int sx = int(std::int64_t(x) * image.width / dest.width);
            framebuffer.at(x, y) = blend_over_background(image.at(sx, sy));
        }
    }
}

// Adds one weighted source row to the column sums: the shrink's inner loop, run once for
// every source pixel. The sums never alias the source, and GCC's default cost model at -O2
// would leave the loop scalar, so it is asked to vectorise it.
#if defined(__GNUC__) && !defined(__clang__)
__attribute__((optimize("tree-loop-vectorize", "vect-cost-model=dynamic")))
#endif
void accumulate_row(const std::uint32_t* __restrict source, std::size_t count, std::uint32_t weight,
                    std::uint32_t* __restrict red, std::uint32_t* __restrict green, std::uint32_t* __restrict blue) {
    for (std::size_t x = 0; x < count; ++x) {
        const std::uint32_t pixel = source[x];
        red[x] += weight * (pixel & 0xFF);
        green[x] += weight * ((pixel >> 8) & 0xFF);
        blue[x] += weight * ((pixel >> 16) & 0xFF);
    }
}

}  // namespace

Size destination_size(int picture_width, int picture_height, int box_width, int box_height) {
    if (picture_width <= box_width && picture_height <= box_height)
        return {picture_width, picture_height};
    if (picture_width <= 0 || picture_height <= 0)
        return {box_width, box_height};
    std::int64_t w = box_width;
    std::int64_t h = std::int64_t(picture_height) * w / picture_width;
    if (h > box_height) {
        h = box_height;
        w = std::int64_t(picture_width) * h / picture_height;
    }
    return {int(w), int(h)};
}

bool blends_with_alpha(const Image& image) {
    if (!image.has_alpha)
        return false;
    bool seen_zero = false, seen_full = false;
    for (std::uint32_t pixel : image.pixels) {
        const std::uint32_t alpha = pixel >> 24;
        if (alpha == 0)
            seen_zero = true;
        else if (alpha == 255)
            seen_full = true;
        else
            return true;
        if (seen_zero && seen_full)
            return true;
    }
    return false;
}

std::vector<TColor> shrink_area_average(const Image& image, int width, int height) {
    std::vector<TColor> result;
    if (width <= 0 || height <= 0 || image.empty())
        return result;
    const int sw = image.width, sh = image.height;
    const auto columns = coverage(sw, width);
    const auto rows = coverage(sh, height);
    // A column sum is at most 255 x sh < 2^24, so 32 bits hold it; the row sums over it
    // need 64.
    const auto columns_count = static_cast<std::size_t>(sw);
    std::vector<std::uint32_t> red(columns_count), green(columns_count), blue(columns_count);
    const std::uint64_t total = std::uint64_t(sw) * std::uint64_t(sh);
    result.resize(std::size_t(width) * std::size_t(height));

    for (int k = 0; k < height; ++k) {
        std::fill(red.begin(), red.end(), 0u);
        std::fill(green.begin(), green.end(), 0u);
        std::fill(blue.begin(), blue.end(), 0u);
        const Coverage& row = rows[std::size_t(k)];
        for (std::size_t r = 0; r < row.weights.size(); ++r) {
            const std::uint32_t weight = row.weights[r];
            const std::uint32_t* source = &image.pixels[std::size_t(row.first + int(r)) * std::size_t(sw)];
            accumulate_row(source, columns_count, weight, red.data(), green.data(), blue.data());
        }
        TColor* out = &result[std::size_t(k) * std::size_t(width)];
        for (int j = 0; j < width; ++j) {
            const Coverage& column = columns[std::size_t(j)];
            std::uint64_t r_sum = 0, g_sum = 0, b_sum = 0;
            for (std::size_t c = 0; c < column.weights.size(); ++c) {
                const std::size_t x = std::size_t(column.first) + c;
                r_sum += std::uint64_t(column.weights[c]) * red[x];
                g_sum += std::uint64_t(column.weights[c]) * green[x];
                b_sum += std::uint64_t(column.weights[c]) * blue[x];
            }
            out[j] = TColor((r_sum + total / 2) / total) | TColor((g_sum + total / 2) / total) << 8 |
                     TColor((b_sum + total / 2) / total) << 16;
        }
    }
    return result;
}

void paint_picture(const Picture* picture, Framebuffer& framebuffer) {
    framebuffer.pixels.fill(kWindowBackground);
    if (!picture || picture->empty())
        return;
    const Image& shown = *picture->current_image();
    const Size dest = destination_size(shown.width, shown.height, Framebuffer::kWidth, Framebuffer::kHeight);
    if (dest.width <= 0 || dest.height <= 0)
        return;

    const bool blend = blends_with_alpha(shown);
    const bool masked = picture->draws_with_mask() && shown.mask.size() == shown.pixels.size();
    Image masked_copy;
    if (masked)
        masked_copy = apply_mask(shown);
    const Image& image = masked ? masked_copy : shown;
    if (blend)
        draw_blended(image, dest, framebuffer);
    else
        draw_opaque(image, dest, framebuffer);
}

}  // namespace velmora
