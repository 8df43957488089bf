/*
 * Turns bytes that are already packed into C text, either a header for Adafruit GFX or an XBM
 * file. For the first, the pixel format decides the draw call, the element type and the wording,
 * and the text is then put together in order: comment, guard, PROGMEM, sizes, pixels and, if there
 * is one, the mask. The arrays are as long as the bytes passed and are not compared with the width
 * and height, so the caller has to pass data that matches them.
 */
#include "core/encoding/library_headers.h"

#include <cstdio>

namespace velmora {
namespace {

// AVR and ESP8266 keep constants in RAM unless they are put in program memory, which their
// pgmspace.h names; every other controller reads a const array from flash as it is.
constexpr const char* kProgmem =
    "#if defined(__AVR__)\n"
    "#include <avr/pgmspace.h>\n"
    "#elif defined(ESP8266)\n"
    "#include <pgmspace.h>\n"
    "#endif\n"
    "#ifndef PROGMEM\n"
    "#define PROGMEM\n"
    "#endif\n";

// Joins each pair of bytes with the low byte first, so 0x34, 0x12 becomes 0x1234. The literals are
// the colours' own words only if the frame was packed little-endian. An odd last byte is left out.
std::string word_lines(std::span<const std::uint8_t> bytes, const std::string& indent) {
    std::string text;
    text.reserve(bytes.size() * 4 + 64);
    char literal[16];
    const std::size_t words = bytes.size() / 2;
    for (std::size_t i = 0; i < words; ++i) {
        text += i % 12 == 0 ? indent : " ";
        std::snprintf(literal, sizeof literal, "0x%04X,", unsigned(bytes[2 * i] | bytes[2 * i + 1] << 8));
        text += literal;
        // The second test ends a short last line; 24 words still give two lines and no empty
        // third.
        if (i % 12 == 11 || i + 1 == words)
            text += '\n';
    }
    return text;
}

}  // namespace

std::string gfx_header(const CFrames& frames, std::span<const std::uint8_t> pixels,
                       std::span<const std::uint8_t> mask, const std::string& name) {
    const std::string upper = c_macro_name(name);
    const std::string size = std::to_string(frames.shape.width) + " x " + std::to_string(frames.shape.height);
    const std::string sizes = upper + "_WIDTH, " + upper + "_HEIGHT";
    // Carries its own comma and space, so it can sit between the bitmap and the sizes or vanish
    // from the call.
    const std::string masked = mask.empty() ? "" : name + "_MASK, ";
    const PixelFormat format = frames.encoding.format;
    std::string call, type = "uint8_t", what, layout;
    if (format == PixelFormat::Mono) {
        what = "mono";
        layout = "A bit a pixel, rows padded to bytes, the leftmost pixel in the high bit;\n   a 1 is drawn in the colour given.";
        call = "drawBitmap(x, y, " + name + ", " + sizes + ", colour)";
    } else if (format == PixelFormat::Grey8) {
        what = "grey";
        layout = "A byte a pixel, its grey level.";
        call = "drawGrayscaleBitmap(x, y, " + name + ", " + masked + sizes + ")";
    } else {
        what = frames.encoding.layout.colour_order == ColourOrder::Bgr ? "BGR565" : "RGB565";
        layout = "A 16-bit word a pixel, the colour itself.";
        call = "drawRGBBitmap(x, y, " + name + ", " + masked + sizes + ")";
        type = "uint16_t";
    }
    std::string text;
    text.reserve(pixels.size() * 4 + mask.size() * 5 + 1024);
    text += "/* A " + size + " " + what + " bitmap for Adafruit GFX, written by velmora-convert.\n   " + layout + "\n";
    if (!mask.empty())
        text += "   " + name + "_MASK: a bit a pixel, rows padded to bytes, the high bit first; 1 where the pixel is drawn.\n";
    text += "   " + call + " */\n";
    const std::string guard = upper + "_H";
    text += "#ifndef " + guard + "\n#define " + guard + "\n\n#include <stdint.h>\n";
    text += kProgmem;
    text += "\n#define " + upper + "_WIDTH " + std::to_string(frames.shape.width) + "\n";
    text += "#define " + upper + "_HEIGHT " + std::to_string(frames.shape.height) + "\n\n";
    // The array length counts elements, not bytes: 200 bytes of RGB565 are declared as [100].
    const std::size_t count = type == "uint16_t" ? pixels.size() / 2 : pixels.size();
    text += "const " + type + " " + name + "[" + std::to_string(count) + "] PROGMEM = {\n";
    text += type == "uint16_t" ? word_lines(pixels, "    ") : c_byte_lines(pixels, "    ");
    text += "};\n";
    if (!mask.empty()) {
        text += "\nconst uint8_t " + name + "_MASK[" + std::to_string(mask.size()) + "] PROGMEM = {\n";
        text += c_byte_lines(mask, "    ");
        text += "};\n";
    }
    text += "\n#endif /* " + guard + " */\n";
    return text;
}

// The name keeps its case here, unlike in the GFX macros, and the bits are written as passed, so
// they must already be packed with the leftmost pixel lowest.
std::string xbm_file(int width, int height, std::span<const std::uint8_t> bits, const std::string& name) {
    // The defines come first, with nothing before them: readers find the size by them.
    std::string text = "#define " + name + "_width " + std::to_string(width) + "\n";
    text += "#define " + name + "_height " + std::to_string(height) + "\n";
    text += "static const unsigned char " + name + "_bits[] = {\n";
    text += c_byte_lines(bits, "   ");
    text += "};\n";
    return text;
}

}  // namespace velmora
