// The optimised palette against another quantiser's output, for bench/palette_quality.sh:
//   palette_quality COUNT PICTURE.ppm [OTHER.ppm]
//     prints the PSNR of PICTURE through our palette of COUNT colours (nearest entry, no
//     dither), then that of OTHER against PICTURE, and the colours of ours.
//   palette_quality --time PICTURE.ppm
//     times the histogram of the picture's pixels, the palettes of 16 and 256 colours and
//     the nearest entries of every pixel, in milliseconds (the best of three).
// PICTURE and OTHER are binary PPM (P6, 8 bits).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "core/encoding/palette.h"
#include "core/error.h"

namespace {

using velmora::TColor;

struct Picture {
    int width = 0, height = 0;
    std::vector<TColor> pixels;
};

Picture read_ppm(const std::string& name) {
    std::ifstream file(name, std::ios::binary);
    std::string magic;
    int width = 0, height = 0, maxval = 0;
    file >> magic >> width >> height >> maxval;
    file.get();
    if (!file || magic != "P6" || maxval != 255 || width <= 0 || height <= 0)
        throw velmora::Error(name + ": not an 8-bit binary PPM");
    std::vector<unsigned char> bytes(std::size_t(width) * std::size_t(height) * 3);
    file.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!file)
        throw velmora::Error(name + ": truncated");
    Picture picture{width, height, {}};
    picture.pixels.reserve(bytes.size() / 3);
    for (std::size_t i = 0; i < bytes.size(); i += 3)
        picture.pixels.push_back(velmora::rgb(bytes[i], bytes[i + 1], bytes[i + 2]));
    return picture;
}

// A lossless result counts as 60 dB, so that one such picture does not swamp the mean.
double psnr_of(double squared_error, std::size_t samples) {
    const double mse = squared_error / double(samples);
    return mse == 0 ? 60.0 : std::min(60.0, 10 * std::log10(255.0 * 255.0 / mse));
}

double squared_error(TColor a, TColor b) {
    double sum = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const double d = double(int(a >> shift & 0xFF) - int(b >> shift & 0xFF));
        sum += d * d;
    }
    return sum;
}

TColor colour_of(std::uint32_t rgb) {
    return velmora::rgb(std::uint8_t(rgb >> 16), std::uint8_t(rgb >> 8), std::uint8_t(rgb));
}

int compare(int count, const std::string& original_name, const std::string& other_name) {
    const Picture original = read_ppm(original_name);
    velmora::ColourHistogram histogram;
    histogram.add(original.pixels);
    const velmora::Palette palette = histogram.optimised(count);
    const velmora::NearestEntry nearest(palette);
    double ours = 0;
    for (TColor c : original.pixels)
        ours += squared_error(c, colour_of(palette.colours[std::size_t(nearest(c))]));
    const std::size_t samples = original.pixels.size() * 3;
    std::printf("%.2f", psnr_of(ours, samples));
    if (!other_name.empty()) {
        const Picture other = read_ppm(other_name);
        if (other.width != original.width || other.height != original.height)
            throw velmora::Error(other_name + ": not the size of " + original_name);
        double theirs = 0;
        for (std::size_t i = 0; i < original.pixels.size(); ++i)
            theirs += squared_error(original.pixels[i], other.pixels[i]);
        std::printf(" %.2f", psnr_of(theirs, samples));
    }
    std::printf(" %zu\n", palette.colours.size());
    return 0;
}

template <typename Work>
double best_of_three_ms(Work work) {
    double best = 1e300;
    for (int run = 0; run < 3; ++run) {
        const auto start = std::chrono::steady_clock::now();
        work();
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    return best;
}

int time(const std::string& name) {
    const Picture picture = read_ppm(name);
    velmora::ColourHistogram histogram;
    const double add_ms = best_of_three_ms([&] {
        histogram = velmora::ColourHistogram();
        histogram.add(picture.pixels);
    });
    velmora::Palette palette16, palette256;
    const double optimise16_ms = best_of_three_ms([&] { palette16 = histogram.optimised(16); });
    const double optimise256_ms = best_of_three_ms([&] { palette256 = histogram.optimised(256); });
    long checksum = 0;
    const double nearest_ms = best_of_three_ms([&] {
        const velmora::NearestEntry nearest(palette256);
        for (TColor c : picture.pixels)
            checksum += nearest(c);
    });
    if (checksum < 0)  // never: it keeps the look-ups from being left out
        std::puts("");
    std::printf(
        "%d x %d: histogram %.1f ms, palette of 16 %.1f ms, of 256 %.1f ms, nearest of 256 for every "
        "pixel %.1f ms\n",
        picture.width, picture.height, add_ms, optimise16_ms, optimise256_ms, nearest_ms);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const std::vector<std::string> args(argv + 1, argv + argc);
        if (args.size() == 2 && args[0] == "--time")
            return time(args[1]);
        if (args.size() == 2 || args.size() == 3)
            return compare(std::stoi(args[0]), args[1], args.size() == 3 ? args[2] : "");
        std::cerr << "usage: palette_quality COUNT PICTURE.ppm [OTHER.ppm] | --time PICTURE.ppm\n";
        return 2;
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
        return 1;
    }
}
