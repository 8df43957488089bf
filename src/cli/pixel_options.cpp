/*
 * Applies the pixel format options to an Encoding and refuses combinations the chosen format
 * cannot represent. The format is settled first, because its table entry decides which of the
 * later options are acceptable. Scan, bit order, threshold and inversion follow, then
 * transparency, and the palette last, since its room depends on both the format and the alpha
 * mode. The first conflict ends the work with a message; by then the encoding may be partly
 * changed, so it should not be used after an error.
 */
#include "cli/pixel_options.h"

#include <charconv>
#include <vector>

#include "cli/option_table.h"
#include "core/ascii.h"
#include "core/error.h"
#include "core/system/files.h"

namespace velmora::cli {
namespace {

std::string format_option(const PixelFormatInfo& info) { return "--pixel-format " + std::string(info.name); }

std::string cannot_combine(const std::string& first, const std::string& second, const std::string& why) {
    return first + " and " + second + " cannot be combined: " + why;
}

// Built-in names win over files, so a file called like a built-in palette is not reached by that
// bare name. On failure the result is empty and the problem holds the message; on success the
// problem is left alone.
std::optional<Palette> palette_named_or_read(const std::string& value, std::string& problem) {
    Palette named = named_palette(value);
    if (!named.colours.empty())
        return named;
    try {
        const InputFile file(value);
        // The buffer is capped at 1 MiB (1,048,576 bytes) before allocation, so a huge file costs
        // no more memory than that. A file larger than its buffer is thereby known to exceed the
        // cap.
        std::vector<std::uint8_t> bytes(std::size_t(std::min<std::uint64_t>(file.size(), 1u << 20)));
        if (file.size() > bytes.size())
            throw Error("\"" + value + "\" is too large for a palette");
        // Shrinks the buffer to the bytes actually read, so the palette parser sees no unread
        // tail.
        bytes.resize(read_fully(file, 0, bytes));
        return read_palette_file(bytes, value);
    } catch (const Error& error) {
        // Failures to open, read or parse, and the size error above, all end here as one usage
        // message.
        problem = "--palette " + value + ": " + error.what();
        return std::nullopt;
    }
}

}  // namespace

std::optional<std::string> apply_pixel_options(const ValueOf& value_of, Encoding& encoding) {
    PixelEncoding& pixels = encoding.pixels;
    // The lookup result is dereferenced directly, so the value must already have been matched
    // against the option's choices. Without the option, the format already in the encoding stands.
    if (const auto* v = value_of("--pixel-format"))
        pixels.format = PixelFormat(find_choice(*find_option("--pixel-format"), *v)->value);
    // Taken after the format is assigned, as all the checks below ask this entry what the format
    // takes.
    const PixelFormatInfo& info = pixels.info();
    const std::string format = format_option(info);

    // An indexed format's orders are those of its palette's RGB565 words in a C header.
    if (pixels.layout.byte_order != ByteOrder::Little && !info.takes(kTakesByteOrder) && !info.has_palette())
        return cannot_combine("--byte-order big", format, "its pixels are not words of bytes");
    if (pixels.layout.colour_order != ColourOrder::Rgb && !info.takes(kTakesColourOrder) && !info.has_palette())
        return cannot_combine("--colour-order bgr", format, "it has no red and blue fields to swap");
    // Pages are refused for a format that does not take them, while naming the other scan is
    // accepted with any format.
    if (const auto* v = value_of("--scan")) {
        pixels.layout.scan = Scan(find_choice(*find_option("--scan"), *v)->value);
        if (pixels.layout.scan == Scan::Pages && !info.takes(kTakesPages))
            return cannot_combine("--scan pages", format, "only mono is written in pages");
    }
    // Pages put a column's top pixel in bit 0 unless asked otherwise.
    pixels.layout.bit_order = pixels.layout.scan == Scan::Pages ? BitOrder::Lsb : BitOrder::Msb;
    // Must follow the default derived from the scan, which would otherwise overwrite the explicit
    // choice: pages with msb ends as msb.
    if (const auto* v = value_of("--bit-order")) {
        if (!info.takes(kTakesBitOrder))
            return cannot_combine("--bit-order", format, "a byte holds no more than one of its pixels");
        pixels.layout.bit_order = BitOrder(find_choice(*find_option("--bit-order"), *v)->value);
    }
    if (const auto* v = value_of("--threshold")) {
        int threshold = 0;
        const auto [end, error] = std::from_chars(v->data(), v->data() + v->size(), threshold);
        // The end pointer must reach the end of the text, so "12x" is refused although 12 was
        // parsed. Empty text and numbers too large for an int are caught by the error code.
        if (error != std::errc() || end != v->data() + v->size() || threshold < 1 || threshold > 255)
            return "--threshold takes a number from 1 to 255, not " + *v;
        if (pixels.format != PixelFormat::Mono)
            return cannot_combine("--threshold", format, "only mono cuts its pixels at a grey");
        pixels.quantise.threshold = threshold;
    }
    // A plain switch: being given is what counts, and its value is not read.
    if (value_of("--invert")) {
        if (pixels.format != PixelFormat::Mono && pixels.format != PixelFormat::Planes)
            return cannot_combine("--invert", format, "only mono and planes flip their bits");
        pixels.layout.invert = true;
    }

    // Transparency: a format with alpha of its own keeps it without being asked.
    const AlphaOutput alpha = pixels.quantise.alpha;
    // Once both alpha modes and a background are ruled out, the placement is told to keep
    // transparency, as --alpha would have told it.
    if (info.has_alpha()) {
        if (alpha == AlphaOutput::A8)
            return cannot_combine("--alpha a8", format, "it has alpha of its own");
        if (alpha == AlphaOutput::Key)
            return cannot_combine("--alpha key=", format, "it has alpha of its own");
        if (value_of("--background"))
            return cannot_combine("--background", format, "it keeps transparency instead of blending it");
        encoding.placement.keeps_alpha = true;
    }
    if (pixels.format == PixelFormat::Planes && alpha != AlphaOutput::None)
        return cannot_combine("--alpha", format, "its two planes have room for no transparency");
    // Of two codes the key would take one, and the whole picture would be the other.
    if (pixels.format == PixelFormat::Mono && alpha == AlphaOutput::Key)
        return cannot_combine("--alpha key=", format, "the key would leave one code for every other pixel");
    if (pixels.layout.scan == Scan::Pages && alpha == AlphaOutput::A8)
        return cannot_combine("--alpha a8", "--scan pages", "an alpha plane is not written in pages");

    // Palette names, as the values of every other option, in any case; a file's name as given.
    std::optional<std::string> palette_value;
    if (const auto* v = value_of("--palette")) {
        std::string lowered = *v;
        for (char& c : lowered)
            c = ascii_lower(c);
        // The lowered spelling is used only if it is a known word: "BWR" becomes bwr, while
        // "Icons.pal" keeps its capitals for file systems that distinguish case.
        const bool named = lowered == "auto" || lowered == "auto-per-frame" || !named_palette(lowered).colours.empty();
        palette_value = named ? lowered : *v;
    }
    const std::string* palette = palette_value ? &*palette_value : nullptr;
    // Formats without a palette are finished here; everything below may assume an indexed format
    // or planes.
    if (!info.has_palette()) {
        if (palette)
            return cannot_combine("--palette", format, "only i1, i2, i4, i8 and planes index a palette");
        return std::nullopt;
    }
    if (!palette)
        return format + " needs --palette: auto, a name (bw, bwr, bwy, grey4, acep7, spectra6) or a file";
    if (*palette == "auto" || *palette == "auto-per-frame") {
        if (pixels.format == PixelFormat::Planes)
            return cannot_combine("--palette " + *palette, format, "its planes are black and red or yellow: bwr or bwy");
        // One index bit gives two entries, and the key takes one of them.
        if (alpha == AlphaOutput::Key && info.index_bits == 1)
            return cannot_combine("--alpha key=", format, "the key's own entry would leave a palette of one colour");
        // No colours are stored for the automatic palettes; only the source is recorded.
        encoding.palette_source = *palette == "auto" ? PaletteSource::Auto : PaletteSource::AutoPerFrame;
        return std::nullopt;
    }
    std::string problem;
    const auto given = palette_named_or_read(*palette, problem);
    // Reading comes before the check for planes, so an unreadable file is reported as such even
    // with that format.
    if (!given)
        return problem;
    // Planes have three colours; an indexed format has two to the power of its index bits, so i4
    // has room for 16.
    const std::size_t room = pixels.format == PixelFormat::Planes ? 3 : std::size_t(1) << info.index_bits;
    if (pixels.format == PixelFormat::Planes && *palette != "bwr" && *palette != "bwy")
        return cannot_combine("--palette " + *palette, format, "its planes are black and red or yellow: bwr or bwy");
    // The key occupies an entry beside the given colours: four colours and a key need 5, which i2
    // with its 4 entries cannot hold.
    const std::size_t needed = given->colours.size() + (alpha == AlphaOutput::Key ? 1 : 0);
    if (needed > room)
        return cannot_combine("--palette " + *palette, format,
                              std::to_string(given->colours.size()) + " colours" +
                                  (alpha == AlphaOutput::Key ? " and the key's own entry" : "") + " do not fit in " +
                                  std::to_string(room));
    pixels.quantise.palette = *given;
    return std::nullopt;
}

}  // namespace velmora::cli
