/*
 * Decodes every other image of a GIF on a worker thread that has its own cursor and giflib handle,
 * so its place in the file is independent of the caller's. The worker takes a free buffer, fills
 * it without holding the lock and queues it under its image number; take() lends it to the caller
 * and puts the buffer lent before back on the free list. One mutex guards the free list, the queue
 * and the two flags, and one condition variable wakes both sides.
 */
#include "core/animation/gif_ahead.h"

#include <system_error>

#include "core/animation/gif_reading.h"
#include "core/byte_cursor.h"

namespace velmora {
namespace {

// A WebAssembly build without threads cannot start one (std::thread throws there).
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool kThreadsAvailable = false;
#else
constexpr bool kThreadsAvailable = true;
#endif

}  // namespace

std::unique_ptr<GifAheadDecoder> GifAheadDecoder::start(const ByteSource& file, std::uint64_t canvas_pixels,
                                                        std::uint64_t first) {
    if (!kThreadsAvailable)
        return nullptr;
    // When the thread cannot start, the constructor throws and the destructor does not run, so
    // join() is not called on a thread that never existed.
    try {
        return std::make_unique<GifAheadDecoder>(file, canvas_pixels, first);
    } catch (const std::system_error&) {
        return nullptr;  // no thread to be had: the caller decodes every image
    }
}

// The thread reads through the reference, so the file must outlive this object.
GifAheadDecoder::GifAheadDecoder(const ByteSource& file, std::uint64_t canvas_pixels, std::uint64_t first)
    : canvas_pixels_(canvas_pixels), first_(first), worker_([this, &file] { run(file); }) {}

// Cancellation is looked at only in free_buffer(), so joining waits for an image in progress to be
// finished.
GifAheadDecoder::~GifAheadDecoder() {
    {
        const std::lock_guard lock(mutex_);
        cancelled_ = true;
    }
    changed_.notify_all();
    worker_.join();
}

const std::vector<std::uint8_t>* GifAheadDecoder::take(std::uint64_t image) {
    std::unique_lock lock(mutex_);
    if (held_ >= 0) {
        free_.push_back(held_);
        held_ = -1;
        changed_.notify_all();
    }
    for (;;) {
        // The queue is looked at before the finished flag, so images decoded before the reader
        // stopped are still delivered.
        changed_.wait(lock, [&] { return !decoded_.empty() || finished_; });
        if (decoded_.empty())
            return nullptr;
        const Decoded front = decoded_.front();
        // The queue is in increasing order, so a later image in front means this one will not
        // come. It stays queued: with 6 in front, take(4) returns null and take(6) still finds it.
        if (front.image > image)
            return nullptr;
        decoded_.pop_front();
        if (front.image < image) {  // an image the caller had no need of (an empty one)
            if (front.buffer >= 0) {
                free_.push_back(front.buffer);
                changed_.notify_all();
            }
            continue;
        }
        held_ = front.buffer;
        return held_ >= 0 ? &buffers_[std::size_t(held_)] : nullptr;
    }
}

void GifAheadDecoder::run(const ByteSource& file) {
    try {
        decode_all(file);
    } catch (...) {
        // Whatever stopped this reader, the caller decodes the images left itself.
    }
    // This runs after a failure too: a take() waiting on an empty queue is woken for good only by
    // an image or this flag.
    const std::lock_guard lock(mutex_);
    finished_ = true;
    changed_.notify_all();
}

int GifAheadDecoder::free_buffer() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !free_.empty() || cancelled_; });
    if (cancelled_)
        return -1;
    // Once off the free list the buffer is the worker's alone, which is why it can be filled
    // without the lock.
    const int buffer = free_.back();
    free_.pop_back();
    return buffer;
}

void GifAheadDecoder::hand_over(Decoded decoded) {
    const std::lock_guard lock(mutex_);
    decoded_.push_back(decoded);
    changed_.notify_all();
}

void GifAheadDecoder::decode_all(const ByteSource& source) {
    ByteCursor cursor(source);
    const GifHandle handle = open_gif(cursor);
    GifFileType* gif = handle.get();
    for (std::uint64_t image = 0;;) {
        if (image > 0 && cursor.at_end())
            return;
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR)
            return;
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif, &code, &block) == GIF_ERROR)
                return;
            while (block)
                if (DGifGetExtensionNext(gif, &block) == GIF_ERROR)
                    return;
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE)
            return;
        // What giflib cannot read: an image of no size is passed over; one of wide codes,
        // and those after it, are left to the caller.
        const auto layout = peek_gif_image(cursor);
        if (layout && layout->kind == GifImageKind::WideCodes)
            return;
        if (layout && layout->kind == GifImageKind::Empty) {
            pass_empty_gif_image(cursor, *layout);
            // An entry without a buffer lets take() answer null at once rather than wait for a
            // later image.
            if (decodes(image))
                hand_over({image, -1});
            ++image;
            continue;
        }
        if (DGifGetImageDesc(gif) == GIF_ERROR)
            return;
        GifFreeSavedImages(gif);
        gif->ImageCount = 0;
        const std::uint64_t pixels = std::uint64_t(gif->Image.Width) * std::uint64_t(gif->Image.Height);
        if (!decodes(image) || pixels == 0 || pixels > canvas_pixels_) {
            if (decodes(image))
                hand_over({image, -1});
            if (!skip_gif_image_data(gif))
                return;
        } else {
            const int buffer = free_buffer();
            if (buffer < 0)
                return;
            auto& indices = buffers_[std::size_t(buffer)];
            indices.resize(pixels);
            // The whole image in one call: giflib reads its rows as one run of pixels.
            if (DGifGetLine(gif, indices.data(), int(pixels)) == GIF_ERROR) {
                // The buffer and the entry change under one lock; hand_over() cannot be called
                // while it is held, as it locks the same mutex.
                const std::lock_guard lock(mutex_);
                free_.push_back(buffer);
                decoded_.push_back({image, -1});
                changed_.notify_all();
                return;
            }
            hand_over({image, buffer});
        }
        ++image;
    }
}

}  // namespace velmora
