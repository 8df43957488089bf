// The packed size of raw frames as a fraction of their raw size, for each method: one
// Markdown table row for a set of still frames, each packed alone, or for a clip, its
// frames packed in one file with and without --delta.
//   packed_sizes NAME [--clip] FRAME...    (FRAME: a raw 240 x 220 frame, little-endian)
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/frame_export.h"
#include "core/packed/packed_writer.h"

namespace {

using namespace velmora;

// A raw frame, little-endian: the bytes the packed file holds.
std::vector<std::uint8_t> read_frame(const char* name) {
    std::ifstream in(name, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() != kFrameBytes) {
        std::fprintf(stderr, "%s is not a raw frame\n", name);
        std::exit(1);
    }
    return bytes;
}

// Bytes of the frames packed: each alone, or all as one clip.
std::size_t packed_bytes(const std::vector<std::vector<std::uint8_t>>& frames, const PackSettings& settings,
                         bool clip) {
    PackedLayout layout;
    layout.width = kFrameWidth;
    layout.height = kFrameHeight;
    if (!clip) {
        std::size_t total = 0;
        for (const auto& frame : frames)
            total += pack_still(layout, settings, frame).size();
        return total;
    }
    PackedWriter writer(layout, settings);
    for (const auto& frame : frames)
        writer.add({frame, 66});
    return writer.finish().size();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: packed_sizes NAME [--clip] FRAME...\n");
        return 2;
    }
    const char* name = argv[1];
    int first = 2;
    const bool clip = std::strcmp(argv[2], "--clip") == 0;
    first += clip;
    std::vector<std::vector<std::uint8_t>> frames;
    for (int i = first; i < argc; ++i)
        frames.push_back(read_frame(argv[i]));
    const double raw = double(frames.size() * kFrameBytes);
    const auto fraction = [&](Compression compression, bool delta, int band_rows) {
        return double(packed_bytes(frames, {compression, delta, band_rows, 0}, clip)) / raw;
    };
    std::printf("| %s | %zu | %.3f | %.3f | %.3f |", name, frames.size(), fraction(Compression::Rle, false, 16),
                fraction(Compression::Lz4, false, 16), fraction(Compression::Lz4, false, kFrameHeight));
    if (clip)
        std::printf(" %.3f | %.3f |\n", fraction(Compression::Rle, true, 16), fraction(Compression::Lz4, true, 16));
    else
        std::printf(" - | - |\n");
    return 0;
}
