#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <jpeglib.h>

#include "core/error.h"
#include "support/read_image.h"
#include "core/open_picture.h"
#include "support/error_message.h"
#include "support/test_files.h"

namespace velmora {
namespace {

using testing::read_bytes;
using testing::testdata;

std::string error_of_reading(const std::vector<std::uint8_t>& file, const Limits& limits = {}) {
    return testing::error_message([&] {
        check_jpeg(MemorySource(file));
        read_jpeg(file, limits);
    });
}

Image read_jpeg_file(const std::string& name) { return read_jpeg(read_bytes(testdata("jpeg/" + name)), {}); }

TEST(Jpeg, ColourDecodeEqualsTheLibrarysOwnDecoder) {
    // djpeg with its defaults: accurate integer IDCT and fancy upsampling.
    const Image image = read_jpeg_file("libjpeg-turbo/testorig.jpg");
    const Image reference = read_pnm(read_bytes(testdata("jpeg/generated/testorig.jpg.djpeg.ppm")), {});
    ASSERT_EQ(image.width, 227);
    ASSERT_EQ(image.height, 149);
    EXPECT_EQ(image.bits_per_pixel, 24);
    EXPECT_FALSE(image.has_alpha);
    EXPECT_EQ(image.pixels, reference.pixels);  // alpha bytes 0xFF on both sides
}

TEST(Jpeg, GreyscaleGoesThroughTheOnePassQuantizerWithDithering) {
    // djpeg -colors 236 -onepass -dither fs
    const Image image = read_jpeg_file("generated/testorig-gray.jpg");
    const Image reference = read_pnm(read_bytes(testdata("jpeg/generated/testorig-gray.jpg.djpeg-236.pgm")), {});
    EXPECT_EQ(image.pixels, reference.pixels);
}

TEST(Jpeg, GreyscaleHoldsAtMost236Shades) {
    for (const char* name : {"generated/testorig-gray.jpg", "generated/testorig-gray-progressive.jpg",
                             "pillow/hopper_gray.jpg", "jpeg-decoder/reftest/grayscale_large.jpg"}) {
        const Image image = read_jpeg_file(name);
        EXPECT_EQ(image.bits_per_pixel, 8) << name;
        std::set<std::uint32_t> shades;
        for (std::uint32_t pixel : image.pixels) {
            const std::uint32_t red = pixel & 0xFF;
            ASSERT_EQ(pixel, 0xFF000000u | red << 16 | red << 8 | red) << name;  // grey and opaque
            shades.insert(pixel);
        }
        EXPECT_LE(shades.size(), 236u) << name;
    }
    // The 236 levels are spread over the whole range: a 256-shade picture uses nearly all.
    const Image hopper = read_jpeg_file("pillow/hopper_gray.jpg");
    EXPECT_EQ(std::set<std::uint32_t>(hopper.pixels.begin(), hopper.pixels.end()).size(), 236u);
}

TEST(Jpeg, CorpusFilesThatLibjpegDecodesOpen) {
    const char* accepted[] = {
        "generated/testorig-411.jpg", "generated/testorig-420-optimized.jpg", "generated/testorig-420-progressive.jpg",
        "generated/testorig-420-restart2B.jpg", "generated/testorig-422.jpg", "generated/testorig-440.jpg",
        "generated/testorig-444-progressive-restart.jpg", "generated/testorig-444-restart1row.jpg",
        "generated/testorig-444.jpg", "generated/testorig-rgb.jpg",
        // Damage the decoder works around (warnings) does not fail the opening.
        "generated/testorig-truncated-3000.jpg", "generated/testorig-progressive-truncated-2000.jpg",
        "libjpeg-turbo/testimgari.jpg", "pillow/truncated_jpeg.jpg", "pillow/junk_jpeg_header.jpg",
        "pillow/jpeg_ff00_header.jpg", "pillow/truncated_app14.jpg", "jpeg-decoder/reftest/mjpeg.jpg",
        "jpeg-decoder/reftest/partial_progressive.jpg", "jpeg-decoder/reftest/progressive-missing-dc.jpg",
        "jpeg-decoder/reftest/extraneous-data.jpg", "jpeg-decoder/crashtest/dc-predictor-overflow.jpg",
        "jpeg-decoder/crashtest/subtract-with-overflow.jpg", "jpeg-decoder/crashtest/multiple-0xff-before-eoi.jpg",
    };
    for (const char* name : accepted) {
        const std::string message = error_of_reading(read_bytes(testdata(std::string("jpeg/") + name)));
        EXPECT_EQ(message, "") << name;
    }
    // Every subsampling gives the same picture, give or take the compression.
    const Image reference = read_jpeg_file("generated/testorig-444.jpg");
    for (const char* name : {"generated/testorig-411.jpg", "generated/testorig-422.jpg", "generated/testorig-440.jpg",
                             "generated/testorig-420-progressive.jpg", "libjpeg-turbo/testimgari.jpg"}) {
        const Image image = read_jpeg_file(name);
        ASSERT_EQ(image.pixels.size(), reference.pixels.size()) << name;
        double total = 0;
        for (std::size_t i = 0; i < image.pixels.size(); ++i)
            for (int shift = 0; shift < 24; shift += 8)
                total += std::abs(int(image.pixels[i] >> shift & 0xFF) - int(reference.pixels[i] >> shift & 0xFF));
        EXPECT_LT(total / double(image.pixels.size() * 3), 4.0) << name;
    }
}

const std::uint8_t kSof0[] = {0xFF, 0xC0};

TEST(Jpeg, DecoderErrorsAreJpegError) {
    const char* rejected[] = {
        "generated/testorig-truncated-400.jpg",
        "libjpeg-turbo/monkey12.jpg",
        "jpeg-decoder/mozilla/jpg-size-6x6.jpg",  // PNG data
        "jpeg-decoder/reftest/jpeg_lossless_sel1.jpg",
        "jpeg-decoder/crashtest/invalid-prediction-shift.jpg",
        "jpeg-decoder/crashtest/empty.jpg",
        "jpeg-decoder/crashtest/missing-frame-image-1410.jpg",
        "jpeg-decoder/crashtest/missing-sof.jpg",
        "jpeg-decoder/crashtest/missing-sos.jpg",
        "jpeg-decoder/crashtest/invalid-dimensions.jpg",
        "jpeg-decoder/crashtest/null_height.jpg",
        "jpeg-decoder/crashtest/max_size.jpg",
        "jpeg-decoder/crashtest/derive-huffman-codes-overflow.jpg",
    };
    for (const char* name : rejected)
        EXPECT_EQ(error_of_reading(read_bytes(testdata(std::string("jpeg/") + name))), "JPEG error") << name;
    EXPECT_EQ(error_of_reading({0xFF}), "JPEG error");
    EXPECT_EQ(error_of_reading(read_bytes(testdata("pnm/generated/testorig-48x32.ppm"))), "JPEG error");
}

TEST(Jpeg, FileTooShortForItsBlocksIsRefused) {
    // A small file whose frame header claims 16384 x 16384: cut short, libjpeg would fill
    // a gigabyte of grey. One bit per 8 x 8 block is the least its data could hold.
    auto file = read_bytes(testdata("jpeg/generated/testorig-gray.jpg"));
    const auto sof = std::search(file.begin(), file.end(), std::begin(kSof0), std::end(kSof0));
    ASSERT_NE(sof, file.end());
    for (std::size_t i : {5, 7}) {
        sof[std::ptrdiff_t(i)] = 0x40;
        sof[std::ptrdiff_t(i) + 1] = 0x00;
    }
    EXPECT_EQ(error_of_reading(file), "JPEG error");
}

TEST(Jpeg, PictureLimitsAreCheckedBeforeDecoding) {
    Limits small;
    small.max_side = 200;
    const std::string message = error_of_reading(read_bytes(testdata("jpeg/libjpeg-turbo/testorig.jpg")), small);
    EXPECT_EQ(message.rfind("Picture too large", 0), 0u) << message;
}

// A progressive file whose last scan is repeated `extra` times: each copy is decoded
// again over the whole image.
std::vector<std::uint8_t> with_repeated_last_scan(const std::vector<std::uint8_t>& file, int extra) {
    std::size_t sos = 0, pos = 2;
    while (pos + 4 <= file.size() && file[pos] == 0xFF && file[pos + 1] != 0xD9) {
        const std::size_t length = std::size_t(file[pos + 2]) << 8 | file[pos + 3];
        std::size_t next = pos + 2 + length;
        if (file[pos + 1] == 0xDA) {
            sos = pos;
            while (next + 1 < file.size() &&
                   !(file[next] == 0xFF && file[next + 1] != 0 && (file[next + 1] & 0xF8) != 0xD0))
                ++next;
        }
        pos = next;
    }
    if (sos == 0 || pos + 2 > file.size() || file[pos + 1] != 0xD9)
        throw std::runtime_error("unexpected test file layout");
    std::vector<std::uint8_t> out(file.begin(), file.begin() + std::ptrdiff_t(pos));
    for (int i = 0; i < extra; ++i)
        out.insert(out.end(), file.begin() + std::ptrdiff_t(sos), file.begin() + std::ptrdiff_t(pos));
    out.insert(out.end(), file.begin() + std::ptrdiff_t(pos), file.end());
    return out;
}

TEST(Jpeg, ProgressiveFileWithEndlessScansIsRefused) {
    const auto file = read_bytes(testdata("jpeg/generated/testorig-420-progressive.jpg"));  // 10 scans
    // Repeated scans are damage the decoder works around, up to the cap for the size.
    EXPECT_EQ(error_of_reading(with_repeated_last_scan(file, 20)), "");
    EXPECT_EQ(error_of_reading(with_repeated_last_scan(file, 5000)), "JPEG error");
}

TEST(Jpeg, PngOrBmpDataNamedJpgFailsWithJpegError) {
    const std::string png = testdata("pngsuite/basn2c08.png");
    const std::string name = ::testing::TempDir() + "velmora_not_a_jpeg_" + std::to_string(::getpid()) + ".jpg";
    for (const std::string& source : {png, testdata("bmpsuite/g/pal1.bmp")}) {
        {
            const auto bytes = read_bytes(source);
            std::ofstream out(name, std::ios::binary);
            out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        }
        try {
            open_picture_file(name);
            ADD_FAILURE() << source << " opened";
        } catch (const Error& error) {
            EXPECT_STREQ(error.what(), "JPEG error") << source;
        }
    }
    std::remove(name.c_str());
}

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

// Two decoders, one making the top rows and one skipping them, give exactly the rows of
// one decoder, for every JPEG of the corpus (4:4:4, 4:2:2, 4:2:0, CMYK, restart markers,
// odd sizes, damaged files), wherever the split falls: balanced as they run, and at fixed
// rows on and off the iMCU rows, including none and all; a grey or progressive file keeps
// one decoder. A file that one decoder refuses is refused with the same message.
TEST(JpegCorpus, TwoDecodersGiveTheRowsOfOne) {
    std::size_t colour = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(testing::testdata("jpeg"))) {
        if (!entry.is_regular_file() || entry.path().extension() == ".md")
            continue;
        SCOPED_TRACE(entry.path().string());
        const auto file = testing::read_bytes(entry.path().string());
        auto decode = [&](auto how, std::string& message) {
            ImageCollector images;
            message = testing::error_message([&] { how(images); });
            return message.empty() ? images.images().at(0) : Image{};
        };
        std::string one_message;
        const Image one = decode([&](ImageSink& sink) { decode_jpeg_with(MemorySource(file), {}, sink, JpegThreads::One); },
                                 one_message);
        std::vector<std::function<void(ImageSink&)>> splits = {
            [&](ImageSink& sink) { decode_jpeg_with(MemorySource(file), {}, sink, JpegThreads::Two); }};
        for (const int row : {0, 1, one.height / 2, one.height / 2 + 5, one.height - 1, one.height})
            splits.push_back([&file, row](ImageSink& sink) { decode_jpeg_split_at(MemorySource(file), {}, sink, row); });
        for (const auto& split : splits) {
            std::string two_message;
            const Image two = decode(split, two_message);
            EXPECT_EQ(two_message, one_message);
            EXPECT_EQ(two.width, one.width);
            EXPECT_EQ(two.height, one.height);
            EXPECT_TRUE(two.pixels == one.pixels);
        }
        colour += one_message.empty() && one.bits_per_pixel == 24;
    }
    EXPECT_GT(colour, 10u);
}

// libjpeg-turbo keeps every routine in C where JSIMD_FORCENONE=1; it reads the variable when
// a thread first asks for its vector routines (the web build's choice reads it whenever a
// decoder is set up), so each decode runs in a thread of its own where there are threads.
Image decode_with_vector_routines(const std::vector<std::uint8_t>& file, bool vector, std::string& message) {
#ifdef _WIN32
    _putenv_s("JSIMD_FORCENONE", vector ? "0" : "1");
#else
    setenv("JSIMD_FORCENONE", vector ? "0" : "1", 1);
#endif
    ImageCollector images;
    auto decode = [&] {
        message = testing::error_message(
            [&] { decode_jpeg_with(MemorySource(file), {}, images, JpegThreads::One); });
    };
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    decode();
#else
    std::thread(decode).join();
#endif
#ifdef _WIN32
    _putenv_s("JSIMD_FORCENONE", "");
#else
    unsetenv("JSIMD_FORCENONE");
#endif
    return message.empty() ? images.images().at(0) : Image{};
}

// The decoder's vector routines (the inverse DCT, upsampling and colour conversion; in the
// web build our own, scripts/web-deps/libjpeg-turbo) give every pixel that its C routines
// give, for every sampling in the corpus (4:4:4, 4:2:2, 4:4:0, 4:2:0, 4:1:1, progressive,
// restart markers, widths that are no multiple of 16, tiny pictures), damaged files
// included.
TEST(JpegCorpus, VectorRoutinesGiveThePixelsOfTheCRoutines) {
    std::size_t compared = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(testing::testdata("jpeg"))) {
        if (!entry.is_regular_file() || entry.path().extension() == ".md")
            continue;
#ifndef __EMSCRIPTEN__
        // Two corrupt files drive the inverse DCT past its range, where libjpeg-turbo's
        // own x86 vector code wraps otherwise than its C code (which is why the web build,
        // exact to the C code, gives other frames for them).
        const std::string name = entry.path().filename().string();
        if (name == "dc-predictor-overflow.jpg" || name == "subtract-with-overflow.jpg")
            continue;
#endif
        SCOPED_TRACE(entry.path().string());
        const auto file = testing::read_bytes(entry.path().string());
        std::string c_message, vector_message;
        const Image c = decode_with_vector_routines(file, false, c_message);
        const Image vector = decode_with_vector_routines(file, true, vector_message);
        EXPECT_EQ(vector_message, c_message);
        EXPECT_EQ(vector.width, c.width);
        EXPECT_EQ(vector.height, c.height);
        EXPECT_TRUE(vector.pixels == c.pixels);
        compared += c_message.empty();
    }
    EXPECT_GT(compared, 50u);
}

// Every pair of Cb and Cr, each in a flat 8x8 block of a 4:4:4 file at quality 100 (which
// a flat block keeps exactly), with Y running through its range as well: the colour
// conversion's every rounding and limit.
std::vector<std::uint8_t> every_chroma_pair_jpeg() {
    constexpr int kBlocks = 256, kSide = kBlocks * 8;
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* bytes = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &bytes, &size);
    info.image_width = info.image_height = kSide;
    info.input_components = 3;
    info.in_color_space = JCS_YCbCr;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    for (int c = 0; c < 3; ++c)
        info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
    info.raw_data_in = TRUE;
    jpeg_start_compress(&info, TRUE);
    std::vector<std::vector<JSAMPLE>> planes(3 * 8, std::vector<JSAMPLE>(kSide));
    for (int band = 0; band < kBlocks; ++band) {
        JSAMPROW rows[3][8];
        for (int c = 0; c < 3; ++c) {
            for (int y = 0; y < 8; ++y) {
                for (int x = 0; x < kSide; ++x) {
                    const int cb = band, cr = x / 8;
                    planes[c * 8 + y][x] = JSAMPLE(c == 0 ? (cb * 7 + cr * 3 + 100) & 0xFF : c == 1 ? cb : cr);
                }
                rows[c][y] = planes[c * 8 + y].data();
            }
        }
        JSAMPARRAY components[3] = {rows[0], rows[1], rows[2]};
        jpeg_write_raw_data(&info, components, 8);
    }
    jpeg_finish_compress(&info);
    std::vector<std::uint8_t> file(bytes, bytes + size);
    jpeg_destroy_compress(&info);
    std::free(bytes);
    return file;
}

TEST(JpegCorpus, VectorColourConversionGivesTheColoursOfTheCRoutine) {
    const auto file = every_chroma_pair_jpeg();
    std::string c_message, vector_message;
    const Image c = decode_with_vector_routines(file, false, c_message);
    const Image vector = decode_with_vector_routines(file, true, vector_message);
    ASSERT_EQ(c_message, "");
    ASSERT_EQ(vector_message, "");
    ASSERT_EQ(c.width, 2048);
    ASSERT_EQ(c.height, 2048);
    // The flat blocks come back as written: the one with Cb = Cr = 128 is its Y, grey.
    EXPECT_EQ(c.pixels[std::size_t(128 * 8) * 2048 + 128 * 8], rgba(100, 100, 100));
    EXPECT_TRUE(vector.pixels == c.pixels);
}

}  // namespace
}  // namespace velmora
