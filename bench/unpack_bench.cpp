// The device's decoder against liblz4's LZ4_decompress_safe on the same blocks: each raw
// frame given is cut into the bands a packed file holds (16 rows) and each band packed as
// an LZ4 block; both decoders unpack every block of the frame. Also the run-length
// decoder, and the whole vmu_decode_frame of a packed file. Rates are of output bytes.
//   unpack_bench [--benchmark_...] FRAME...   (FRAME: a raw 240 x 220 frame)
#include <benchmark/benchmark.h>
#include <lz4.h>
#include <velmora_unpack.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/frame_export.h"
#include "core/packed/lz4_block.h"
#include "core/packed/packed_writer.h"
#include "core/packed/unit_rle.h"

namespace {

using namespace velmora;

// The bands must tile the frame. With 220 rows this gives 13 bands of 16 rows and a last one of
// 12, so 14 blocks a frame.
constexpr int kBandRows = 16;

// The three band vectors run in parallel: index b names the same band in lz4, rle and sizes. The
// benchmarks need sizes because neither kind of block is stored here with its unpacked length.
struct Blocks {
    std::vector<std::vector<std::uint8_t>> lz4, rle;
    std::vector<std::uint32_t> sizes;  // each band's unpacked bytes
    std::vector<std::uint8_t> packed_file;
};

// Expects exactly kFrameBytes bytes, which main checks beforehand; the spans below are cut from
// the frame without a check of their own.
Blocks blocks_of(const std::vector<std::uint8_t>& frame) {
    Blocks blocks;
    const std::size_t row = std::size_t(kFrameWidth) * 2;
    for (std::size_t y = 0; y < std::size_t(kFrameHeight); y += kBandRows) {
        // Shortens the last band: at y = 208 only 12 rows are left, so the band is 12 x 480 = 5760
        // bytes instead of 7680.
        const std::size_t rows = std::min<std::size_t>(kBandRows, std::size_t(kFrameHeight) - y);
        const std::span<const std::uint8_t> band(frame.data() + y * row, rows * row);
        blocks.lz4.push_back(lz4_pack(band));
        // The unit of 2 bytes must match vmu_unpack_rle, which repeats whole 2-byte units.
        blocks.rle.push_back(rle_pack(band, 2));
        blocks.sizes.push_back(std::uint32_t(band.size()));
    }
    PackedLayout layout;
    layout.width = kFrameWidth;
    layout.height = kFrameHeight;
    // Packed with the same band height as the loose blocks, so that the whole-file timing works on
    // bands of the same size.
    blocks.packed_file = pack_still(layout, {Compression::Lz4, false, kBandRows, 0}, frame);
    return blocks;
}

// One iteration unpacks all bands of the frame end to end into one buffer, which is allocated
// before the timed loop so that its cost stays out of the result.
void ours_lz4(benchmark::State& state, const Blocks* blocks) {
    std::vector<std::uint8_t> out(kFrameBytes);
    for (auto _ : state) {
        std::size_t at = 0;
        for (std::size_t b = 0; b < blocks->lz4.size(); ++b) {
            // VMU_OK also means that the block filled its band exactly and that every stored byte
            // was used.
            if (vmu_unpack_lz4(blocks->lz4[b].data(), std::uint32_t(blocks->lz4[b].size()), out.data() + at,
                               blocks->sizes[b]) != VMU_OK)
                state.SkipWithError("vmu_unpack_lz4 failed");
            at += blocks->sizes[b];
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kFrameBytes));
}

void liblz4(benchmark::State& state, const Blocks* blocks) {
    std::vector<std::uint8_t> out(kFrameBytes);
    for (auto _ : state) {
        std::size_t at = 0;
        for (std::size_t b = 0; b < blocks->lz4.size(); ++b) {
            // The library returns the count of bytes written, negative on bad input, so comparing
            // with the band's size catches both a corrupt block and a short one.
            if (LZ4_decompress_safe(reinterpret_cast<const char*>(blocks->lz4[b].data()),
                                    reinterpret_cast<char*>(out.data() + at), int(blocks->lz4[b].size()),
                                    int(blocks->sizes[b])) != int(blocks->sizes[b]))
                state.SkipWithError("LZ4_decompress_safe failed");
            at += blocks->sizes[b];
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kFrameBytes));
}

// Walks the bands as ours_lz4 does, with sizes giving each one's place in the output.
void ours_rle(benchmark::State& state, const Blocks* blocks) {
    std::vector<std::uint8_t> out(kFrameBytes);
    for (auto _ : state) {
        std::size_t at = 0;
        for (std::size_t b = 0; b < blocks->rle.size(); ++b) {
            if (vmu_unpack_rle(blocks->rle[b].data(), std::uint32_t(blocks->rle[b].size()), out.data() + at,
                               blocks->sizes[b]) != VMU_OK)
                state.SkipWithError("vmu_unpack_rle failed");
            at += blocks->sizes[b];
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kFrameBytes));
}

// Opening, which checks the header and the frame table, happens once before the loop; the timing
// covers reading the frame's table entry and band headers, and unpacking.
void ours_file(benchmark::State& state, const Blocks* blocks) {
    vmu_file file;
    if (vmu_open_memory(&file, blocks->packed_file.data(), std::uint32_t(blocks->packed_file.size())) != VMU_OK) {
        state.SkipWithError("vmu_open_memory failed");
        return;
    }
    std::vector<std::uint8_t> out(vmu_frame_bytes(&file)), scratch(vmu_scratch_size(&file));
    for (auto _ : state) {
        // Frame 0 can't be a delta frame, so each iteration decodes it in full, although the
        // decoder remembers that the buffer already holds it.
        if (vmu_decode_frame(&file, 0, out.data(), std::uint32_t(out.size()), scratch.data(),
                             std::uint32_t(scratch.size())) != VMU_OK)
            state.SkipWithError("vmu_decode_frame failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kFrameBytes));
}

}  // namespace

int main(int argc, char** argv) {
    // Takes the --benchmark_ flags it knows out of argv and lowers argc, so it must run before the
    // loop below reads the rest as file names.
    benchmark::Initialize(&argc, argv);
    static std::vector<Blocks> all;
    // The benchmarks registered below keep pointers to elements of this vector. Room for argc
    // elements is more than the loop adds, so push_back never moves them.
    all.reserve(std::size_t(argc));
    for (int i = 1; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        const std::vector<std::uint8_t> frame((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A file that can't be opened reads as zero bytes and ends here too, before any benchmark
        // has run.
        if (frame.size() != kFrameBytes) {
            std::fprintf(stderr, "%s is not a raw frame\n", argv[i]);
            return 1;
        }
        all.push_back(blocks_of(frame));
        // Only the stem goes into the name: a/still.rgb565 shows as lz4/velmora_unpack/still, and
        // b/still.rgb565 would show the same.
        const std::string name = std::filesystem::path(argv[i]).stem().string();
        benchmark::RegisterBenchmark(("lz4/velmora_unpack/" + name).c_str(), ours_lz4, &all.back());
        benchmark::RegisterBenchmark(("lz4/LZ4_decompress_safe/" + name).c_str(), liblz4, &all.back());
        benchmark::RegisterBenchmark(("rle/velmora_unpack/" + name).c_str(), ours_rle, &all.back());
        benchmark::RegisterBenchmark(("file_lz4/vmu_decode_frame/" + name).c_str(), ours_file, &all.back());
    }
    // The registered functions run only here, after every frame has been read and packed.
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
