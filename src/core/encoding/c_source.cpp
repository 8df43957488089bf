/*
 * Turns packed pixel bytes into the text of C headers, for a single frame, a clip or a packed
 * file. Formats with 16-bit pixels, Al88 aside, become rows of uint16_t; the others become runs of
 * bytes with a stride and, where the format has one, a palette. in_words makes that choice for
 * each piece of the text, so the pieces agree. A clip is put together in order from c_clip_start,
 * a c_clip_frame for each frame and c_clip_end, which closes the array and the include guard that
 * the start opened. find_c_array recognises the array and macro names when a frame or clip header
 * is read back.
 */
#include "core/encoding/c_source.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "core/file_names.h"

namespace velmora {
namespace {

// Keywords of C up to C23, which cannot name an array.
bool is_c_keyword(const std::string& name) {
    // Static, so the set is built once, at the first call. The comparison heeds case, so Int is no
    // keyword.
    static const std::set<std::string> keywords = {
        "alignas", "alignof", "auto", "bool", "break", "case", "char", "const", "constexpr", "continue",
        "default", "do", "double", "else", "enum", "extern", "false", "float", "for", "goto", "if", "inline",
        "int", "long", "nullptr", "register", "restrict", "return", "short", "signed", "sizeof", "static",
        "static_assert", "struct", "switch", "thread_local", "true", "typedef", "typeof", "typeof_unqual",
        "union", "unsigned", "void", "volatile", "while"};
    return keywords.contains(name);
}

// Goes through the exported c_macro_name, so that one rule spells the macros wherever they are
// made.
std::string upper_case(const std::string& name) { return c_macro_name(name); }

// Formats whose pixels are 16-bit words are written as words; every other one as bytes.
bool in_words(const CFrames& frames) { return frames.encoding.info().pixel_bits == 16 && frames.encoding.format != PixelFormat::Al88; }

std::string byte_order_text(const CFrames& frames) {
    return frames.encoding.layout.byte_order == ByteOrder::Little ? "little-endian" : "big-endian (each word's bytes swapped)";
}

// Row after row of `width` literals, 12 a line, each row in braces, indented by `indent`.
template <typename Literal>
void append_rows(std::string& text, int width, int height, const std::string& indent, const Literal& literal) {
    // Room for the longest literal put here, the six characters of 0xFFFF and the terminating
    // zero.
    char buffer[16];
    for (int y = 0; y < height; ++y) {
        text += indent + "{";
        for (int x = 0; x < width; ++x) {
            literal(x, y, buffer, sizeof buffer);
            // The separator goes before each literal but the first, so no row ends in a comma.
            // Lines break before x = 12, 24 and so on, with one more space to line up behind the
            // brace.
            if (x > 0)
                text += x % 12 == 0 ? ",\n" + indent + " " : ", ";
            text += buffer;
        }
        text += y + 1 < height ? "},\n" : "}\n";
    }
}

void append_word_rows(std::string& text, std::span<const std::uint8_t> bytes, int width, int height,
                      const std::string& indent) {
    append_rows(text, width, height, indent, [&](int x, int y, char* buffer, std::size_t size) {
        // Rows lie without padding, two bytes a pixel: x = 1, y = 2 in a frame 240 wide starts at
        // byte (2 x 240 + 1) x 2 = 962.
        const std::size_t at = (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 2;
        // The byte at the lower address becomes the word's low half, so a little-endian controller
        // stores the same bytes again: F8 00 is written as 0x00F8 and lies in memory as F8 00.
        std::snprintf(buffer, size, "0x%04X", unsigned(bytes[at] | bytes[at + 1] << 8));
    });
}

// Expects one byte a pixel without padding, which is how c_frame_header's alpha plane comes.
void append_byte_rows(std::string& text, std::span<const std::uint8_t> bytes, int width, int height,
                      const std::string& indent) {
    append_rows(text, width, height, indent, [&](int x, int y, char* buffer, std::size_t size) {
        std::snprintf(buffer, size, "0x%02X", unsigned(bytes[std::size_t(y) * std::size_t(width) + std::size_t(x)]));
    });
}

void append_bytes(std::string& text, std::span<const std::uint8_t> bytes, const std::string& indent) {
    text += c_byte_lines(bytes, indent);
}

// The key's word as the array holds it, and the TFT_eSPI setting for the words' order:
// pushImage() sends a word's high byte first once setSwapBytes(true) swaps the bytes of a
// word held little-endian, and sends the bytes as memory holds them otherwise.
void append_word_notes(std::string& text, const CFrames& frames, const std::string& upper) {
    // Without a key neither macro is written, so code that relies on NAME_KEY fails to compile
    // instead of dropping some arbitrary colour.
    if (frames.key_code) {
        // TFT_eSPI's pushImage(x, y, w, h, data, transp) takes the key as the colour's own
        // word and swaps it itself to match big-endian words: NAME_KEY_COLOUR.
        const auto word_of = [&](ByteOrder order) {
            // A frame of one pixel is packed with the frame's own layout, just the byte order
            // replaced, so the key goes through the same conversion as the pixels it has to equal.
            PackLayout layout = frames.encoding.layout;
            layout.byte_order = order;
            std::uint8_t word[2] = {};
            Packer(frames.encoding.info(), layout, 1, 1).pack_row(0, std::span(&*frames.key_code, 1), word);
            char literal[16];
            std::snprintf(literal, sizeof literal, "0x%04X", unsigned(word[0] | word[1] << 8));
            return std::string(literal);
        };
        // For little-endian frames both macros give the same word. For big-endian ones they differ
        // by a swap, as 0x00F8 and 0xF800 do.
        text += "#define " + upper + "_KEY " + word_of(frames.encoding.layout.byte_order) +
                " /* the key's word as the array holds it */\n";
        text += "#define " + upper + "_KEY_COLOUR " + word_of(ByteOrder::Little) +
                " /* the key colour's own word, as TFT_eSPI's pushImage(..., transp) takes it */\n";
    }
    if (frames.encoding.layout.byte_order == ByteOrder::Little)
        text += "\n/* Each word is the colour itself: with TFT_eSPI call setSwapBytes(true) before pushImage(). */\n";
    else
        text += "\n/* Each word holds its colour's bytes swapped, so that memory holds them high byte first as the\n"
                "   panel takes them: with TFT_eSPI keep setSwapBytes(false), its default, for pushImage(). */\n";
}

std::string size_and_format(const CFrames& frames) {
    return std::to_string(frames.shape.width) + " x " + std::to_string(frames.shape.height) + " " +
           frames.encoding.description();
}

// How the bytes of a format that is not 16-bit words are laid out, after a comma each.
std::string layout_words(const CFrames& frames) {
    // Word frames get their order from byte_order_text instead, so nothing is added for them here.
    if (in_words(frames))
        return {};
    const PixelEncoding& encoding = frames.encoding;
    const PixelFormatInfo& info = encoding.info();
    std::string text;
    // In pages a byte runs down eight rows, so which side of a row the high bits hold does not
    // apply and is not mentioned.
    if (encoding.layout.scan == Scan::Pages)
        text += ", in pages of 8 rows, bit 0 the top";
    else if (info.below_a_byte())
        text += encoding.layout.bit_order == BitOrder::Msb ? ", the leftmost pixel in the high bits"
                                                           : ", the leftmost pixel in the low bits";
    // With a palette the order named is that of the palette's words, since append_palette swaps
    // them by the same setting.
    if (info.takes(kTakesByteOrder) || info.has_palette()) {
        const std::string order = encoding.layout.byte_order == ByteOrder::Little ? "little-endian" : "big-endian";
        text += info.has_palette() ? ", the palette in " + order + " RGB565 words" : ", " + order + " words";
    }
    if (encoding.layout.invert)
        text += ", inverted";
    return text;
}

// The key's code as a pixel of bytes holds it: the byte of a format of a byte a pixel, or
// the palette index of an indexed format below a byte.
void append_key_code(std::string& text, const CFrames& frames, const std::string& upper) {
    const PixelFormatInfo& info = frames.encoding.info();
    // A format that is neither a byte a pixel nor indexed gets no macro.
    if (!frames.key_code || (info.pixel_bits != 8 && info.kind != PixelKind::Indexed))
        return;
    unsigned value = *frames.key_code;
    // A pixel of a whole byte goes through the Packer, so the macro equals the byte in the array
    // whatever the layout does to it. A smaller index is written as it is, because a packed byte
    // shares its bits among several pixels and has no single value for one of them.
    if (info.pixel_bits == 8) {
        std::uint8_t byte = 0;
        Packer(info, frames.encoding.layout, 1, 1).pack_row(0, std::span(&*frames.key_code, 1), std::span(&byte, 1));
        value = byte;
    }
    char literal[16];
    std::snprintf(literal, sizeof literal, "0x%02X", value);
    text += "#define " + upper + "_KEY " + literal +
            (info.kind == PixelKind::Indexed ? " /* the key's palette index */\n" : " /* the key's byte */\n");
}

void append_sizes(std::string& text, const CFrames& frames, const std::string& upper) {
    text += "#define " + upper + "_WIDTH " + std::to_string(frames.shape.width) + "\n";
    text += "#define " + upper + "_HEIGHT " + std::to_string(frames.shape.height) + "\n";
    // Word frames need no stride, as the row is a dimension of their array, and their key comes
    // from append_word_notes. NAME_KEY is thus defined at one place for a given format.
    if (!in_words(frames)) {
        text += "#define " + upper + "_STRIDE " + std::to_string(frames.shape.planes.front().row_bytes) + "\n";
        append_key_code(text, frames, upper);
    }
}

// The palette as RGB565 words in the frame's colour and byte order.
void append_palette(std::string& text, const CFrames& frames, const std::string& name, const std::string& upper) {
    // The format is tested as well as the palette, so colours that come along with a format that
    // does not use them are not written.
    if (!frames.palette || in_words(frames) || !frames.encoding.info().has_palette())
        return;
    const std::vector<std::uint32_t>& colours = frames.palette->colours;
    text += "#define " + upper + "_PALETTE_SIZE " + std::to_string(colours.size()) + "\n";
    text += "const uint16_t " + name + "_PALETTE[" + std::to_string(colours.size()) + "] = {";
    char literal[16];
    for (std::size_t i = 0; i < colours.size(); ++i) {
        // Colours are 0xRRGGBB and lose their low bits to fit 5, 6 and 5: 0xFF8000 gives red 0x1F,
        // green 0x20 and blue 0.
        const std::uint32_t red = colours[i] >> 19 & 0x1F, green = colours[i] >> 10 & 0x3F, blue = colours[i] >> 3 & 0x1F;
        const bool bgr = frames.encoding.layout.colour_order == ColourOrder::Bgr;
        // Those parts make 0xFC00, or 0x041F with red and blue exchanged.
        std::uint32_t word = (bgr ? blue : red) << 11 | green << 5 | (bgr ? red : blue);
        // Swaps the two bytes, 0xFC00 becoming 0x00FC; the mask drops what the shift moves above
        // 16 bits.
        if (frames.encoding.layout.byte_order == ByteOrder::Big)
            word = (word << 8 & 0xFF00) | word >> 8;
        std::snprintf(literal, sizeof literal, "0x%04X", unsigned(word));
        text += i % 12 == 0 ? "\n    " : " ";
        text += literal;
        if (i + 1 < colours.size())
            text += ",";
    }
    text += "\n};\n\n";
}

}  // namespace

// Touches ASCII letters alone and keeps digits and underscores, so a valid identifier gives a
// valid macro name.
std::string c_macro_name(const std::string& name) {
    std::string upper = name;
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return upper;
}

// Each literal brings its own comma, the last one too, which C allows before a closing brace. No
// bytes give an empty text.
std::string c_byte_lines(std::span<const std::uint8_t> bytes, const std::string& indent) {
    std::string text;
    text.reserve(bytes.size() * 5 + bytes.size() / 16 * (indent.size() + 1) + 8);
    char literal[16];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        text += i % 16 == 0 ? indent : " ";
        std::snprintf(literal, sizeof literal, "0x%02X,", unsigned(bytes[i]));
        text += literal;
        // The second test ends a last line that is not full: 20 bytes give a line of 16 and one of
        // 4.
        if (i % 16 == 15 || i + 1 == bytes.size())
            text += '\n';
    }
    return text;
}

// Replaces what an identifier cannot hold, then adds a prefix where the result still could not
// serve as a name: a stem my-logo gives my_logo, 3d gives frame_3d and int gives frame_int.
std::string c_identifier_for(const std::string& file_name) {
    std::string name = file_stem(file_name);
    for (char& c : name) {
        // Tests single bytes, so a letter that takes two bytes in UTF-8 becomes two underscores.
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (!letter && !(c >= '0' && c <= '9') && c != '_')
            c = '_';
    }
    // Comes after the replacement, because a stem such as (1) has turned into _1_ by then. C
    // reserves names with a leading underscore at file scope, hence the prefix for those as well.
    if (name.empty() || (name[0] >= '0' && name[0] <= '9') || name[0] == '_' || is_c_keyword(name))
        name.insert(0, "frame_");
    return name;
}

// name must already be a C identifier, as c_identifier_for makes it, since it goes into the
// declarations, macros and guard as it stands. bytes holds the planes one after the other, the
// pixels first.
std::string c_frame_header(const CFrames& frames, std::span<const std::uint8_t> bytes, const std::string& name) {
    const std::string upper = upper_case(name);
    const std::string guard = upper + "_H";
    const int width = frames.shape.width, height = frames.shape.height;
    std::string text;
    // Two bytes become the eight characters of a word and its separator, hence four a byte; a
    // longer text just makes the string grow.
    text.reserve(bytes.size() * 4 + 512);
    text += "/* A " + size_and_format(frames) + " frame" + layout_words(frames) + ", ";
    if (in_words(frames))
        text += byte_order_text(frames) + ", ";
    text += "written by velmora-convert. */\n";
    text += "#ifndef " + guard + "\n#define " + guard + "\n\n#include <stdint.h>\n\n";
    append_sizes(text, frames, upper);
    if (in_words(frames))
        append_word_notes(text, frames, upper);
    text += "\n";
    if (in_words(frames)) {
        text += "const uint16_t " + name + "[" + std::to_string(height) + "][" + std::to_string(width) + "] = {\n";
        append_word_rows(text, bytes, width, height, "    ");
        text += "};\n";
        // Gives a flat pointer to the first pixel, where the bare name of a two-dimensional array
        // would point to a row.
        text += "#define " + upper + "_PIXELS (&" + name + "[0][0])\n";
        if (frames.shape.planes.size() > 1) {
            text += "\nconst uint8_t " + name + "_ALPHA[" + std::to_string(height) + "][" + std::to_string(width) + "] = {\n";
            // The alpha plane begins where the first plane ends: at byte 105,600 for 240 x 220
            // words.
            append_byte_rows(text, bytes.subspan(frames.shape.planes.front().bytes()), width, height, "    ");
            text += "};\n";
        }
    } else {
        append_palette(text, frames, name, upper);
        // Sized by the bytes given, so a further plane would lie in the same array behind the
        // first.
        text += "const uint8_t " + name + "[" + std::to_string(bytes.size()) + "] = {\n";
        append_bytes(text, bytes, "    ");
        text += "};\n";
    }
    text += "\n#endif /* " + guard + " */\n";
    return text;
}

// Leaves the array's brace and the guard open, so the text is complete C only once the frames and
// c_clip_end follow, with the same name and encoding. count becomes NAME_FRAMES, which sizes the
// frames and the delays alike, and so has to equal the number of frames written.
std::string c_clip_start(const CFrames& frames, const std::string& name, std::uint64_t count) {
    const std::string upper = upper_case(name);
    std::string text = "/* " + std::to_string(count) + " frames of " + size_and_format(frames) + layout_words(frames) + ", ";
    if (in_words(frames))
        text += byte_order_text(frames) + ", ";
    text += "written by velmora-convert. */\n";
    text += "#ifndef " + upper + "_H\n#define " + upper + "_H\n\n#include <stdint.h>\n\n";
    text += "#define " + upper + "_FRAMES " + std::to_string(count) + "\n";
    append_sizes(text, frames, upper);
    if (in_words(frames))
        append_word_notes(text, frames, upper);
    text += "\n";
    if (in_words(frames)) {
        text += "const uint16_t " + name + "[" + upper + "_FRAMES][" + std::to_string(frames.shape.height) + "][" +
                std::to_string(frames.shape.width) + "] = {\n";
    } else {
        append_palette(text, frames, name, upper);
        // A frame of bytes is one run of shape.bytes() and is not split into rows; NAME_STRIDE
        // tells how far apart its rows lie.
        text += "const uint8_t " + name + "[" + upper + "_FRAMES][" + std::to_string(frames.shape.bytes()) + "] = {\n";
    }
    return text;
}

// index counts from 0 and is shown from 1. The text depends on no other frame, so a caller can
// write out each piece and drop it before making the next.
std::string c_clip_frame(const CFrames& frames, std::span<const std::uint8_t> bytes, std::uint64_t index, bool last) {
    std::string text;
    text.reserve(bytes.size() * 4 + 64);
    text += "    { /* frame " + std::to_string(index + 1) + " */\n";
    if (in_words(frames))
        append_word_rows(text, bytes, frames.shape.width, frames.shape.height, "        ");
    else
        append_bytes(text, bytes, "        ");
    text += last ? "    }\n" : "    },\n";
    return text;
}

// delays_ms should hold one entry a frame, because the array is declared with NAME_FRAMES
// elements: C sets missing ones to 0, and surplus ones break its rules for initializers.
std::string c_clip_end(const CFrames& frames, const std::string& name, const std::vector<std::uint32_t>& delays_ms) {
    const std::string upper = upper_case(name);
    std::string text = "};\n";
    if (in_words(frames))
        text += "#define " + upper + "_PIXELS(frame) (&" + name + "[(frame)][0][0])\n";
    text += "\n/* How long each frame shows, in milliseconds. */\n";
    text += "const uint16_t " + name + "_DELAYS_MS[" + upper + "_FRAMES] = {";
    for (std::size_t i = 0; i < delays_ms.size(); ++i) {
        text += i % 12 == 0 ? "\n    " : " ";
        // The elements are 16 bits wide, so a longer delay is cut to the largest they hold: 70,000
        // is written as 65535.
        text += std::to_string(std::min<std::uint32_t>(delays_ms[i], 65535));
        if (i + 1 < delays_ms.size())
            text += ",";
    }
    text += "\n};\n\n#endif /* " + upper + "_H */\n";
    return text;
}

// Wraps the file's bytes without looking into them. The array and its size keep the case of name,
// while the guard is in capitals and ends in _PACKED_H, apart from the _H of a frame's header, so
// that both can be included together.
std::string c_packed_header(std::span<const std::uint8_t> file, const std::string& name) {
    const std::string guard = upper_case(name + "_PACKED_H");
    std::string text = "#ifndef " + guard + "\n#define " + guard + "\n\n#include <stdint.h>\n\n";
    text += "/* A packed file for decoder/velmora_unpack.h: vmu_open_memory(&file, " + name + "_PACKED, " + name +
            "_PACKED_SIZE). */\n";
    text += "#define " + name + "_PACKED_SIZE " + std::to_string(file.size()) + "u\n";
    text += "const uint8_t " + name + "_PACKED[" + std::to_string(file.size()) + "] = {\n";
    append_bytes(text, file, "    ");
    text += "};\n\n#endif\n";
    return text;
}

}  // namespace velmora
