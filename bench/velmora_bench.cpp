// Timings of the steps of a conversion: opening large pictures, decoding a large JPEG on
// one and two threads, the shrink of a large picture into the box, and the export of a
// painted box to a file. The input files are
// generated at start-up in a temporary folder.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <jpeglib.h>
#include <spng.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/byte_source.h"
#include "core/error.h"
#include "core/formats/jpeg.h"
#include "core/frame_export.h"
#include "core/image_box.h"
#include "core/open_picture.h"
#include "core/painting.h"
#include "core/picture.h"

namespace {

using namespace velmora;

constexpr int kLargeWidth = 6000;
constexpr int kLargeHeight = 4000;

// A smooth test pattern: gradients with some detail, so that compressed files are not trivial.
std::uint8_t channel(int x, int y, int c) {
    return std::uint8_t((x * (c + 1) + y * (3 - c) + ((x ^ y) & 15)) & 0xFF);
}

const std::filesystem::path& work_folder() {
    static const std::filesystem::path folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "velmora-bench.XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make a temporary folder");
        return std::filesystem::path(pattern);
    }();
    return folder;
}

void put_le(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(std::uint8_t(value >> (8 * i)));
}

// A 24-bit bottom-up BMP with a 40-byte header, written by hand.
std::string write_large_bmp() {
    const std::string name = (work_folder() / "large.bmp").string();
    const std::uint32_t row_bytes = (std::uint32_t(kLargeWidth) * 3 + 3) & ~3u;
    const std::uint32_t data_bytes = row_bytes * kLargeHeight;
    std::vector<std::uint8_t> file;
    file.reserve(54 + data_bytes);
    file.push_back('B');
    file.push_back('M');
    put_le(file, 54 + data_bytes, 4);
    put_le(file, 0, 4);
    put_le(file, 54, 4);
    put_le(file, 40, 4);
    put_le(file, kLargeWidth, 4);
    put_le(file, kLargeHeight, 4);
    put_le(file, 1, 2);
    put_le(file, 24, 2);
    put_le(file, 0, 4);
    put_le(file, data_bytes, 4);
    put_le(file, 2835, 4);
    put_le(file, 2835, 4);
    put_le(file, 0, 4);
    put_le(file, 0, 4);
    for (int row = kLargeHeight - 1; row >= 0; --row) {
        for (int x = 0; x < kLargeWidth; ++x)
            for (int c = 2; c >= 0; --c)  // blue, green, red
                file.push_back(channel(x, row, c));
        file.resize(file.size() + (row_bytes - std::uint32_t(kLargeWidth) * 3), 0);
    }
    std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    return name;
}

// An 8-bit RGB PNG through libspng's encoder.
std::string write_large_png() {
    const std::string name = (work_folder() / "large.png").string();
    std::vector<std::uint8_t> pixels;
    pixels.reserve(std::size_t(kLargeWidth) * kLargeHeight * 3);
    for (int y = 0; y < kLargeHeight; ++y)
        for (int x = 0; x < kLargeWidth; ++x)
            for (int c = 0; c < 3; ++c)
                pixels.push_back(channel(x, y, c));
    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
    spng_ihdr header{};
    header.width = kLargeWidth;
    header.height = kLargeHeight;
    header.bit_depth = 8;
    header.color_type = SPNG_COLOR_TYPE_TRUECOLOR;
    spng_set_ihdr(ctx, &header);
    int error = spng_encode_image(ctx, pixels.data(), pixels.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
    std::size_t size = 0;
    void* png = error ? nullptr : spng_get_png_buffer(ctx, &size, &error);
    spng_ctx_free(ctx);
    if (!png)
        throw std::runtime_error(std::string("PNG encoding failed: ") + spng_strerror(error));
    std::ofstream(name, std::ios::binary).write(static_cast<const char*>(png), std::streamsize(size));
    std::free(png);
    return name;
}

void open_file(benchmark::State& state, const std::string& name) {
    for (auto _ : state) {
        try {
            Picture picture = open_picture_file(name);
            benchmark::DoNotOptimize(picture.painted->pixels.data());
        } catch (const Error& error) {
            state.SkipWithError(error.what());
            break;
        }
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(std::filesystem::file_size(name)));
}

void BM_OpenLargeBmp(benchmark::State& state) {
    static const std::string name = write_large_bmp();
    open_file(state, name);
}
BENCHMARK(BM_OpenLargeBmp)->Unit(benchmark::kMillisecond);

void BM_OpenLargePng(benchmark::State& state) {
    static const std::string name = write_large_png();
    open_file(state, name);
}
BENCHMARK(BM_OpenLargePng)->Unit(benchmark::kMillisecond);

// A baseline 4:2:0 JPEG at quality 90 through libjpeg's encoder, in memory.
std::vector<std::uint8_t> large_jpeg() {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);  // the default error_exit ends the program
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = kLargeWidth;
    info.image_height = kLargeHeight;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<std::uint8_t> row(std::size_t(kLargeWidth) * 3);
    while (info.next_scanline < info.image_height) {
        const int y = int(info.next_scanline);
        for (int x = 0; x < kLargeWidth; ++x)
            for (int c = 0; c < 3; ++c)
                row[std::size_t(x) * 3 + std::size_t(c)] = channel(x, y, c);
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    std::vector<std::uint8_t> file(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return file;
}

// Decoding a 6000 x 4000 JPEG already in memory into the box's preview, on 1 or 2 threads.
void BM_DecodeLargeJpeg(benchmark::State& state) {
    static const std::vector<std::uint8_t> file = large_jpeg();
    const JpegThreads threads = state.range(0) == 1 ? JpegThreads::One : JpegThreads::Two;
    for (auto _ : state) {
        PictureBuilder builder(Kind::JpegImage);
        decode_jpeg_with(MemorySource(file), {}, builder, threads);
        Picture picture = builder.finish();
        benchmark::DoNotOptimize(picture.painted->pixels.data());
    }
}
BENCHMARK(BM_DecodeLargeJpeg)->ArgName("threads")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

Image large_image() {
    Image image;
    image.width = kLargeWidth;
    image.height = kLargeHeight;
    image.pixels.resize(std::size_t(kLargeWidth) * kLargeHeight);
    for (int y = 0; y < kLargeHeight; ++y)
        for (int x = 0; x < kLargeWidth; ++x)
            image.at(x, y) = rgba(channel(x, y, 0), channel(x, y, 1), channel(x, y, 2));
    return image;
}

// Painting a 6000 x 4000 opaque picture row by row, as a reader hands it over: the
// area-averaging shrink to 176 x 117.
void BM_PaintShrink6000x4000(benchmark::State& state) {
    static const Image image = large_image();
    for (auto _ : state) {
        ImagePainter painter(ImageHeader{image.width, image.height, false, 24}, false);
        for (int y = 0; y < image.height; ++y)
            painter.row(y, &image.pixels[std::size_t(y) * std::size_t(image.width)], nullptr);
        const PaintedImage painted = painter.finish();
        benchmark::DoNotOptimize(painted.pixels.data());
    }
}
BENCHMARK(BM_PaintShrink6000x4000)->Unit(benchmark::kMillisecond);

// The whole export of a painted box: 220 rows of pixel reads and packing, the temporary
// file, fsync and rename.
void BM_ExportFrame(benchmark::State& state) {
    ImageBox box;
    Image image = Image::blank(176, 220);
    for (int y = 0; y < 220; ++y)
        for (int x = 0; x < 176; ++x)
            image.at(x, y) = rgba(channel(x, y, 0), channel(x, y, 1), channel(x, y, 2));
    box.set_picture(picture_from_images(Kind::PortableNetworkGraphic, {image}));
    box.paint();
    const std::string name = (work_folder() / "frame.rgb565").string();
    for (auto _ : state)
        export_frame_file(box, name);
}
BENCHMARK(BM_ExportFrame)->Unit(benchmark::kMicrosecond);

// The export's own work without the file system: written to /dev/null in place.
void BM_ExportFrameToNull(benchmark::State& state) {
    ImageBox box;
    box.set_picture(picture_from_images(Kind::JpegImage, {large_image()}));
    box.paint();
    for (auto _ : state)
        export_frame_file(box, "/dev/null");
}
BENCHMARK(BM_ExportFrameToNull)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(work_folder(), ignored);
    return 0;
}
