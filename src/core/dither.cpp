#include "core/dither.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace velmora {
namespace {

// Levels of one channel's width: the widened value of each level, and for each 8-bit
// value the highest level whose widened value does not exceed it.
class ChannelLevels {
public:
    explicit ChannelLevels(int bits) : top_(int((1u << bits) - 1)) {
        for (int level = 0; level <= top_; ++level)
            shown_[std::size_t(level)] = widened_level(level, bits);
        int level = 0;
        for (int value = 0; value < 256; ++value) {
            while (level < top_ && shown_[std::size_t(level + 1)] <= value)
                ++level;
            floor_[std::size_t(value)] = std::uint8_t(level);
        }
    }
    int top() const { return top_; }
    int shown(int level) const { return shown_[std::size_t(level)]; }
    int floor(int value) const { return floor_[std::size_t(value)]; }

    // The level shown nearest to a value in 0-255; halfway goes down.
    int nearest(double value) const {
        const int below = floor(int(value));
        if (below < top_ && value - shown(below) > shown(below + 1) - value)
            return below + 1;
        return below;
    }

private:
    int top_;
    std::array<std::uint8_t, 64> shown_{};
    std::array<std::uint8_t, 256> floor_{};
};

const ChannelLevels& red_blue_levels() {
    static const ChannelLevels levels(kRedBlueBits);
    return levels;
}
const ChannelLevels& green_levels() {
    static const ChannelLevels levels(kGreenBits);
    return levels;
}

// The three channels of a colour as bytes, in the order red, green, blue.
std::array<std::uint8_t, 3> channels(TColor colour) {
    std::array<std::uint8_t, 3> bytes;
    ColorToBytes(colour, bytes[0], bytes[1], bytes[2]);
    return bytes;
}

const ChannelLevels& levels_of_channel(int channel) { return channel == 1 ? green_levels() : red_blue_levels(); }

Levels levels_from(const std::array<int, 3>& level) {
    return {std::uint8_t(level[0]), std::uint8_t(level[1]), std::uint8_t(level[2])};
}

std::vector<Levels> truncated(const std::vector<TColor>& colours) {
    std::vector<Levels> result(colours.size());
    std::transform(colours.begin(), colours.end(), result.begin(), truncated_levels);
    return result;
}

// The classic 8 x 8 Bayer index matrix: each of 0-63 once, so every 8 x 8 area of the
// pattern holds every threshold exactly once.
constexpr int kBayer[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},   {48, 16, 56, 24, 50, 18, 58, 26},
    {12, 44, 4, 36, 14, 46, 6, 38},  {60, 28, 52, 20, 62, 30, 54, 22},
    {3, 35, 11, 43, 1, 33, 9, 41},   {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37},  {63, 31, 55, 23, 61, 29, 53, 21},
};

// Each channel goes to the level below or the one above: above when the value's position
// between them exceeds the threshold (index + 1/2) / 64. Integers only.
std::vector<Levels> ordered(const std::vector<TColor>& colours, int width, int height) {
    std::vector<Levels> result(colours.size());
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::size_t at = std::size_t(y) * std::size_t(width) + std::size_t(x);
            const auto bytes = channels(colours[at]);
            const int threshold = 2 * kBayer[y % 8][x % 8] + 1;
            std::array<int, 3> level;
            for (int c = 0; c < 3; ++c) {
                const ChannelLevels& levels = levels_of_channel(c);
                const int below = levels.floor(bytes[std::size_t(c)]);
                level[std::size_t(c)] = below;
                if (below < levels.top()) {
                    const int step = levels.shown(below + 1) - levels.shown(below);
                    if (128 * (bytes[std::size_t(c)] - levels.shown(below)) > threshold * step)
                        level[std::size_t(c)] = below + 1;
                }
            }
            result[at] = levels_from(level);
        }
    }
    return result;
}

// Floyd-Steinberg in serpentine order (even rows left to right, odd rows right to left):
// each channel's error, in doubles and never rounded, goes 7/16 ahead, 3/16 behind below,
// 5/16 below and 1/16 ahead below. Error that would leave the block is dropped. The
// weights are exact binary fractions and the order of operations is fixed, so the
// result is the same under any IEEE-754 double arithmetic.
std::vector<Levels> floyd_steinberg(const std::vector<TColor>& colours, int width, int height) {
    std::vector<Levels> result(colours.size());
    // One column of padding at each side takes the error that leaves the block.
    const std::size_t padded = std::size_t(width) + 2;
    std::vector<std::array<double, 3>> current(padded), next(padded);
    for (int y = 0; y < height; ++y) {
        const bool forward = y % 2 == 0;
        const int ahead = forward ? 1 : -1;
        std::fill(next.begin(), next.end(), std::array<double, 3>{});
        for (int i = 0; i < width; ++i) {
            const int x = forward ? i : width - 1 - i;
            const std::size_t at = std::size_t(y) * std::size_t(width) + std::size_t(x);
            const std::size_t column = std::size_t(x + 1);
            const auto bytes = channels(colours[at]);
            std::array<int, 3> level;
            for (std::size_t c = 0; c < 3; ++c) {
                const ChannelLevels& levels = levels_of_channel(int(c));
                const double wanted = std::clamp(bytes[c] + current[column][c], 0.0, 255.0);
                level[c] = levels.nearest(wanted);
                const double error = wanted - levels.shown(level[c]);
                current[std::size_t(int(column) + ahead)][c] += error * (7.0 / 16.0);
                next[std::size_t(int(column) - ahead)][c] += error * (3.0 / 16.0);
                next[column][c] += error * (5.0 / 16.0);
                next[std::size_t(int(column) + ahead)][c] += error * (1.0 / 16.0);
            }
            result[at] = levels_from(level);
        }
        std::swap(current, next);
    }
    return result;
}

}  // namespace

std::vector<Levels> dithered_levels(const std::vector<TColor>& colours, int width, int height, Dither dither) {
    switch (dither) {
    case Dither::FloydSteinberg:
        return floyd_steinberg(colours, width, height);
    case Dither::Ordered:
        return ordered(colours, width, height);
    case Dither::None:
        break;
    }
    return truncated(colours);
}

}  // namespace velmora
