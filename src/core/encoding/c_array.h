#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/byte_source.h"
#include "core/painted_image.h"

namespace velmora {

// Whether a file's first bytes read as C source holding an array initializer: text (no
// control bytes but tab, line breaks and form feed) with a '=' followed by a '{'.
bool looks_like_c_source(std::span<const std::uint8_t> first_bytes);

// The first array of numbers in a C header or source file, as bytes: each value an
// element of the array's type stored little-endian, as a little-endian controller holds
// it in memory. Ours, image2cpp's and lcd-image-converter's headers are all read this way.
struct CArray {
    // One array's values in the text: where its first value may start, and what they are.
    struct Part {
        std::uint64_t offset = 0;  // just after the initializer's opening brace
        std::uint64_t line = 1;
        int element_bytes = 1;  // 1, 2 or 4
        std::uint64_t values = 0;
    };
    std::string name;
    // The array, and where this tool's header has one after it, NAME_ALPHA's alpha plane.
    std::vector<Part> parts;
    // The values of NAME_DELAYS_MS, where this tool's header of a clip has them.
    std::vector<std::uint32_t> delays_ms;
    // NAME_WIDTH and NAME_HEIGHT, where the header defines both (from 1 to 65,535).
    std::optional<Size> declared_size;

    std::uint64_t bytes() const;
};

// Finds the first array initialized with numbers: a declaration with [...] and "= {", the
// values hexadecimal (0x), binary (0b), octal (a leading 0) or decimal, each maybe
// negative and with u/U/l/L suffixes, among commas, braces, whitespace and comments. An
// array named ..._PALETTE (this tool's palettes, written before the frame) is passed by;
// after the array, this tool's NAME_ALPHA is taken as its alpha plane and NAME_DELAYS_MS
// as the delays of a clip's frames. Its elements are bytes for uint8_t, int8_t, char and byte; 16-bit words for uint16_t,
// int16_t, short and word; 32-bit words for uint32_t, int32_t and long; where the type is
// none of these, bytes if every value is below 256, else 16-bit words (32-bit above 65,535). The text is read
// once, a piece at a time, in time linear in its size. Throws Error naming the file (and
// the line) for text without such an array, an array holding anything but numbers, a
// value too large for its element, or an array left open.
CArray find_c_array(const ByteSource& text, const std::string& file_name);

// The bytes of a found array, read a piece at a time (the text is read again).
class CArrayBytes {
public:
    CArrayBytes(const ByteSource& text, const CArray& array, const std::string& file_name);
    ~CArrayBytes();
    CArrayBytes(const CArrayBytes&) = delete;
    CArrayBytes& operator=(const CArrayBytes&) = delete;

    // Fills all of `bytes` with the next ones; throws Error past the end, or when the text
    // no longer holds what find_c_array found.
    void read(std::span<std::uint8_t> bytes);

private:
    class Values;
    const ByteSource& text_;
    const CArray& array_;
    std::string file_name_;
    std::size_t part_ = 0;
    std::unique_ptr<Values> values_;
    std::uint64_t left_in_part_ = 0;
    std::uint8_t pending_[4] = {};
    int pending_count_ = 0, pending_at_ = 0;
};

}  // namespace velmora
