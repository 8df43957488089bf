/*
 * Streams an animated PNG to an output file chunk by chunk, holding the pixels of one frame at a
 * time. The constructor announces the frame count, each add writes a control chunk and the frame's
 * compressed rows, and finish closes the file. They must be called in that order, and the count
 * must be known beforehand because nothing already written is revisited. The first frame goes out
 * as ordinary image data, so a viewer without animation support still shows it. The output file is
 * held by reference and has to outlive the object.
 */
#include "core/animation/animated_preview.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <string>

#include "core/error.h"
#include "core/formats/png.h"

namespace velmora {
namespace {

void put_u32be(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.insert(out.end(), {std::uint8_t(value >> 24), std::uint8_t(value >> 16), std::uint8_t(value >> 8),
                           std::uint8_t(value)});
}

void put_u16be(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.insert(out.end(), {std::uint8_t(value >> 8), std::uint8_t(value)});
}

// Each row filtered with "up" (the byte above subtracted), which makes the still parts of
// a frame runs of zeros, then deflated.
std::vector<std::uint8_t> compressed_rows(const FrameWords& words, ColourOrder order) {
    constexpr std::size_t kRowBytes = std::size_t(kFrameWidth) * 3;
    // One extra byte per row holds the PNG filter type.
    std::vector<std::uint8_t> filtered((kRowBytes + 1) * kFrameHeight);
    // Zeros, because the filter treats the row above the first one as all zero.
    std::array<std::uint8_t, kRowBytes> above{};
    std::array<std::uint8_t, kRowBytes> row{};
    for (int y = 0; y < kFrameHeight; ++y) {
        for (int x = 0; x < kFrameWidth; ++x) {
            std::uint8_t red, green, blue;
            ColorToBytes(shown_colour(words[std::size_t(y) * kFrameWidth + std::size_t(x)], order), red, green, blue);
            row[std::size_t(x) * 3] = red;
            row[std::size_t(x) * 3 + 1] = green;
            row[std::size_t(x) * 3 + 2] = blue;
        }
        std::uint8_t* out = &filtered[std::size_t(y) * (kRowBytes + 1)];
        out[0] = 2;
        // The difference wraps modulo 256: 10 below 20 is stored as 246, and the decoder's
        // addition wraps back to 10.
        for (std::size_t i = 0; i < kRowBytes; ++i)
            out[i + 1] = std::uint8_t(row[i] - above[i]);
        above = row;
    }
    // compressBound gives the worst case, so the buffer is large enough; compress2 then overwrites
    // `size` with the length really used.
    uLongf size = compressBound(uLong(filtered.size()));
    std::vector<std::uint8_t> compressed(size);
    if (compress2(compressed.data(), &size, filtered.data(), uLong(filtered.size()), 6) != Z_OK)
        throw Error("Unable to encode the preview: out of memory");
    compressed.resize(size);
    return compressed;
}

}  // namespace

AnimatedPreview::AnimatedPreview(OutputFile& file, std::uint32_t frames) : file_(file), frames_(frames) {
    file_.write(kPngSignature);
    std::vector<std::uint8_t> header;
    put_u32be(header, kFrameWidth);
    put_u32be(header, kFrameHeight);
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB, deflate, no interlace
    chunk("IHDR", header);
    std::vector<std::uint8_t> control;
    put_u32be(control, frames);
    put_u32be(control, 0);  // played in a loop
    chunk("acTL", control);
}

void AnimatedPreview::add(const FrameWords& words, ColourOrder order, int delay_ms) {
    if (added_ >= frames_)
        throw Error("Unable to encode the preview: more frames than announced");
    std::vector<std::uint8_t> control;
    // Control and frame data chunks draw on one counter: the first frame uses 0, the second 1 and
    // 2, the third 3 and 4.
    put_u32be(control, sequence_++);
    put_u32be(control, kFrameWidth);
    put_u32be(control, kFrameHeight);
    // Offsets x and y are zero because each frame covers the whole picture.
    put_u32be(control, 0);
    put_u32be(control, 0);
    // Milliseconds while they fit in the 16-bit numerator, hundredths beyond.
    const auto delay = std::uint32_t(std::max(delay_ms, 0));
    if (delay <= 65535) {
        put_u16be(control, delay);
        put_u16be(control, 1000);
    } else {
        // 70000 ms becomes 7000 hundredths. The cap holds the longest delay at 655.35 seconds.
        put_u16be(control, std::min<std::uint32_t>((delay + 5) / 10, 65535));
        put_u16be(control, 100);
    }
    control.insert(control.end(), {0, 0});  // kept, drawn as it is
    chunk("fcTL", control);
    const std::vector<std::uint8_t> data = compressed_rows(words, order);
    if (added_ == 0) {
        chunk("IDAT", data);
    } else {
        std::vector<std::uint8_t> frame_data;
        frame_data.reserve(data.size() + 4);
        put_u32be(frame_data, sequence_++);
        frame_data.insert(frame_data.end(), data.begin(), data.end());
        chunk("fdAT", frame_data);
    }
    ++added_;
}

void AnimatedPreview::finish() {
    // The count in the animation control chunk is already written, so too few frames would
    // contradict it.
    if (added_ != frames_)
        throw Error("Unable to encode the preview: " + std::to_string(added_) + " frames of " + std::to_string(frames_));
    chunk("IEND", {});
}

void AnimatedPreview::chunk(const char* type, const std::vector<std::uint8_t>& data) {
    std::vector<std::uint8_t> bytes;
    // The 12 extra bytes are the length, the type and the CRC, four each.
    bytes.reserve(data.size() + 12);
    put_u32be(bytes, std::uint32_t(data.size()));
    bytes.insert(bytes.end(), type, type + 4);
    bytes.insert(bytes.end(), data.begin(), data.end());
    // The CRC covers the type and the data but not the length, hence the start at byte 4.
    put_u32be(bytes, std::uint32_t(crc32(0L, bytes.data() + 4, uInt(bytes.size() - 4))));
    file_.write(bytes);
}

}  // namespace velmora
