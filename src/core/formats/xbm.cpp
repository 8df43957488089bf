#include "core/formats/xbm.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ascii.h"
#include "core/byte_cursor.h"
#include "core/error.h"

// The X bitmap: C source of "#define NAME_width W" and "#define NAME_height H" (perhaps
// NAME_x_hot and NAME_y_hot too), then "static unsigned char NAME_bits[] = { ... };" of
// numbers, rows from the top each padded to a byte, the leftmost pixel of a byte in its low
// bit; X10's bitmaps hold "short" numbers of 16 pixels each, rows padded to them.
namespace velmora {
namespace {

[[noreturn]] void fail(const std::string& what) { throw Error("XBM: " + what); }

// Names, numbers and the declaration are short in any real bitmap: longer ones are refused
// rather than held.
constexpr std::size_t kLongestWord = 256;
constexpr std::size_t kLongestDeclaration = 1024;

bool is_word_char(std::uint8_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Walks the C source a token at a time, past blanks and comments.
class Tokens {
public:
    explicit Tokens(const ByteSource& file) : cursor_(file) {}

    std::size_t bytes_left() const { return cursor_.remaining(); }
    bool at_end() {
        skip_blanks();
        return cursor_.at_end();
    }
    // The next character, not consumed; 0 at the end.
    char peek() {
        skip_blanks();
        return cursor_.at_end() ? '\0' : char(cursor_.peek_u8());
    }
    void take() { cursor_.skip(1); }
    // A run of letters, digits and '_', perhaps after '#'; empty where none comes.
    std::string word() {
        skip_blanks();
        std::string text;
        if (!cursor_.at_end() && cursor_.peek_u8() == '#')
            text += char(cursor_.u8());
        while (!cursor_.at_end() && is_word_char(cursor_.peek_u8())) {
            if (text.size() == kLongestWord)
                fail("a name or number longer than " + std::to_string(kLongestWord) + " characters");
            text += char(cursor_.u8());
        }
        return text;
    }
    // Skips to the end of the line.
    void skip_line() {
        while (!cursor_.at_end() && cursor_.u8() != '\n') {
        }
    }

private:
    void skip_blanks() {
        while (!cursor_.at_end()) {
            const auto c = cursor_.peek_u8();
            if (is_ascii_space(char(c))) {
                cursor_.skip(1);
            } else if (c == '/' && cursor_.remaining() >= 2 && cursor_.peek(2)[1] == '*') {
                cursor_.skip(2);
                for (bool star = false; !cursor_.at_end();) {
                    const auto d = cursor_.u8();
                    if (star && d == '/')
                        break;
                    star = d == '*';
                }
            } else if (c == '/' && cursor_.remaining() >= 2 && cursor_.peek(2)[1] == '/') {
                skip_line();
            } else {
                return;
            }
        }
    }

    ByteCursor cursor_;
};

// A number as C writes it: decimal, 0x hexadecimal or 0 octal; nullopt for anything else.
std::optional<std::uint32_t> number_of(std::string_view text) {
    if (text.empty())
        return std::nullopt;
    unsigned base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    } else if (text.size() > 1 && text[0] == '0') {
        base = 8;
        text.remove_prefix(1);
    }
    std::uint32_t value = 0;
    for (const char c : text) {
        const unsigned digit = c >= '0' && c <= '9'   ? unsigned(c - '0')
                               : c >= 'a' && c <= 'f' ? unsigned(c - 'a' + 10)
                               : c >= 'A' && c <= 'F' ? unsigned(c - 'A' + 10)
                                                      : 99;
        if (digit >= base || value > 0xFFFFFFu / base)
            return std::nullopt;
        value = value * base + digit;
    }
    return value;
}

struct XbmHeader {
    std::uint32_t width = 0, height = 0;
    bool shorts = false;  // X10's 16-bit numbers
};

bool ends_with(std::string_view text, std::string_view end) { return text.size() > end.size() && text.ends_with(end); }

// The defines' width and height; the tokens stand after the first define's name where
// `check_only`, else after the array's '{'.
XbmHeader read_header(Tokens& tokens, bool check_only) {
    XbmHeader header;
    if (tokens.word() != "#define" || !ends_with(tokens.word(), "_width"))
        throw Error(kWrongImageFormat);
    const auto width = number_of(tokens.word());
    if (!width)
        throw Error(kWrongImageFormat);
    header.width = *width;
    if (check_only)
        return header;
    while (tokens.peek() == '#') {
        const std::string directive = tokens.word();
        const std::string name = directive == "#define" ? tokens.word() : "";
        if (ends_with(name, "_height") || ends_with(name, "_width")) {
            const auto value = number_of(tokens.word());
            if (!value)
                fail("the value of " + name + " is no number");
            (ends_with(name, "_width") ? header.width : header.height) = *value;
        }
        tokens.skip_line();
    }
    if (header.height == 0 || header.width == 0)
        fail(header.width == 0 ? "the width is 0" : "no _height define, or a height of 0");
    // The declaration up to its '{': its words say the numbers' size and name the array.
    bool named = false;
    for (std::size_t taken = 0;; ++taken) {
        const char c = tokens.peek();
        if (c == '{') {
            tokens.take();
            break;
        }
        if (c == '\0' || taken > kLongestDeclaration)
            fail("no \"static unsigned char NAME_bits[] = {\" after the defines");
        const std::string word = tokens.word();
        if (word.empty()) {
            tokens.take();  // '[', ']', '=' and the like
        } else if (word == "short") {
            header.shorts = true;
        } else if (ends_with(word, "_bits") || word == "bits") {
            named = true;
        }
    }
    if (!named)
        fail("the array is not named NAME_bits");
    return header;
}

}  // namespace

void check_xbm(const ByteSource& file) {
    Tokens tokens(file);
    read_header(tokens, true);
}

void decode_xbm(const ByteSource& file, const Limits& limits, ImageSink& sink) {
    Tokens tokens(file);
    const XbmHeader header = read_header(tokens, false);
    check_picture_size(header.width, header.height, limits);
    const unsigned unit = header.shorts ? 16 : 8;
    const std::size_t numbers_a_row = (std::size_t(header.width) + unit - 1) / unit;
    const std::uint64_t needed = std::uint64_t(numbers_a_row) * header.height;
    // Each number takes a digit and a comma at least: a file that cannot hold them all is
    // refused before any row.
    if (needed > tokens.bytes_left() / 2 + 1)
        fail("the bits hold fewer numbers than the " + std::to_string(header.width) + " x " +
             std::to_string(header.height) + " picture needs (" + std::to_string(needed) + ")");
    sink.begin({int(header.width), int(header.height), false, 1});

    constexpr std::uint32_t kForeground = rgba(0, 0, 0), kBackground = rgba(0xFF, 0xFF, 0xFF);
    const std::uint32_t largest = header.shorts ? 0xFFFF : 0xFF;
    std::vector<std::uint32_t> row(header.width);
    std::uint64_t read = 0;
    for (std::uint32_t y = 0; y < header.height; ++y) {
        for (std::size_t n = 0; n < numbers_a_row; ++n) {
            if (n > 0 || y > 0) {
                if (tokens.peek() != ',')
                    fail("the bits end after " + std::to_string(read) + " of the " + std::to_string(needed) +
                         " numbers the picture needs");
                tokens.take();
            }
            const std::string word = tokens.word();
            const auto value = number_of(word);
            if (!value || *value > largest)
                fail(word.empty() ? "the bits end after " + std::to_string(read) + " of the " + std::to_string(needed) +
                                        " numbers the picture needs"
                                  : "\"" + word + "\" is no " + (header.shorts ? "16" : "8") + "-bit number");
            ++read;
            for (unsigned bit = 0; bit < unit; ++bit) {
                const std::size_t x = n * unit + bit;
                if (x < header.width)
                    row[x] = (*value >> bit & 1) ? kForeground : kBackground;
            }
        }
        sink.row(int(y), row.data());
    }
    sink.end();
}

}  // namespace velmora
