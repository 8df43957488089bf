#include "core/encoding/quantiser.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "core/error.h"

namespace velmora {
namespace {

// The 8-bit value a display shows for a level of `bits` bits: the level's bits repeated
// (bit replication), so level 0 is 0 and the top level 255.
int widened(int level, int bits) {
    if (bits >= 8)
        return level;
    int value = 0, filled = 0;
    for (; filled < 8; filled += bits)
        value = (value << bits) | level;
    return value >> (filled - 8);
}

// Levels of one channel's width: the widened value of each level, and for each 8-bit
// value the highest level whose widened value does not exceed it.
class ChannelLevels {
public:
    explicit ChannelLevels(int bits) : bits_(bits), top_(int((1u << bits) - 1)) {
        for (int level = 0; level <= top_; ++level)
            shown_[std::size_t(level)] = std::uint8_t(widened(level, bits));
        int level = 0;
        for (int value = 0; value < 256; ++value) {
            while (level < top_ && shown_[std::size_t(level + 1)] <= value)
                ++level;
            floor_[std::size_t(value)] = std::uint8_t(level);
        }
    }
    int bits() const { return bits_; }
    int top() const { return top_; }
    int shown(int level) const { return shown_[std::size_t(level)]; }
    int floor(int value) const { return floor_[std::size_t(value)]; }
    int truncated(int value) const { return value >> (8 - bits_); }

    // The level shown nearest to a value in 0-255; halfway goes down.
    int nearest(double value) const {
        const int below = floor(int(value));
        if (below < top_ && value - shown(below) > shown(below + 1) - value)
            return below + 1;
        return below;
    }
    // Below or above by the ordered pattern's threshold (2 x index + 1, of 128).
    int ordered(int value, int threshold) const {
        const int below = floor(value);
        if (below < top_) {
            const int step = shown(below + 1) - shown(below);
            if (128 * (value - shown(below)) > threshold * step)
                return below + 1;
        }
        return below;
    }

private:
    int bits_, top_;
    std::array<std::uint8_t, 256> shown_{};
    std::array<std::uint8_t, 256> floor_{};
};

int red_of(TColor colour) { return int(colour & 0xFF); }
int green_of(TColor colour) { return int((colour >> 8) & 0xFF); }
int blue_of(TColor colour) { return int((colour >> 16) & 0xFF); }
int alpha_of(TColor colour) { return int(colour >> 24); }

int grey_of(int red, int green, int blue) { return (19595 * red + 38470 * green + 7471 * blue + 32768) >> 16; }

TColor with_alpha(TColor colour, int alpha) { return (colour & 0xFFFFFF) | TColor(alpha) << 24; }

TColor colour_of_entry(std::uint32_t rrggbb) {
    return rgb(std::uint8_t(rrggbb >> 16), std::uint8_t(rrggbb >> 8), std::uint8_t(rrggbb));
}

// The classic 8 x 8 Bayer index matrix: each of 0-63 once, so every 8 x 8 area of the
// pattern holds every threshold exactly once.
constexpr int kBayer[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},   {48, 16, 56, 24, 50, 18, 58, 26},
    {12, 44, 4, 36, 14, 46, 6, 38},  {60, 28, 52, 20, 62, 30, 54, 22},
    {3, 35, 11, 43, 1, 33, 9, 41},   {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37},  {63, 31, 55, 23, 61, 29, 53, 21},
};

// Where error diffusion sends a pixel's error: dx (ahead, mirrored on rows scanned right
// to left), dy rows down, and the share.
struct Tap {
    int dx, dy;
    double share;
};
constexpr Tap kFloydSteinberg[] = {{1, 0, 7.0 / 16.0}, {-1, 1, 3.0 / 16.0}, {0, 1, 5.0 / 16.0}, {1, 1, 1.0 / 16.0}};
// Atkinson passes on only 6/8 of the error, which keeps highlights and shadows clean.
constexpr Tap kAtkinson[] = {{1, 0, 1.0 / 8.0},  {2, 0, 1.0 / 8.0}, {-1, 1, 1.0 / 8.0},
                             {0, 1, 1.0 / 8.0},  {1, 1, 1.0 / 8.0}, {0, 2, 1.0 / 8.0}};

}  // namespace

// The values a dither works on and how they become codes: the three channels (Colour),
// the grey or the alpha (one value), or the colour against a palette.
class Quantiser::Values {
public:
    explicit Values(const Quantiser& q) : q_(q) {
        const PixelFormatInfo& f = q.format_;
        switch (f.kind) {
        case PixelKind::Colour:
            count_ = 3;
            levels_ = {ChannelLevels(f.red_bits), ChannelLevels(f.green_bits), ChannelLevels(f.blue_bits)};
            break;
        case PixelKind::Grey:
            count_ = 1;
            levels_[0] = ChannelLevels(f.grey_bits);
            break;
        case PixelKind::Alpha:
            count_ = 1;
            levels_[0] = ChannelLevels(f.alpha_bits);
            break;
        case PixelKind::Indexed:
        case PixelKind::Planes:
            count_ = 3;
            break;
        }
    }
    int count() const { return count_; }
    bool levels() const { return q_.format_.kind == PixelKind::Colour || !palette(); }
    bool palette() const { return q_.format_.has_palette(); }
    bool mono() const { return q_.format_.format == PixelFormat::Mono; }

    std::array<int, 3> of(TColor colour) const {
        switch (q_.format_.kind) {
        case PixelKind::Grey:
            return {grey_of(red_of(colour), green_of(colour), blue_of(colour)), 0, 0};
        case PixelKind::Alpha:
            return {alpha_of(colour), 0, 0};
        default:
            return {red_of(colour), green_of(colour), blue_of(colour)};
        }
    }

    std::uint32_t code_of_levels(const std::array<int, 3>& level) const {
        if (q_.format_.kind == PixelKind::Colour)
            return std::uint32_t(level[0]) << 16 | std::uint32_t(level[1]) << 8 | std::uint32_t(level[2]);
        if (q_.format_.kind == PixelKind::Alpha)
            return std::uint32_t(level[0]) << 24;
        return std::uint32_t(level[0]);
    }

    std::array<int, 3> channels_of_entry(int index) const {
        const TColor entry = colour_of_entry(q_.palette_.colours[std::size_t(index)]);
        return {red_of(entry), green_of(entry), blue_of(entry)};
    }

    // The code of wanted values (each 0-255) and, in `shown`, what the display shows of it.
    std::uint32_t nearest(const std::array<double, 3>& wanted, std::array<int, 3>& shown) const {
        if (palette()) {
            const int index = (*q_.nearest_)(int(std::lround(wanted[0])), int(std::lround(wanted[1])),
                                             int(std::lround(wanted[2])));
            const TColor entry = colour_of_entry(q_.palette_.colours[std::size_t(index)]);
            shown = {red_of(entry), green_of(entry), blue_of(entry)};
            return std::uint32_t(index);
        }
        if (mono()) {
            const int lit = wanted[0] >= q_.options_.threshold ? 1 : 0;
            shown = {lit * 255, 0, 0};
            return std::uint32_t(lit);
        }
        std::array<int, 3> level{};
        for (int c = 0; c < count_; ++c) {
            level[std::size_t(c)] = levels_[std::size_t(c)].nearest(wanted[std::size_t(c)]);
            shown[std::size_t(c)] = levels_[std::size_t(c)].shown(level[std::size_t(c)]);
        }
        return code_of_levels(level);
    }

    std::uint32_t truncated(const std::array<int, 3>& value) const {
        if (palette())
            return std::uint32_t((*q_.nearest_)(value[0], value[1], value[2]));
        if (mono())
            return value[0] >= q_.options_.threshold ? 1u : 0u;
        std::array<int, 3> level{};
        for (int c = 0; c < count_; ++c)
            level[std::size_t(c)] = levels_[std::size_t(c)].truncated(value[std::size_t(c)]);
        return code_of_levels(level);
    }

    std::uint32_t ordered(const std::array<int, 3>& value, int threshold) const {
        if (palette()) {
            // Between the nearest entry and the next one out along the way from it to the
            // colour, the second where the threshold is below the colour's share of the way
            // to it: a colour that is an entry stays that entry, and a flat area averages
            // to its colour along the pair.
            const NearestEntry& nearest_entry = *q_.nearest_;
            const int first = nearest_entry(value[0], value[1], value[2]);
            const std::array<int, 3> a = channels_of_entry(first);
            int second = first;
            std::array<int, 3> previous = value;
            for (int scale = 2; second == first; scale *= 2) {
                std::array<int, 3> out{};
                for (std::size_t c = 0; c < 3; ++c)
                    out[c] = std::clamp(a[c] + (value[c] - a[c]) * scale, 0, 255);
                if (out == previous)
                    return std::uint32_t(first);
                previous = out;
                second = nearest_entry(out[0], out[1], out[2]);
            }
            const std::array<int, 3> b = channels_of_entry(second);
            long along = 0, length = 0;
            for (std::size_t c = 0; c < 3; ++c) {
                along += long(value[c] - a[c]) * long(b[c] - a[c]);
                length += long(b[c] - a[c]) * long(b[c] - a[c]);
            }
            return std::uint32_t(128 * along > long(threshold) * length ? second : first);
        }
        if (mono()) {
            // The threshold moves the pattern's middle as it moves the cut without dithering.
            const int moved = value[0] + 128 - q_.options_.threshold;
            return 128 * moved > threshold * 255 ? 1u : 0u;
        }
        std::array<int, 3> level{};
        for (int c = 0; c < count_; ++c)
            level[std::size_t(c)] = levels_[std::size_t(c)].ordered(value[std::size_t(c)], threshold);
        return code_of_levels(level);
    }

private:
    const Quantiser& q_;
    int count_ = 3;
    std::array<ChannelLevels, 3> levels_ = {ChannelLevels(8), ChannelLevels(8), ChannelLevels(8)};
};

Quantiser::Quantiser(const PixelFormatInfo& format, const QuantiseOptions& options)
    : format_(format), options_(options), palette_(options.palette) {
    if (format.has_palette()) {
        const std::size_t room = std::size_t(1) << format.index_bits;
        const std::size_t most = format.kind == PixelKind::Planes ? 3 : room;
        if (palette_.colours.empty())
            throw Error(std::string(format.name) + " needs a palette");
        if (options.alpha == AlphaOutput::Key) {
            // The key is an entry of its own, which no opaque pixel takes.
            if (palette_.colours.size() >= most)
                throw Error("The palette leaves no entry of " + std::string(format.name) + " for the key colour");
            key_code_ = std::uint32_t(palette_.colours.size());
        }
        if (palette_.colours.size() > most)
            throw Error("A palette of " + std::to_string(palette_.colours.size()) + " colours does not fit " +
                        std::string(format.name));
        nearest_ = std::make_shared<const NearestEntry>(palette_);
        if (options.alpha == AlphaOutput::Key) {
            const TColor key = options.key;
            palette_.colours.push_back(std::uint32_t(red_of(key)) << 16 | std::uint32_t(green_of(key)) << 8 |
                                       std::uint32_t(blue_of(key)));
        }
    }
    values_ = std::make_shared<const Values>(*this);
    if (options.alpha == AlphaOutput::Key && !format.has_palette())
        key_code_ = values_->truncated(values_->of(options.key | 0xFF000000u));
    std::uint32_t fill = code_of(0xFFFFFFFFu);
    if (is_key(fill))
        fill = next_code(fill);
    fill_code_ = fill;
}

Quantiser::~Quantiser() = default;
Quantiser::Quantiser(const Quantiser& other)
    : format_(other.format_), options_(other.options_), palette_(other.palette_), key_code_(other.key_code_),
      fill_code_(other.fill_code_), nearest_(other.nearest_), values_(std::make_shared<const Values>(*this)) {}

int Quantiser::alpha_bits() const {
    if (options_.alpha == AlphaOutput::A8)
        return 8;
    return format_.alpha_bits;
}

std::uint32_t Quantiser::next_code(std::uint32_t code) const {
    // The code next to the key's that differs from it: one green (or grey) level up, or
    // down from the top.
    if (format_.kind == PixelKind::Colour) {
        const std::uint32_t top = (1u << format_.green_bits) - 1u, green = (code >> 8) & 0xFF;
        return (code & ~0xFF00u) | (green < top ? green + 1 : green - 1) << 8;
    }
    const std::uint32_t top = (1u << format_.grey_bits) - 1u, grey = code & 0xFF;
    return (code & ~0xFFu) | (grey < top ? grey + 1 : grey - 1);
}

std::uint32_t Quantiser::code_of(TColor colour) const {
    std::uint32_t code = values_->truncated(values_->of(colour));
    const int bits = format_.kind == PixelKind::Alpha ? 0 : alpha_bits();
    if (bits) {
        const std::uint32_t alpha = std::uint32_t(alpha_of(colour)) >> (8 - bits);
        code = alpha == 0 ? 0 : code | alpha << 24;
    }
    return code;
}

void Quantiser::apply_alpha(std::span<const TColor> colours, std::span<std::uint32_t> codes) const {
    const int bits = format_.kind == PixelKind::Alpha ? 0 : alpha_bits();
    if (bits) {
        for (std::size_t x = 0; x < colours.size(); ++x) {
            const std::uint32_t alpha = std::uint32_t(alpha_of(colours[x])) >> (8 - bits);
            codes[x] = alpha == 0 ? 0 : (codes[x] & 0xFFFFFF) | alpha << 24;
        }
    }
    if (options_.alpha == AlphaOutput::Key) {
        // A pixel less opaque than the threshold is the key; no other pixel may be.
        for (std::size_t x = 0; x < colours.size(); ++x) {
            if (alpha_of(colours[x]) < options_.key_threshold)
                codes[x] = key_code_;
            else if (codes[x] == key_code_)
                codes[x] = next_code(codes[x]);
        }
    }
}

void Quantiser::codes(std::span<const TColor> colours, std::span<std::uint32_t> codes) const {
    for (std::size_t x = 0; x < colours.size(); ++x)
        codes[x] = values_->truncated(values_->of(colours[x]));
    apply_alpha(colours, codes);
}

std::vector<std::uint32_t> Quantiser::dithered(std::span<const TColor> colours, int width, int height) const {
    std::vector<std::uint32_t> codes(colours.size());
    const auto at = [width](int x, int y) { return std::size_t(y) * std::size_t(width) + std::size_t(x); };
    const Values& values = *values_;
    const int count = values.count();
    switch (options_.dither) {
    case Dither::None:
        for (std::size_t i = 0; i < colours.size(); ++i)
            codes[i] = values.truncated(values.of(colours[i]));
        break;
    case Dither::Ordered:
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                codes[at(x, y)] = values.ordered(values.of(colours[at(x, y)]), 2 * kBayer[y % 8][x % 8] + 1);
        break;
    case Dither::FloydSteinberg:
    case Dither::Atkinson: {
        // Each value's error, in doubles and never rounded, goes to the taps ahead and below.
        // Error that would leave the block is dropped. The shares are exact binary
        // fractions and the order of operations is fixed, so the result is the same under
        // any IEEE-754 double arithmetic.
        const bool floyd = options_.dither == Dither::FloydSteinberg;
        const std::span<const Tap> taps = floyd ? std::span<const Tap>(kFloydSteinberg) : std::span<const Tap>(kAtkinson);
        const bool serpentine = floyd;
        // A pixel the key or an alpha level of 0 hides takes no error and passes none on:
        // what lies under transparency must not show at a sprite's edges.
        const int kept_alpha_bits = format_.kind == PixelKind::Alpha ? 0 : alpha_bits();
        const auto hidden = [&](TColor colour) {
            return (options_.alpha == AlphaOutput::Key && alpha_of(colour) < options_.key_threshold) ||
                   (kept_alpha_bits && (alpha_of(colour) >> (8 - kept_alpha_bits)) == 0);
        };
        constexpr int kPadding = 2, kRows = 3;
        const std::size_t padded = std::size_t(width) + 2 * kPadding;
        std::array<std::vector<std::array<double, 3>>, kRows> error;
        for (auto& row : error)
            row.assign(padded, {});
        for (int y = 0; y < height; ++y) {
            const bool forward = !serpentine || y % 2 == 0;
            const int ahead = forward ? 1 : -1;
            auto& current = error[std::size_t(y % kRows)];
            for (int i = 0; i < width; ++i) {
                const int x = forward ? i : width - 1 - i;
                const std::size_t column = std::size_t(x + kPadding);
                if (hidden(colours[at(x, y)]))
                    continue;
                const std::array<int, 3> value = values.of(colours[at(x, y)]);
                std::array<double, 3> wanted{};
                for (int c = 0; c < count; ++c)
                    wanted[std::size_t(c)] = std::clamp(value[std::size_t(c)] + current[column][std::size_t(c)], 0.0, 255.0);
                std::array<int, 3> shown{};
                codes[at(x, y)] = values.nearest(wanted, shown);
                for (int c = 0; c < count; ++c) {
                    const double e = wanted[std::size_t(c)] - shown[std::size_t(c)];
                    for (const Tap& tap : taps)
                        error[std::size_t((y + tap.dy) % kRows)][std::size_t(int(column) + tap.dx * ahead)][std::size_t(c)] +=
                            e * tap.share;
                }
            }
            current.assign(padded, {});
        }
        break;
    }
    }
    apply_alpha(colours, codes);
    return codes;
}

TColor Quantiser::shown(std::uint32_t code) const {
    if (is_key(code))
        return options_.key & 0xFFFFFF;
    const int bits = alpha_bits();
    int alpha = 255;
    if (format_.kind == PixelKind::Alpha)
        return with_alpha(0, widened(int(code >> 24), format_.alpha_bits));
    if (bits)
        alpha = widened(int(code >> 24), bits);
    switch (format_.kind) {
    case PixelKind::Colour:
        return with_alpha(rgb(std::uint8_t(widened(int((code >> 16) & 0xFF), format_.red_bits)),
                              std::uint8_t(widened(int((code >> 8) & 0xFF), format_.green_bits)),
                              std::uint8_t(widened(int(code & 0xFF), format_.blue_bits))),
                          alpha);
    case PixelKind::Grey: {
        const auto grey = std::uint8_t(widened(int(code & 0xFF), format_.grey_bits));
        return with_alpha(rgb(grey, grey, grey), alpha);
    }
    default: {
        const std::size_t index = code & 0xFF;
        const std::uint32_t entry = index < palette_.colours.size() ? palette_.colours[index] : 0;
        return with_alpha(colour_of_entry(entry), alpha);
    }
    }
}

}  // namespace velmora
