#include "core/formats/jpeg.h"

#include <algorithm>
#include <bit>
#include <condition_variable>
#include <csetjmp>
#include <cstdio>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

#include "core/error.h"
#include "core/exif.h"

namespace velmora {
namespace {

// A grayscale picture is held with this many shades (the one-pass quantizer's palette).
constexpr int kGreyShades = 236;
// A hostile progressive file repeats scans over a large image: each scan costs a pass
// over every block, so a few hundred of them take minutes. Real files have about ten and
// rarely more than a few dozen. The cap shrinks with the image so that the scans' total
// work stays near kScanWork block passes (a second or two), but never below kMinScans.
constexpr std::uint64_t kScanWork = 1ull << 25;
constexpr std::uint64_t kMinScans = 32;
constexpr std::uint64_t kMaxScans = 1000;
// The decoder's own working memory (progressive coefficients, buffers), beyond the picture.
constexpr long kMaxDecoderMemory = 512L << 20;

// Our pixels are 0xAABBGGRR; libjpeg writes bytes, so the byte order of that word decides
// which of its four-byte layouts to ask for. The fourth byte is always 0xFF.
constexpr J_COLOR_SPACE kPixelColorSpace =
    std::endian::native == std::endian::little ? JCS_EXT_RGBA : JCS_EXT_ABGR;

// How much of the file a decoder reads at a time, at most: a smaller file takes a buffer
// of its own size, since fresh memory costs more than the reads it would save.
constexpr std::size_t kInputChunk = std::size_t(64) << 10;

// The file, read in pieces through this source manager from the decoder's own position,
// so that two decoders can read one file side by side.
struct FileInput {
    jpeg_source_mgr manager;
    const ByteSource* file;
    std::uint64_t position;
    std::vector<JOCTET> buffer;
};

// libjpeg is C: its errors cannot be C++ exceptions. error_exit jumps back to the
// setjmp of the function that called into it; those functions hold no C++ objects.
struct Decoder {
    jpeg_decompress_struct info;
    jpeg_error_mgr errors;
    jpeg_progress_mgr progress;
    FileInput input;
    std::jmp_buf jump;
    int max_scans;
};

Decoder& decoder_of(j_common_ptr info) { return *static_cast<Decoder*>(info->client_data); }
FileInput& input_of(j_decompress_ptr info) { return decoder_of(reinterpret_cast<j_common_ptr>(info)).input; }

void start_input(j_decompress_ptr) {}
void end_input(j_decompress_ptr) {}

// Past the end of the file, as libjpeg's memory source does: a warning and an end
// marker, so that a file cut short decodes as far as it goes.
boolean fill_input(j_decompress_ptr info) {
    FileInput& input = input_of(info);
    std::size_t got = 0;
    bool failed = false;
    try {
        got = input.file->read_at(input.position, input.buffer);
    } catch (const Error&) {
        failed = true;
    }
    if (failed)
        ERREXIT(info, JERR_FILE_READ);  // outside the handler: it does not return
    if (got == 0) {
        static const JOCTET kEnd[] = {0xFF, JPEG_EOI};
        WARNMS(info, JWRN_JPEG_EOF);
        input.manager.next_input_byte = kEnd;
        input.manager.bytes_in_buffer = sizeof kEnd;
        return TRUE;
    }
    input.position += got;
    input.manager.next_input_byte = input.buffer.data();
    input.manager.bytes_in_buffer = got;
    return TRUE;
}

// Skipped bytes inside the file are not read. A skip past its end goes through the end
// markers that fill_input makes, as with libjpeg's memory source.
void skip_input(j_decompress_ptr info, long count) {
    FileInput& input = input_of(info);
    if (count <= 0)
        return;
    auto bytes = std::size_t(count);
    if (bytes > input.manager.bytes_in_buffer) {
        bytes -= input.manager.bytes_in_buffer;
        input.manager.bytes_in_buffer = 0;
        const std::uint64_t left = input.file->size() - std::min(input.position, input.file->size());
        if (bytes <= left) {
            input.position += bytes;
            return;
        }
        bytes -= std::size_t(left);
        input.position += left;
        while (bytes > input.manager.bytes_in_buffer) {
            bytes -= input.manager.bytes_in_buffer;
            fill_input(info);
        }
    }
    input.manager.next_input_byte += bytes;
    input.manager.bytes_in_buffer -= bytes;
}

[[noreturn]] void on_error(j_common_ptr info) { std::longjmp(decoder_of(info).jump, 1); }
void on_message(j_common_ptr, int) {}  // warnings: damage the decoder works around
void on_output(j_common_ptr) {}

void on_progress(j_common_ptr info) {
    if (reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > decoder_of(info).max_scans)
        on_error(info);
}

// Each step below returns false when libjpeg reported an error.

bool begin_decode(Decoder* decoder, const ByteSource& file) {
    decoder->info.err = jpeg_std_error(&decoder->errors);
    decoder->errors.error_exit = on_error;
    decoder->errors.emit_message = on_message;
    decoder->errors.output_message = on_output;
    decoder->info.client_data = decoder;  // kept by jpeg_create_decompress
    decoder->max_scans = int(kMaxScans);  // until the image size is known
    if (setjmp(decoder->jump))
        return false;
    jpeg_create_decompress(&decoder->info);
    decoder->info.mem->max_memory_to_use = kMaxDecoderMemory;
    decoder->progress.progress_monitor = on_progress;
    decoder->info.progress = &decoder->progress;
    decoder->input.file = &file;
    decoder->input.manager.init_source = start_input;
    decoder->input.manager.fill_input_buffer = fill_input;
    decoder->input.manager.skip_input_data = skip_input;
    decoder->input.manager.resync_to_restart = jpeg_resync_to_restart;
    decoder->input.manager.term_source = end_input;
    decoder->info.src = &decoder->input.manager;
    // The Exif segment, for the orientation it states.
    jpeg_save_markers(&decoder->info, JPEG_APP0 + 1, 0xFFFF);
    jpeg_read_header(&decoder->info, TRUE);
    return true;
}

bool plan_output(Decoder* decoder) {
    if (setjmp(decoder->jump))
        return false;
    jpeg_calc_output_dimensions(&decoder->info);
    return true;
}

bool start_decode(Decoder* decoder) {
    if (setjmp(decoder->jump))
        return false;
    jpeg_start_decompress(&decoder->info);
    return true;
}

// Decodes up to `count` rows into `rows`; the number decoded, or -1 when libjpeg
// reported an error.
int decode_rows(Decoder* decoder, JSAMPROW* rows, JDIMENSION count) {
    if (setjmp(decoder->jump))
        return -1;
    return int(jpeg_read_scanlines(&decoder->info, rows, count));
}

bool skip_rows(Decoder* decoder, JDIMENSION count) {
    if (setjmp(decoder->jump))
        return false;
    return jpeg_skip_scanlines(&decoder->info, count) == count;
}

bool finish_decode(Decoder* decoder) {
    if (setjmp(decoder->jump))
        return false;
    jpeg_finish_decompress(&decoder->info);
    return true;
}

class DecoderGuard {
public:
    explicit DecoderGuard(Decoder& decoder) : decoder_(decoder) {}
    ~DecoderGuard() { jpeg_destroy_decompress(&decoder_.info); }
    DecoderGuard(const DecoderGuard&) = delete;
    DecoderGuard& operator=(const DecoderGuard&) = delete;

private:
    Decoder& decoder_;
};

int scan_cap(const jpeg_decompress_struct& info) {
    std::uint64_t blocks = 1;
    for (int c = 0; c < info.num_components; ++c)
        blocks += std::uint64_t(info.comp_info[c].width_in_blocks) * info.comp_info[c].height_in_blocks;
    return int(std::clamp(kScanWork / blocks, kMinScans, kMaxScans));
}

std::uint8_t product_255(unsigned a, unsigned b) { return std::uint8_t((a * b + 127) / 255); }

// Palette indices, one byte per pixel at the start of the row; widened from the right so
// that no index is overwritten before it is read.
void widen_indices(std::uint32_t* row, std::size_t width, const std::uint32_t (&shades)[256]) {
    const auto* indices = reinterpret_cast<const std::uint8_t*>(row);
    for (std::size_t x = width; x-- > 0;)
        row[x] = shades[indices[x]];
}

// Adobe's files store CMYK inverted (0 is full ink), so red = (1 - C)(1 - K) is just the
// product of the stored values.
void cmyk_to_rgb(std::uint32_t* row, std::size_t width, bool inverted) {
    for (std::size_t x = 0; x < width; ++x) {
        const auto* ink = reinterpret_cast<const std::uint8_t*>(&row[x]);
        unsigned c = ink[0], m = ink[1], y = ink[2], k = ink[3];
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        row[x] = rgba(product_255(c, k), product_255(m, k), product_255(y, k));
    }
}

// One decoder set up for our output: the header read and judged and the output format
// chosen; start() starts decompression (its buffers made). Throws Error("JPEG error") on
// every failure.
class JpegDecoder {
public:
    JpegDecoder(const ByteSource& file, const Limits& limits) : guard_(decoder_) {
        decoder_.input.buffer.resize(std::size_t(std::clamp<std::uint64_t>(file.size(), 1, kInputChunk)));
        if (!begin_decode(&decoder_, file))
            throw Error("JPEG error");
        jpeg_decompress_struct& info = decoder_.info;
        check_picture_size(info.image_width, info.image_height, limits);
        // libjpeg fills what a file cut short leaves out, so a few hundred bytes could claim
        // a gigabyte of picture. With Huffman coding every block of the first component
        // costs at least one bit (its DC code); arithmetic coding can be denser and is not
        // judged.
        if (!info.arith_code && info.num_components > 0 &&
            std::uint64_t(info.comp_info[0].width_in_blocks) * info.comp_info[0].height_in_blocks >
                std::uint64_t(file.size()) * 8)
            throw Error("JPEG error");
        decoder_.max_scans = scan_cap(info);
        for (jpeg_saved_marker_ptr marker = info.marker_list; marker && !exif_orientation_; marker = marker->next)
            exif_orientation_ = exif_orientation_of_app1({marker->data, marker->data_length});
        grey_ = info.num_components == 1;
        cmyk_ = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
        if (grey_) {
            info.quantize_colors = TRUE;
            info.desired_number_of_colors = kGreyShades;
            info.two_pass_quantize = FALSE;
        } else {
            info.out_color_space = cmyk_ ? JCS_CMYK : kPixelColorSpace;
        }
        if (!plan_output(&decoder_))
            throw Error("JPEG error");
    }
    JpegDecoder(const JpegDecoder&) = delete;
    JpegDecoder& operator=(const JpegDecoder&) = delete;

    void start() {
        jpeg_decompress_struct& info = decoder_.info;
        if (!start_decode(&decoder_))
            throw Error("JPEG error");
        if (grey_) {
            for (int i = 0; i < info.actual_number_of_colors; ++i) {
                const std::uint8_t v = info.colormap[0][i];
                shades_[i] = rgba(v, v, v);
            }
        }
    }

    const jpeg_decompress_struct& info() const { return decoder_.info; }
    ImageHeader header() const {
        return {int(decoder_.info.output_width), int(decoder_.info.output_height), false, grey_ ? 8 : 24,
                exif_orientation_};
    }
    // Rows are identical whichever decoder makes them only where no state runs across
    // them: the grey quantizer's error diffusion does, and a progressive file is decoded
    // whole before its first row.
    bool can_split() const { return !grey_ && !decoder_.info.progressive_mode; }

    void skip_to(JDIMENSION row) {
        if (!skip_rows(&decoder_, row - decoder_.info.output_scanline))
            throw Error("JPEG error");
    }

    // Decodes rows from the current one up to `end` into the sink; every output format
    // fits in the four bytes of a pixel, so rows are decoded in place. libjpeg makes at
    // most rec_outbuf_height rows per call: a larger buffer would be fresh memory for
    // nothing, and fresh pages cost more than decoding them.
    void decode_until(JDIMENSION end, ImageSink& sink) {
        jpeg_decompress_struct& info = decoder_.info;
        const std::size_t width = info.output_width;
        const auto batch = JDIMENSION(std::clamp(info.rec_outbuf_height, 1, kMaxBatch));
        if (pixels_.empty())
            pixels_.resize(width * batch);
        JSAMPROW rows[kMaxBatch];
        for (JDIMENSION i = 0; i < batch; ++i)
            rows[i] = reinterpret_cast<JSAMPROW>(pixels_.data() + i * width);
        while (info.output_scanline < end) {
            const int first = int(info.output_scanline);
            const int count = decode_rows(&decoder_, rows, std::min(batch, end - info.output_scanline));
            if (count <= 0)
                throw Error("JPEG error");
            for (int i = 0; i < count; ++i) {
                std::uint32_t* row = pixels_.data() + std::size_t(i) * width;
                if (grey_)
                    widen_indices(row, width, shades_);
                else if (cmyk_)
                    cmyk_to_rgb(row, width, info.saw_Adobe_marker);
                sink.row(first + i, row);
            }
        }
    }

    void finish() {
        if (!finish_decode(&decoder_))
            throw Error("JPEG error");
    }

private:
    Decoder decoder_{};
    DecoderGuard guard_;  // destroying a never-created decoder is a no-op
    bool grey_ = false, cmyk_ = false;
    int exif_orientation_ = 0;
    std::uint32_t shades_[256] = {};  // the quantizer's palette
    static constexpr int kMaxBatch = 16;
    std::vector<std::uint32_t> pixels_;  // the rows of one decode_rows call
};

// Below this many pixels a second thread costs more than it saves.
constexpr std::uint64_t kSplitPixels = std::uint64_t(1) << 20;

// A WebAssembly build without threads cannot start one (std::thread throws there): one
// decoder then makes every row, and the rows are the same.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool kThreadsAvailable = false;
#else
constexpr bool kThreadsAvailable = true;
#endif

// Where the top decoder's rows end and the bottom decoder's begin. The bottom decoder
// skips (entropy decoding only) and, after each skip, chooses whether to stop there: once
// the rows left below it are no more than the rows the top decoder still has to make to
// reach it, both finish at about the same time whatever each row costs. libjpeg-turbo
// decodes the last iMCU row of every skip in full (smooth upsampling needs it as
// context), so the skips are long while the balance is far and shorten as it nears.
// The top decoder never goes past the bottom decoder's skip, so every row is made by
// exactly one of them, whatever the timing. Where the top decoder catches up with the
// skip, skipping is no faster than decoding: the top decoder then makes every row and
// the bottom one stops.
class SplitPoint {
public:
    // The bottom decoder skips at least `first` rows: the top decoder may make those at
    // once. A fixed split is never taken over.
    SplitPoint(JDIMENSION height, JDIMENSION first, bool fixed)
        : height_(height), skipped_(first), may_take_over_(!fixed) {}

    // The top decoder: the end of the rows it may make now, after it has made `done`;
    // waits while it has made all it may and the split is still open. At `done` equal to
    // the returned end, the split is final.
    JDIMENSION top_end(JDIMENSION done) {
        std::unique_lock lock(mutex_);
        top_done_ = done;
        if (may_take_over_ && !final_ && done >= skipped_) {
            taken_over_ = final_ = true;
            skipped_ = height_;
        }
        changed_.wait(lock, [&] { return final_ || skipped_ > done; });
        return skipped_;
    }
    // The bottom decoder has skipped `skipped` rows, a whole number of iMCU rows of
    // `unit` rows: how many more it skips before it asks again, 0 when it stops skipping
    // and makes the rows from there on; nullopt when the top decoder makes every row.
    std::optional<JDIMENSION> bottom_skipped(JDIMENSION skipped, JDIMENSION unit) {
        std::lock_guard lock(mutex_);
        if (taken_over_)
            return std::nullopt;
        skipped_ = skipped;
        const std::uint64_t balanced_twice = std::uint64_t(height_) + top_done_;
        final_ = std::uint64_t(2) * skipped >= balanced_twice || std::uint64_t(skipped) + unit >= height_;
        changed_.notify_one();
        if (final_)
            return 0;
        // Two thirds of the way to the balance: with the top decoder standing still a
        // third would be left, so no skip goes past it.
        const JDIMENSION toward = JDIMENSION((balanced_twice - std::uint64_t(2) * skipped) / 3 / unit * unit);
        const JDIMENSION room = (height_ - unit - skipped) / unit * unit;
        return std::max(unit, std::min(toward, room));
    }
    // The bottom decoder failed: the top stops where it is allowed now.
    void bottom_failed() {
        std::lock_guard lock(mutex_);
        final_ = true;
        changed_.notify_one();
    }
    bool taken_over() {
        std::lock_guard lock(mutex_);
        return taken_over_;
    }

private:
    const JDIMENSION height_;
    std::mutex mutex_;
    std::condition_variable changed_;
    JDIMENSION skipped_, top_done_ = 0;
    const bool may_take_over_;
    bool final_ = false, taken_over_ = false;
};

// Two decoders read the same file: `top` (not started yet) makes the top rows and stops;
// a second one skips them (libjpeg-turbo still decodes their entropy data, so the rows
// below come out exactly as in a full decode) and makes the rest to the end of the file.
// The second one is on its way before the first one makes its buffers.
void decode_in_two(JpegDecoder& top, const ByteSource& file, const Limits& limits, ImageSink& sink,
                   ImageSink& part, std::optional<JDIMENSION> fixed_split) {
    const jpeg_decompress_struct& info = top.info();
    const JDIMENSION height = info.output_height;
    const JDIMENSION step = JDIMENSION(info.max_v_samp_factor) * JDIMENSION(info.min_DCT_scaled_size);
    // The split is never above the middle: with the top decoder no further than the
    // bottom one's skip, stopping there never leaves the bottom decoder more rows.
    const JDIMENSION first = fixed_split ? std::min(*fixed_split, height) : height / 2 / step * step;
    SplitPoint split(height, first, fixed_split.has_value());
    std::exception_ptr bottom_error;
    std::thread bottom([&] {
        try {
            JpegDecoder decoder(file, limits);
            decoder.start();
            decoder.skip_to(first);
            JDIMENSION skipped = first;
            std::optional<JDIMENSION> more;
            while ((more = split.bottom_skipped(skipped, fixed_split ? height : step)) && *more > 0) {
                decoder.skip_to(skipped + *more);
                skipped += *more;
            }
            if (more) {
                decoder.decode_until(height, part);
                decoder.finish();
            }
        } catch (...) {
            bottom_error = std::current_exception();
            split.bottom_failed();
        }
    });
    std::exception_ptr top_error;
    try {
        top.start();
        constexpr JDIMENSION kRowsBetweenReports = 32;
        for (JDIMENSION end; (end = split.top_end(info.output_scanline)) > info.output_scanline;)
            top.decode_until(std::min(end, info.output_scanline + kRowsBetweenReports), sink);
        if (info.output_scanline == height)
            top.finish();
    } catch (...) {
        top_error = std::current_exception();
    }
    bottom.join();
    if (top_error)
        std::rethrow_exception(top_error);
    // Rows that the top decoder made whole cannot fail in the other.
    if (bottom_error && !split.taken_over())
        std::rethrow_exception(bottom_error);
}

void decode(const ByteSource& file, const Limits& limits, ImageSink& sink, JpegThreads threads,
            std::optional<JDIMENSION> fixed_split) {
    JpegDecoder top(file, limits);
    const ImageHeader header = top.header();
    sink.begin(header);
    const std::uint64_t pixels = std::uint64_t(header.width) * std::uint64_t(header.height);
    const bool two = threads == JpegThreads::Two || (threads == JpegThreads::Automatic && pixels >= kSplitPixels);
    ImageSink* part = kThreadsAvailable && two && top.can_split() && header.height >= 2 ? sink.split() : nullptr;
    if (part) {
        decode_in_two(top, file, limits, sink, *part, fixed_split);
        sink.join();
    } else {
        top.start();
        top.decode_until(top.info().output_height, sink);
        top.finish();
    }
    sink.end();
}

}  // namespace

void check_jpeg(const ByteSource&) {}

void decode_jpeg(const ByteSource& file, const Limits& limits, ImageSink& sink) {
    decode_jpeg_with(file, limits, sink, JpegThreads::Automatic);
}

void decode_jpeg_with(const ByteSource& file, const Limits& limits, ImageSink& sink, JpegThreads threads) {
    decode(file, limits, sink, threads, std::nullopt);
}

void decode_jpeg_split_at(const ByteSource& file, const Limits& limits, ImageSink& sink, int row) {
    decode(file, limits, sink, JpegThreads::Two, JDIMENSION(std::max(row, 0)));
}

}  // namespace velmora
