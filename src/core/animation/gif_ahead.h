#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "core/byte_source.h"

namespace velmora {

// A second reader of a GIF file on a thread of its own, which decodes every other image
// (giflib's LZW decoding, the costly part) ahead of the caller, who reads the same file
// and composites every frame in order: the caller skips the data of the images this
// reader decoded and takes their indices. Images are counted from 0 in file order; the
// reader decodes first, first + 2, first + 4, ... and skips the others' data blocks.
//
// It never reports an error: where it cannot decode an image (bad data, an image larger
// than the canvas, a thread it cannot start), it hands over nothing for it and stops, and
// the caller decodes that image itself, meeting the error where it would have anyway.
// Memory: at most kBuffers images' indices, each no larger than the canvas.
class GifAheadDecoder {
public:
    // Returns null where no thread can be started (a WebAssembly build without threads).
    static std::unique_ptr<GifAheadDecoder> start(const ByteSource& file, std::uint64_t canvas_pixels,
                                                  std::uint64_t first);
    GifAheadDecoder(const ByteSource& file, std::uint64_t canvas_pixels, std::uint64_t first);
    ~GifAheadDecoder();
    GifAheadDecoder(const GifAheadDecoder&) = delete;
    GifAheadDecoder& operator=(const GifAheadDecoder&) = delete;

    bool decodes(std::uint64_t image) const { return image >= first_ && (image - first_) % 2 == 0; }
    // The image's indices, width x height of them in the order of its data (an interlaced
    // image's rows by pass), valid until the next take(); null when the reader did not
    // decode it. Waits for the reader. Images are taken in increasing order.
    const std::vector<std::uint8_t>* take(std::uint64_t image);

private:
    static constexpr int kBuffers = 3;
    struct Decoded {
        std::uint64_t image;
        int buffer;  // -1: not decoded
    };
    void run(const ByteSource& file);
    void decode_all(const ByteSource& file);
    // A free buffer for the next image; -1 once cancelled.
    int free_buffer();
    void hand_over(Decoded decoded);

    std::uint64_t canvas_pixels_;
    std::uint64_t first_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::uint8_t> buffers_[kBuffers];
    std::vector<int> free_ = {0, 1, 2};
    std::deque<Decoded> decoded_;
    int held_ = -1;
    bool finished_ = false;
    bool cancelled_ = false;
    std::thread worker_;  // last: started once everything above is made
};

}  // namespace velmora
