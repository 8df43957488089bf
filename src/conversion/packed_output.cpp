/*
 * Describes a packed file as text: one line for the layout, one for each frame and a last one for
 * the total size. The frame lines come from calling next() once per frame, which moves the reader
 * through the whole clip, so the reader must stand at its first frame when it is passed in.
 */
#include "conversion/packed_output.h"

#include <algorithm>
#include <cstdio>

#include "core/thousands.h"

namespace velmora {
namespace {

const char* method_name(std::uint8_t method) {
    // Any method other than 1 and 2 is shown as "raw".
    return method == 1 ? "rle" : method == 2 ? "lz4" : "raw";
}

// The format and the layout options it takes, as " mono pages lsb" or " rgb888 bgr with
// an alpha plane"; a version-1 file as it was always described.
std::string layout_words(const PackedLayout& layout, int version) {
    const PackLayout& pack = layout.pack;
    const std::string orders = std::string(pack.byte_order == ByteOrder::Little ? " little-endian" : " big-endian") +
                               (pack.colour_order == ColourOrder::Rgb ? " rgb" : " bgr");
    // Version 1 names both orders whatever the format; later versions name only those the format
    // takes.
    if (version == 1)
        return (layout.alpha_plane ? " RGB565A8" : " RGB565") + orders;
    const PixelFormatInfo& info = pixel_format_info(layout.format);
    std::string text = " " + std::string(info.name);
    if (info.takes(kTakesByteOrder))
        text += pack.byte_order == ByteOrder::Little ? " little-endian" : " big-endian";
    if (info.takes(kTakesColourOrder))
        text += pack.colour_order == ColourOrder::Rgb ? " rgb" : " bgr";
    // Pages are named only when chosen; the other scan goes unmentioned, unlike the bit order
    // below, which is given either way.
    if (info.takes(kTakesPages) && pack.scan == Scan::Pages)
        text += " pages";
    if (info.takes(kTakesBitOrder))
        text += pack.bit_order == BitOrder::Msb ? " msb" : " lsb";
    if (pack.invert)
        text += " inverted";
    if (layout.alpha_plane)
        text += " with an alpha plane";
    if (info.has_palette())
        text += " with a palette of " + std::to_string(layout.palette.colours.size()) + " colours";
    return text;
}

}  // namespace

std::string packed_summary(PackedFrames& frames, const std::string& name) {
    const auto& layout = frames.layout();
    const std::size_t count = frames.count();
    // Widened before multiplying, so a long clip's total does not wrap at 32 bits: 30,000 frames
    // of 153,600 bytes make 4,608,000,000.
    const std::uint64_t raw = std::uint64_t(frames.frame_bytes()) * count;
    std::string text = name + ": packed, " + std::to_string(layout.width) + " x " + std::to_string(layout.height) +
                       layout_words(layout, frames.version()) + ", " + std::to_string(count) +
                       (count == 1 ? " frame" : " frames") + ", bands of " + std::to_string(frames.band_rows()) +
                       " rows";
    // A play count means nothing for a single frame, so it is left out there; 0 stands for endless
    // play.
    if (count > 1)
        text += frames.plays() ? ", played " + std::to_string(frames.plays()) + " times" : ", played for ever";
    text += "\n";
    for (std::size_t k = 0; k < count; ++k) {
        const UnpackedFrame& frame = frames.next();
        text += "frame " + std::to_string(k) + ": " + method_name(frame.method) + (frame.delta ? " delta" : "") + ", " +
                with_thousands(frame.stored_bytes) + " bytes, " + std::to_string(frame.delay_ms) + " ms\n";
    }
    char ratio[32];
    // Stored size over raw size, so smaller is better: 38,400 bytes for 153,600 raw ones give
    // "0.250". It can exceed 1 when the file's own overhead outweighs the saving.
    std::snprintf(ratio, sizeof ratio, "%.3f", double(frames.file_bytes()) / double(raw));
    text += "file: " + with_thousands(frames.file_bytes()) + " bytes for " + with_thousands(raw) + " bytes of raw " +
            (count == 1 ? "frame" : "frames") + " (" + ratio + " of raw)\n";
    return text;
}

}  // namespace velmora
