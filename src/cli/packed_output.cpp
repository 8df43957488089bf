/*
 * Prepares RGB565 frames for the packer and turns packed files into output bytes or descriptive
 * text. For writing, the layout, settings and frame bytes are all derived from one Encoding, so
 * the byte order declared in the layout is the one the bytes really have. The finished file then
 * passes through unchanged or becomes C source. For inspection, a reader is stepped frame by frame
 * and its layout, sizes and delays are put into words.
 */
#include "cli/packed_output.h"

#include <algorithm>
#include <cstdio>

#include "core/frame_encoding.h"
#include "core/thousands.h"

namespace velmora::cli {
namespace {

// Two digits are kept for small values, so 10 becomes 0x0A; four characters and the terminator fit
// in the buffer.
std::string hex_byte(std::uint8_t byte) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", byte);
    return text;
}

// Any value other than 1 and 2 reads as raw.
const char* method_name(std::uint8_t method) {
    return method == 1 ? "rle" : method == 2 ? "lz4" : "raw";
}

// The format and the layout options it takes, as " mono pages lsb" or " rgb888 bgr with
// an alpha plane"; a version-1 file as it was always described.
std::string layout_words(const PackedLayout& layout, int version) {
    const PackLayout& pack = layout.pack;
    const std::string orders = std::string(pack.byte_order == ByteOrder::Little ? " little-endian" : " big-endian") +
                               (pack.colour_order == ColourOrder::Rgb ? " rgb" : " bgr");
    // Version 1 returns before the format table is consulted: its text depends on the alpha plane
    // and the two orders alone.
    if (version == 1)
        return (layout.alpha_plane ? " RGB565A8" : " RGB565") + orders;
    const PixelFormatInfo& info = pixel_format_info(layout.format);
    std::string text = " " + std::string(info.name);
    // Each order is named only for a format that takes it, so a setting without effect on the
    // pixels stays out of the text.
    if (info.takes(kTakesByteOrder))
        text += pack.byte_order == ByteOrder::Little ? " little-endian" : " big-endian";
    if (info.takes(kTakesColourOrder))
        text += pack.colour_order == ColourOrder::Rgb ? " rgb" : " bgr";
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

// The pixel format is not set here and keeps PackedLayout's default. The byte order must come from
// the same field that packed_frame_bytes reads, or the layout would misdescribe the bytes.
PackedLayout packed_layout(int width, int height, const Encoding& encoding, bool alpha) {
    PackedLayout layout;
    layout.width = width;
    layout.height = height;
    layout.alpha_plane = alpha;
    layout.pack.byte_order = encoding.byte_order;
    layout.pack.colour_order = encoding.pack.colour_order;
    return layout;
}

std::vector<std::uint8_t> packed_frame_bytes(std::span<const std::uint16_t> words, std::span<const std::uint8_t> alpha,
                                             const Encoding& encoding) {
    // Two bytes for each word, then one for each alpha value; an empty alpha span adds nothing.
    std::vector<std::uint8_t> bytes(words.size() * 2 + alpha.size());
    const bool little = encoding.byte_order == ByteOrder::Little;
    for (std::size_t i = 0; i < words.size(); ++i) {
        // The low byte goes first for little-endian: 0xF800 is stored as 00 F8, or as F8 00 for
        // big-endian.
        bytes[i * 2 + (little ? 0 : 1)] = std::uint8_t(words[i] & 0xFF);
        bytes[i * 2 + (little ? 1 : 0)] = std::uint8_t(words[i] >> 8);
    }
    std::copy(alpha.begin(), alpha.end(), bytes.begin() + std::ptrdiff_t(words.size() * 2));
    return bytes;
}

PackSettings pack_settings(const Encoding& encoding) {
    PackSettings settings;
    // RLE is the fallback when the encoding names no compression.
    settings.compression = encoding.compression.value_or(Compression::Rle);
    settings.delta = encoding.delta;
    return settings;
}

std::vector<std::uint8_t> packed_output(const std::vector<std::uint8_t>& file, const Encoding& encoding,
                                        const std::string& output_name) {
    if (encoding.format != Format::C)
        return file;
    // Standard output has no file name to derive an identifier from, so "frame" stands in.
    const std::string name = c_identifier_for(output_name == "-" ? "frame" : output_name);
    std::string guard = name + "_PACKED_H";
    // Only the guard is put in capitals; the array and size macro keep the identifier's case. An
    // identifier logo gives LOGO_PACKED_H but logo_PACKED.
    for (char& c : guard)
        c = char(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    std::string text = "#ifndef " + guard + "\n#define " + guard + "\n\n#include <stdint.h>\n\n";
    text += "/* A packed file for decoder/velmora_unpack.h: vmu_open_memory(&file, " + name + "_PACKED, " + name +
            "_PACKED_SIZE). */\n";
    text += "#define " + name + "_PACKED_SIZE " + std::to_string(file.size()) + "u\n";
    text += "const uint8_t " + name + "_PACKED[" + std::to_string(file.size()) + "] = {\n";
    for (std::size_t i = 0; i < file.size(); ++i) {
        text += i % 16 == 0 ? "    " : " ";
        text += hex_byte(file[i]);
        text += ',';
        // A row ends after 16 bytes or at the last byte, so 18 bytes make rows of 16 and 2, and a
        // full last row gets no second line break.
        if (i % 16 == 15 || i + 1 == file.size())
            text += '\n';
    }
    text += "};\n\n#endif\n";
    return {text.begin(), text.end()};
}

std::string packed_summary(PackedFrames& frames, const std::string& name) {
    const auto& layout = frames.layout();
    const std::size_t count = frames.count();
    // Widened before multiplying, so a long clip's total does not overflow where size_t has 32
    // bits.
    const std::uint64_t raw = std::uint64_t(frames.frame_bytes()) * count;
    std::string text = name + ": packed, " + std::to_string(layout.width) + " x " + std::to_string(layout.height) +
                       layout_words(layout, frames.version()) + ", " + std::to_string(count) +
                       (count == 1 ? " frame" : " frames") + ", bands of " + std::to_string(frames.band_rows()) +
                       " rows";
    // A single frame has no repetition to report. For a clip, a play count of 0 means endless.
    if (count > 1)
        text += frames.plays() ? ", played " + std::to_string(frames.plays()) + " times" : ", played for ever";
    text += "\n";
    for (std::size_t k = 0; k < count; ++k) {
        // Each call advances the reader, so it is made once per frame and the result serves the
        // whole line.
        const UnpackedFrame& frame = frames.next();
        text += "frame " + std::to_string(k) + ": " + method_name(frame.method) + (frame.delta ? " delta" : "") + ", " +
                with_thousands(frame.stored_bytes) + " bytes, " + std::to_string(frame.delay_ms) + " ms\n";
    }
    char ratio[32];
    // Packed size over raw size: 1,500 bytes for 6,000 raw prints 0.250, and a value above 1 means
    // packing made the file larger.
    std::snprintf(ratio, sizeof ratio, "%.3f", double(frames.file_bytes()) / double(raw));
    text += "file: " + with_thousands(frames.file_bytes()) + " bytes for " + with_thousands(raw) + " bytes of raw " +
            (count == 1 ? "frame" : "frames") + " (" + ratio + " of raw)\n";
    return text;
}

}  // namespace velmora::cli
