/*
 * Turns a list of frame descriptions into the bytes of a whole animated file, returned as a vector
 * and never written to disk. The three makers share one plan: a header with the canvas size, then
 * the frames in list order, then what the container needs to close. GIF bytes arrive through a
 * callback that appends to the result. PNG and WebP are put together by hand from small big-endian
 * and little-endian writers and a chunk writer on top of them, with zlib and libwebp compressing
 * the pixels. Sizes and pixel counts are taken as given, so the caller must keep them consistent.
 */
#pragma once

// Small animations made in memory for the tests: GIF through giflib's encoder, animated
// PNG chunk by chunk, WebP with its frames encoded losslessly by libwebp.

#include <gif_lib.h>
#include <webp/encode.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace velmora::testing {

// The GIFs' colour table: 0 red, 1 green, 2 blue, 3 white.
inline const std::vector<GifColorType> kGifColours = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};

// The indices must hold at least width * height entries, since make_gif reads that many without a
// check. Values 0 to 3 name a colour in kGifColours.
struct GifFrame {
    int x = 0, y = 0, width = 0, height = 0;
    std::vector<std::uint8_t> indices;  // width x height, row-major
    int disposal = DISPOSAL_UNSPECIFIED;
    int delay = 10;  // hundredths
    int transparent = NO_TRANSPARENT_COLOR;
    bool interlace = false;
};

// With `repeats`, a looping block (how often the clip repeats after its first play, 0 for
// ever) follows the first image, where a reader meets it only once the first frame is out.
inline std::vector<std::uint8_t> make_gif(int width, int height, const std::vector<GifFrame>& frames, bool trailer = true,
                                          std::optional<int> repeats = std::nullopt) {
    // Its address goes to giflib as the user data, so it has to stay in place until the file is
    // closed.
    std::vector<std::uint8_t> out;
    const auto write = [](GifFileType* gif, const GifByteType* bytes, int length) {
        auto& target = *static_cast<std::vector<std::uint8_t>*>(gif->UserData);
        target.insert(target.end(), bytes, bytes + length);
        // giflib compares the returned count with the one it asked for and takes a difference as a
        // failed write.
        return length;
    };
    int error = 0;
    GifFileType* gif = EGifOpen(&out, write, &error);
    // Selects GIF89a, the version that has extension blocks. It must come before the screen
    // description, which writes the version into the header.
    EGifSetGifVersion(gif, true);
    // giflib accepts a colour map only when its size is a power of two; the four colours meet
    // that.
    ColorMapObject* colours = GifMakeMapObject(int(kGifColours.size()), kGifColours.data());
    EGifPutScreenDesc(gif, width, height, 8, 0, colours);
    // The screen description made its own copy of the map, so this one can go at once.
    GifFreeMapObject(colours);
    // Interlaced rows are sent in four passes, each with its first row and step. For a height of
    // 10 the order is 0 8, then 4, then 2 6, then 1 3 5 7 9.
    constexpr int kPassFirst[] = {0, 4, 2, 1}, kPassStep[] = {8, 8, 4, 2};
    for (const GifFrame& frame : frames) {
        GraphicsControlBlock control{frame.disposal, false, frame.delay, frame.transparent};
        GifByteType extension[4];
        EGifGCBToExtension(&control, extension);
        // The control block applies to the image that follows it, so it is written before the
        // image description.
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension);
        // With no local colour map, the frame uses the global one.
        EGifPutImageDesc(gif, frame.x, frame.y, frame.width, frame.height, frame.interlace, nullptr);
        // A scratch copy of one row: giflib takes a mutable pointer and may mask the values in
        // place, while the frame is const.
        std::vector<GifPixelType> row(std::size_t(frame.width));
        const auto put = [&](int y) {
            for (int x = 0; x < frame.width; ++x)
                row[std::size_t(x)] = frame.indices[std::size_t(y * frame.width + x)];
            EGifPutLine(gif, row.data(), frame.width);
        };
        if (frame.interlace) {
            for (int pass = 0; pass < 4; ++pass)
                for (int y = kPassFirst[pass]; y < frame.height; y += kPassStep[pass])
                    put(y);
        } else {
            for (int y = 0; y < frame.height; ++y)
                put(y);
        }
        // Comparing addresses finds the first frame without a counter; a later frame with equal
        // contents does not match.
        if (repeats && &frame == &frames.front()) {
            // The count is stored low byte first after the sub-block number 1: 300 repeats give 1,
            // 44, 1. Values above 65535 do not fit.
            const GifByteType loop[] = {1, GifByteType(*repeats & 0xFF), GifByteType(*repeats >> 8)};
            EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE);
            EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0");
            EGifPutExtensionBlock(gif, 3, loop);
            EGifPutExtensionTrailer(gif);
        }
    }
    // Closing writes the one-byte trailer and frees the encoder, so the result is complete only
    // after this.
    EGifCloseFile(gif, &error);
    // Dropping that last byte leaves a file that stops after its last image, with no end mark.
    if (!trailer)
        out.pop_back();
    return out;
}

// PNG stores its numbers with the high byte first: 0x01020304 becomes 01 02 03 04.
inline void put_be32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.insert(out.end(), {std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)});
}
// The upper half of the value is dropped.
inline void put_be16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.insert(out.end(), {std::uint8_t(v >> 8), std::uint8_t(v)});
}

// The length field counts the data alone, while the checksum covers the type and the data; the two
// are joined in one buffer so that a single crc32 call spans both. The type must have four
// characters.
inline void put_png_chunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data) {
    put_be32(out, std::uint32_t(data.size()));
    std::vector<std::uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    put_be32(out, std::uint32_t(crc32(0, body.data(), uInt(body.size()))));
}

// RGBA pixels 0xAABBGGRR, row-major, as 8-bit RGBA image data (filter 0 on every row).
inline std::vector<std::uint8_t> png_image_data(int width, int height, const std::vector<std::uint32_t>& pixels) {
    std::vector<std::uint8_t> raw;
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);
        for (int x = 0; x < width; ++x) {
            // The low byte is red, so shifting upwards gives the RGBA order: 0x80FF0010 is written
            // as 10 00 FF 80.
            const std::uint32_t p = pixels[std::size_t(y * width + x)];
            raw.insert(raw.end(), {std::uint8_t(p), std::uint8_t(p >> 8), std::uint8_t(p >> 16), std::uint8_t(p >> 24)});
        }
    }
    // The buffer starts at zlib's worst-case size; compress then replaces the size with the length
    // really used, and the vector is cut to it.
    uLongf size = compressBound(uLong(raw.size()));
    std::vector<std::uint8_t> packed(size);
    compress(packed.data(), &size, raw.data(), uLong(raw.size()));
    packed.resize(size);
    return packed;
}

struct PngFrame {
    int x = 0, y = 0, width = 0, height = 0;
    std::vector<std::uint32_t> pixels;  // 0xAABBGGRR
    int dispose = 0;                    // 0 none, 1 background, 2 previous
    int blend = 0;                      // 0 source, 1 over
    // A fraction of a second: 1/10 shows the frame for 100 ms.
    int delay_num = 1, delay_den = 10;
};

// The first frame is the default image (its control chunk before the image data) unless
// `hidden_default` is given, which is then the default image outside the animation.
inline std::vector<std::uint8_t> make_apng(int width, int height, const std::vector<PngFrame>& frames,
                                           const std::vector<std::uint32_t>* hidden_default = nullptr,
                                           std::uint32_t plays = 0) {
    std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> header;
    put_be32(header, std::uint32_t(width));
    put_be32(header, std::uint32_t(height));
    // Eight bits per channel, colour type 6 (RGBA), then the standard compression and filter
    // methods and no interlacing. This matches the rows png_image_data makes.
    header.insert(header.end(), {8, 6, 0, 0, 0});
    put_png_chunk(out, "IHDR", header);
    std::vector<std::uint8_t> control;
    // A hidden default image is not part of the animation and is not counted here.
    put_be32(control, std::uint32_t(frames.size()));
    put_be32(control, plays);
    put_png_chunk(out, "acTL", control);
    // One counter runs through both the control and the fdAT chunks. Two frames without a hidden
    // image give fcTL 0, IDAT (no number), fcTL 1, fdAT 2, fdAT 3.
    std::uint32_t sequence = 0;
    // Image data ahead of the first control chunk is what keeps this picture out of the animation.
    if (hidden_default)
        put_png_chunk(out, "IDAT", png_image_data(width, height, *hidden_default));
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const PngFrame& f = frames[i];
        std::vector<std::uint8_t> fc;
        put_be32(fc, sequence++);
        put_be32(fc, std::uint32_t(f.width));
        put_be32(fc, std::uint32_t(f.height));
        put_be32(fc, std::uint32_t(f.x));
        put_be32(fc, std::uint32_t(f.y));
        put_be16(fc, std::uint32_t(f.delay_num));
        put_be16(fc, std::uint32_t(f.delay_den));
        fc.push_back(std::uint8_t(f.dispose));
        fc.push_back(std::uint8_t(f.blend));
        put_png_chunk(out, "fcTL", fc);
        const auto data = png_image_data(f.width, f.height, f.pixels);
        // IDAT takes its size from the header, so this first frame has to cover the whole canvas
        // at 0, 0.
        if (i == 0 && !hidden_default) {
            put_png_chunk(out, "IDAT", data);
        } else {
            // Split in two chunks, so that a frame's data is gathered from several.
            const std::size_t half = data.size() / 2;
            // Half is rounded down: 7 bytes are split into 3 and 4. The cut may fall anywhere in
            // the zlib stream, which a reader joins again.
            for (const auto& [from, to] : {std::pair{std::size_t(0), half}, std::pair{half, data.size()}}) {
                std::vector<std::uint8_t> fd;
                // The number stands before the compressed bytes and is not part of their stream.
                put_be32(fd, sequence++);
                fd.insert(fd.end(), data.begin() + std::ptrdiff_t(from), data.begin() + std::ptrdiff_t(to));
                put_png_chunk(out, "fdAT", fd);
            }
        }
    }
    put_png_chunk(out, "IEND", {});
    return out;
}

struct WebpFrame {
    int x = 0, y = 0, width = 0, height = 0;  // x and y even
    std::vector<std::uint32_t> pixels;         // 0xAABBGGRR
    bool dispose = false;                      // to the background: cleared
    bool blend = true;
    int duration = 100;
};

// Bits above the 24th are lost.
inline void put_le24(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.insert(out.end(), {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16)});
}
inline void put_le32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    put_le24(out, v);
    out.push_back(std::uint8_t(v >> 24));
}

// The size field leaves out the padding byte that brings odd data to an even length: 5 bytes are
// recorded as 5 but take up 6.
inline void put_riff_chunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data) {
    out.insert(out.end(), type, type + 4);
    put_le32(out, std::uint32_t(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    if (data.size() % 2)
        out.push_back(0);
}

// One image as a lossless WebP bitstream chunk ("VP8L" and its data), its colours kept
// exactly, transparent pixels included.
inline std::vector<std::uint8_t> webp_image_chunk(int width, int height, const std::vector<std::uint32_t>& pixels) {
    std::vector<std::uint8_t> rgba;
    for (const std::uint32_t p : pixels)
        rgba.insert(rgba.end(), {std::uint8_t(p), std::uint8_t(p >> 8), std::uint8_t(p >> 16), std::uint8_t(p >> 24)});
    WebPConfig config;
    WebPConfigInit(&config);
    config.lossless = 1;
    // Without this the encoder may change the colour under fully transparent pixels.
    config.exact = 1;
    WebPPicture picture;
    WebPPictureInit(&picture);
    // Lossless coding works on ARGB samples; this is set before the import so that the pixels are
    // stored that way.
    picture.use_argb = 1;
    picture.width = width;
    picture.height = height;
    // The import allocates the picture's own pixel memory, which WebPPictureFree releases. The
    // stride is in bytes, four for each pixel.
    WebPPictureImportRGBA(&picture, rgba.data(), width * 4);
    WebPMemoryWriter writer;
    WebPMemoryWriterInit(&writer);
    picture.writer = WebPMemoryWrite;
    picture.custom_ptr = &writer;
    if (!WebPEncode(&config, &picture))
        throw std::runtime_error("WebP encoding failed");
    WebPPictureFree(&picture);
    // The encoder wrote RIFF, size, WEBP, then the VP8L chunk: keep the chunk.
    std::vector<std::uint8_t> chunk(writer.mem + 12, writer.mem + writer.size);
    // The writer's memory belongs to libwebp and is released after the chunk has been copied out
    // of it.
    WebPMemoryWriterClear(&writer);
    return chunk;
}

inline std::vector<std::uint8_t> make_webp(int width, int height, const std::vector<WebpFrame>& frames,
                                           std::uint16_t plays = 0) {
    // The form name is kept in the body because the RIFF size counts it along with the chunks.
    std::vector<std::uint8_t> body = {'W', 'E', 'B', 'P'};
    // The flags announce an animation and an alpha channel; the three bytes after them are
    // reserved.
    std::vector<std::uint8_t> extended = {0x02 | 0x10, 0, 0, 0};
    // Canvas and frame sizes are stored less one, so 320 is written as 319 and a size of 0 cannot
    // be expressed.
    put_le24(extended, std::uint32_t(width - 1));
    put_le24(extended, std::uint32_t(height - 1));
    put_riff_chunk(body, "VP8X", extended);
    std::vector<std::uint8_t> animation;
    put_le32(animation, 0xFF00FF00);  // a background colour, never painted
    animation.insert(animation.end(), {std::uint8_t(plays), std::uint8_t(plays >> 8)});
    put_riff_chunk(body, "ANIM", animation);
    for (const WebpFrame& f : frames) {
        std::vector<std::uint8_t> frame;
        // Offsets are stored in units of two pixels: 6 is written as 3, but 5 would become 2 and
        // be read back as 4.
        put_le24(frame, std::uint32_t(f.x / 2));
        put_le24(frame, std::uint32_t(f.y / 2));
        put_le24(frame, std::uint32_t(f.width - 1));
        put_le24(frame, std::uint32_t(f.height - 1));
        put_le24(frame, std::uint32_t(f.duration));
        // The blending bit is inverted: set means do not blend. The defaults give 0; no blending
        // with disposal gives 3.
        frame.push_back(std::uint8_t((f.blend ? 0 : 0x02) | (f.dispose ? 0x01 : 0)));
        const auto image = webp_image_chunk(f.width, f.height, f.pixels);
        frame.insert(frame.end(), image.begin(), image.end());
        put_riff_chunk(body, "ANMF", frame);
    }
    std::vector<std::uint8_t> out = {'R', 'I', 'F', 'F'};
    put_le32(out, std::uint32_t(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

}  // namespace velmora::testing
