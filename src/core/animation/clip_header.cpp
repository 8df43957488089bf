/*
 * Builds the text of a C header in three kinds of piece, which the caller joins in order: the
 * opening with its include guard and size macros, one braced block per frame, then the delay table
 * and the end of the guard. The pieces share no state, so the name, size and byte order must be
 * passed alike each time. The frame count is written in the opening, so the caller has to know it
 * before the first frame.
 */
#include "core/animation/clip_header.h"

#include <algorithm>
#include <cstdio>

namespace velmora {
namespace {

std::string upper_case(std::string name) {
    for (char& c : name)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return name;
}

}  // namespace

std::string clip_header_start(const std::string& name, std::uint64_t frames, ByteOrder order, int width, int height) {
    const std::string upper = upper_case(name);
    std::string text = "/* " + std::to_string(frames) + " frames of " + std::to_string(width) + " x " +
                       std::to_string(height) + " RGB565, ";
    text += order == ByteOrder::Little ? "little-endian" : "big-endian (each word's bytes swapped)";
    text += ", written by velmora-convert. */\n";
    text += "#ifndef " + upper + "_H\n#define " + upper + "_H\n\n#include <stdint.h>\n\n";
    text += "#define " + upper + "_FRAMES " + std::to_string(frames) + "\n";
    text += "#define " + upper + "_WIDTH " + std::to_string(width) + "\n";
    text += "#define " + upper + "_HEIGHT " + std::to_string(height) + "\n\n";
    text += "const uint16_t " + name + "[" + upper + "_FRAMES][" + std::to_string(height) + "][" +
            std::to_string(width) + "] = {\n";
    return text;
}

std::string clip_header_frame(const FrameWords& words, ByteOrder order, std::uint64_t index, bool last, int width,
                              int height) {
    std::string text;
    // Eight characters a word cover "0xFFFF" and its ", "; should indents and line breaks need
    // more than the 64 extra, the string grows by itself.
    text.reserve(words.size() * 8 + 64);
    text += "    { /* frame " + std::to_string(index + 1) + " */\n";
    char literal[8];
    for (int y = 0; y < height; ++y) {
        text += "        {";
        for (int x = 0; x < width; ++x) {
            std::uint16_t word = words.at(std::size_t(y) * std::size_t(width) + std::size_t(x));
            // The swap is made on the value before it is printed: 0xF800 becomes the literal
            // 0x00F8.
            if (order == ByteOrder::Big)
                word = std::uint16_t((word << 8) | (word >> 8));
            std::snprintf(literal, sizeof literal, "0x%04X", unsigned(word));
            // Column 0 has no separator before it; columns 12, 24 and so on get a comma and a line
            // break, which keeps twelve words to a line.
            if (x > 0)
                text += x % 12 == 0 ? ",\n         " : ", ";
            text += literal;
        }
        text += y + 1 < height ? "},\n" : "}\n";
    }
    text += last ? "    }\n" : "    },\n";
    return text;
}

std::string clip_header_end(const std::string& name, const std::vector<std::uint32_t>& delays_ms) {
    const std::string upper = upper_case(name);
    std::string text = "};\n\n/* How long each frame shows, in milliseconds. */\n";
    text += "const uint16_t " + name + "_DELAYS_MS[" + upper + "_FRAMES] = {";
    for (std::size_t i = 0; i < delays_ms.size(); ++i) {
        text += i % 12 == 0 ? "\n    " : " ";
        text += std::to_string(std::min<std::uint32_t>(delays_ms[i], 65535));
        if (i + 1 < delays_ms.size())
            text += ",";
    }
    text += "\n};\n\n#endif /* " + upper + "_H */\n";
    return text;
}

}  // namespace velmora
