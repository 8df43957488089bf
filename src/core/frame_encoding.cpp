/*
 * Moves frame words between three forms: values in memory, the raw bytes of a frame file and the
 * text of a C header. Words are plain host values until the last step out, where put_in_byte_order
 * or a swapped literal applies the ByteOrder, and words_of_raw_frame undoes it on the way in.
 * write_raw_frame pulls its rows from FrameRows block by block, while c_header needs the whole
 * frame in one vector. c_header uses its name as given, so it must already be a valid identifier
 * such as c_identifier_for returns.
 */
#include "core/frame_encoding.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <set>
#include <utility>

#include "core/error.h"
#include "core/file_names.h"
#include "core/frame_export.h"
#include "core/thousands.h"

namespace velmora {
namespace {

// The shift is done in int, so the cast is what drops the old high byte: 0x1234 gives 0x123412,
// cut to 0x3412.
std::uint16_t swapped(std::uint16_t word) { return std::uint16_t((word << 8) | (word >> 8)); }

// Keywords of C up to C23, which cannot name an array.
bool is_c_keyword(const std::string& name) {
    static const std::set<std::string> keywords = {
        "alignas", "alignof", "auto", "bool", "break", "case", "char", "const", "constexpr", "continue",
        "default", "do", "double", "else", "enum", "extern", "false", "float", "for", "goto", "if", "inline",
        "int", "long", "nullptr", "register", "restrict", "return", "short", "signed", "sizeof", "static",
        "static_assert", "struct", "switch", "thread_local", "true", "typedef", "typeof", "typeof_unqual",
        "union", "unsigned", "void", "volatile", "while"};
    return keywords.contains(name);
}

}  // namespace

void put_in_byte_order(std::span<std::uint16_t> words, ByteOrder order) {
    const std::endian wanted = order == ByteOrder::Little ? std::endian::little : std::endian::big;
    // When the host already stores words in the wanted order, they stay untouched.
    if (wanted != std::endian::native) {
        for (std::uint16_t& word : words)
            word = swapped(word);
    }
}

void write_raw_frame(const FrameRows& rows, ByteOrder order, ByteSink& sink) {
    constexpr int kRowsAtOnce = 20;
    const std::size_t width = std::size_t(rows.width());
    // One buffer serves every block; swapping it in place does no harm because pack refills the
    // rows before the next write.
    std::vector<std::uint16_t> words(width * kRowsAtOnce);
    for (int top = 0; top < rows.height(); top += kRowsAtOnce) {
        // The last block may be short: a height of 50 gives blocks of 20, 20 and 10 rows.
        const int count = std::min(kRowsAtOnce, rows.height() - top);
        for (int y = top; y < top + count; ++y)
            rows.pack(y, std::span(words).subspan(std::size_t(y - top) * width, width));
        // Limits the swap and the write to the rows just packed, since behind a short last block
        // the buffer still holds rows of the block before.
        const auto packed = std::span(words).first(width * std::size_t(count));
        put_in_byte_order(packed, order);
        sink.write({reinterpret_cast<const std::uint8_t*>(packed.data()), packed.size() * 2});
    }
    // The RGB565A8 layout: every word, then every alpha byte in the same order.
    if (rows.has_alpha_plane()) {
        // This needs a second pass over the rows because the alpha plane starts only after the
        // last word. Single bytes have no byte order, so nothing is swapped here.
        std::vector<std::uint8_t> alpha(width);
        for (int y = 0; y < rows.height(); ++y) {
            rows.pack_alpha(y, alpha);
            sink.write(alpha);
        }
    }
}

void check_frame_size(std::uint64_t size, const std::string& file_name) {
    if (size != kFrameBytes)
        throw Error("\"" + file_name + "\" holds " + with_thousands(size) + " bytes; a frame holds " +
                    with_thousands(kFrameBytes));
}

FrameWords words_of_raw_frame(std::span<const std::uint8_t> bytes, ByteOrder order) {
    if (bytes.size() != kFrameBytes)
        throw Error("A frame holds " + with_thousands(kFrameBytes) + " bytes");
    FrameWords words(bytes.size() / 2);
    for (std::size_t i = 0; i < words.size(); ++i) {
        // Built by shifts, the value is the same on any host: bytes 00 F8 give 0xF800, which is
        // the word for Little, while Big turns it into 0x00F8.
        const auto stored = std::uint16_t(bytes[2 * i] | (bytes[2 * i + 1] << 8));
        words[i] = order == ByteOrder::Little ? stored : swapped(stored);
    }
    return words;
}

std::string c_identifier_for(const std::string& file_name) {
    std::string name = file_stem(file_name);
    for (char& c : name) {
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        // Works byte by byte, so a character stored as two UTF-8 bytes becomes two underscores.
        if (!letter && !(c >= '0' && c <= '9') && c != '_')
            c = '_';
    }
    // Tested after the replacement, so a name whose first character was replaced is caught through
    // its '_': "7-up" becomes "7_up", then "frame_7_up".
    if (name.empty() || (name[0] >= '0' && name[0] <= '9') || name[0] == '_' || is_c_keyword(name))
        name.insert(0, "frame_");
    return name;
}

// Both words and, when given, alpha must hold at least width x height entries, as they are indexed
// without a check.
std::string c_header(const FrameWords& words, ByteOrder order, const std::string& name, int width, int height,
                     const std::vector<std::uint8_t>* alpha) {
    std::string upper = name;
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    const std::string guard = upper + "_H";
    std::string text;
    // Each literal with its comma and space takes 8 characters; the rest is room for the fixed
    // text.
    text.reserve(words.size() * 8 + 512);
    text += "/* A " + std::to_string(width) + " x " + std::to_string(height) + (alpha ? " RGB565A8" : " RGB565") + " frame, ";
    text += order == ByteOrder::Little ? "little-endian" : "big-endian (each word's bytes swapped)";
    text += ", written by velmora-convert. */\n";
    text += "#ifndef " + guard + "\n#define " + guard + "\n\n#include <stdint.h>\n\n";
    text += "#define " + upper + "_WIDTH " + std::to_string(width) + "\n";
    text += "#define " + upper + "_HEIGHT " + std::to_string(height) + "\n\n";
    text += "const uint16_t " + name + "[" + std::to_string(height) + "][" + std::to_string(width) +
            "] = {\n";
    // Fits the longest literal, "0xFFFF", with its terminating null.
    char literal[8];
    for (int y = 0; y < height; ++y) {
        text += "    {";
        for (int x = 0; x < width; ++x) {
            std::uint16_t word = words[std::size_t(y) * std::size_t(width) + std::size_t(x)];
            // A little-endian controller stores the low byte first, so 0xF800 is written as 0x00F8
            // to lie in memory as F8 00.
            if (order == ByteOrder::Big)
                word = swapped(word);
            std::snprintf(literal, sizeof literal, "0x%04X", unsigned(word));
            // Breaks the line before x = 12, 24 and so on, giving 12 literals a line; the first
            // has no separator.
            if (x > 0)
                text += x % 12 == 0 ? ",\n     " : ", ";
            text += literal;
        }
        text += y + 1 < height ? "},\n" : "}\n";
    }
    text += "};\n";
    if (alpha) {
        text += "\nconst uint8_t " + name + "_ALPHA[" + std::to_string(height) + "][" + std::to_string(width) + "] = {\n";
        for (int y = 0; y < height; ++y) {
            text += "    {";
            for (int x = 0; x < width; ++x) {
                std::snprintf(literal, sizeof literal, "0x%02X", unsigned((*alpha)[std::size_t(y) * std::size_t(width) + std::size_t(x)]));
                if (x > 0)
                    text += x % 12 == 0 ? ",\n     " : ", ";
                text += literal;
            }
            text += y + 1 < height ? "},\n" : "}\n";
        }
        text += "};\n";
    }
    text += "\n#endif /* " + guard + " */\n";
    return text;
}

}  // namespace velmora
