/*
 * Checks that the chosen encoding is one the bitmap library's drawing calls can read, and explains
 * the first clash found. The defaults are set before the options are applied, the check runs on
 * the finished encoding. Having no problem to report is an empty optional.
 */
#include "cli/library_format_options.h"

namespace velmora::cli {
namespace {

std::string cannot_combine(const std::string& first, const std::string& second, const std::string& why) {
    return first + " and " + second + " cannot be combined: " + why;
}

// Only reads the encoding. The order of the checks decides which clash is reported when there are
// several.
std::optional<std::string> gfx_problem(const ValueOf& value_of, const PixelEncoding& pixels) {
    const std::string gfx = "--format gfx";
    const PixelFormat format = pixels.format;
    if (format != PixelFormat::Mono && format != PixelFormat::Grey8 && format != PixelFormat::Rgb565)
        return cannot_combine(gfx, "--pixel-format " + std::string(pixels.info().name),
                              "Adafruit GFX draws mono (drawBitmap), grey8 (drawGrayscaleBitmap) and rgb565 "
                              "(drawRGBBitmap)");
    if (pixels.layout.byte_order == ByteOrder::Big)
        return cannot_combine(gfx, "--byte-order big",
                              "drawRGBBitmap takes each colour's own word and sends it to the panel in the panel's order");
    if (value_of("--bit-order") && pixels.layout.bit_order == BitOrder::Lsb)
        return cannot_combine(gfx, "--bit-order lsb",
                              "drawBitmap takes the leftmost pixel from the high bit (--format xbm is the low-bit-first "
                              "bitmap of drawXBitmap)");
    if (pixels.layout.scan == Scan::Pages)
        return cannot_combine(gfx, "--scan pages", "Adafruit GFX's bitmaps are rows");
    // Only mono is refused here; grey8 and rgb565 pass this check with transparency.
    if (format == PixelFormat::Mono && pixels.quantise.alpha != AlphaOutput::None)
        return cannot_combine(gfx + " --pixel-format mono", "--alpha",
                              "drawBitmap leaves the pixels of the 0 bits as they are, and takes no mask");
    return std::nullopt;
}

// Unlike gfx_problem it also changes the encoding, once nothing stands against it.
std::optional<std::string> xbm_problem(const ValueOf& value_of, PixelEncoding& pixels) {
    const std::string xbm = "--format xbm";
    if (pixels.format != PixelFormat::Mono)
        return cannot_combine(xbm, "--pixel-format " + std::string(pixels.info().name),
                              "an X bitmap is a bit a pixel (mono, its default)");
    // Refused only when the option was given; a high-bit-first layout from elsewhere is silently
    // turned round at the end.
    if (value_of("--bit-order") && pixels.layout.bit_order == BitOrder::Msb)
        return cannot_combine(xbm, "--bit-order msb", "an X bitmap holds the leftmost pixel in the low bit");
    if (pixels.layout.scan == Scan::Pages)
        return cannot_combine(xbm, "--scan pages", "an X bitmap is rows");
    if (pixels.quantise.alpha != AlphaOutput::None)
        return cannot_combine(xbm, "--alpha", "an X bitmap has no room for transparency");
    pixels.layout.bit_order = BitOrder::Lsb;
    return std::nullopt;
}

}  // namespace

// Overwrites the pixel format, so it has to come before --pixel-format is applied, or that choice
// would be lost and xbm_problem could not refuse it.
void library_format_defaults(Encoding& encoding) {
    if (encoding.format == Format::Xbm)
        encoding.pixels.format = PixelFormat::Mono;
}

// Formats other than these two pass with the encoding unchanged.
std::optional<std::string> apply_library_format(const ValueOf& value_of, Encoding& encoding) {
    if (encoding.format != Format::Gfx && encoding.format != Format::Xbm)
        return std::nullopt;
    const std::string format = encoding.format == Format::Gfx ? "--format gfx" : "--format xbm";
    if (encoding.compression)
        return cannot_combine(format, "--compress", "the library reads the bitmap's bits as they are");
    // With -d each frame gets a file of its own, so only frames bound for a single file are
    // refused.
    if (value_of("--frames") && !value_of("--directory"))
        return cannot_combine("--frames -o", format, "a bitmap file holds one frame; write the frames with -d");
    return encoding.format == Format::Gfx ? gfx_problem(value_of, encoding.pixels) : xbm_problem(value_of, encoding.pixels);
}

}  // namespace velmora::cli
