/*
 * Finds a numeric array in C text without compiling it, then hands its values out as little-endian
 * bytes. The work takes two passes: find_c_array lexes the text, checks the numbers and notes
 * where each initializer begins and how many values it has; CArrayBytes later lexes again from
 * those places and converts values as bytes are asked for. Both passes use the same Lexer over a
 * buffered TextReader, so they agree on what counts as a value. The picture's values are therefore
 * not held in memory between the passes, while a clip's delays are kept from the first one.
 */
#include "core/encoding/c_array.h"

#include <algorithm>
#include <map>

#include "core/error.h"

namespace velmora {
namespace {

// Longest text kept of a word or a number: more is read past, never stored.
constexpr std::size_t kKeptText = 64;
// #define lines remembered, of those that could size an array.
constexpr std::size_t kKeptDefines = 4096;
// Values of a clip's delays remembered: more than a clip has frames.
constexpr std::size_t kKeptValues = std::size_t(1) << 17;

// The tests take an int so that the -1 marking the end of the text fails each of them, and they
// compare ASCII ranges, so no locale changes what a token is.
bool is_letter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_space(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// Changes ASCII letters alone, as c_macro_name does for the headers this tool writes, so that an
// array named logo is matched with LOGO_WIDTH and LOGO_HEIGHT.
std::string upper_case(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return text;
}

// The text's characters one at a time, read through a buffer of 64 KiB.
class TextReader {
public:
    // Offset and line must describe the same place, since a reader that starts in mid-text counts
    // its lines on from the one it is given.
    TextReader(const ByteSource& source, std::uint64_t offset, std::uint64_t line)
        : source_(source), next_offset_(offset), line_(line) {}

    // The character `ahead` (0 or 1) places on, or -1 past the end.
    int peek(std::size_t ahead = 0) {
        // A refill is also needed when the first character is the buffer's last and the second is
        // wanted, as for a '/' whose '*' lies in the next piece. At the end of the text the refill
        // adds nothing and the size test gives -1.
        if (at_ + ahead >= buffer_.size())
            refill();
        return at_ + ahead < buffer_.size() ? buffer_[at_ + ahead] : -1;
    }
    int get() {
        const int c = peek();
        if (c < 0)
            return c;
        ++at_;
        if (c == '\n')
            ++line_;
        return c;
    }
    // next_offset_ is where the buffered data ends in the text, so the unread bytes are taken off:
    // with 65,536 bytes read from the start and 100 consumed, 65,536 - 65,436 gives 100.
    std::uint64_t offset() const { return next_offset_ - (buffer_.size() - at_); }
    std::uint64_t line() const { return line_; }

private:
    void refill() {
        // The unread tail, at most one byte because peek looks no further than one ahead, moves to
        // the front and must survive, as it has not been handed out yet.
        buffer_.erase(buffer_.begin(), buffer_.begin() + std::ptrdiff_t(at_));
        at_ = 0;
        const std::size_t kept = buffer_.size();
        buffer_.resize(kept + (std::size_t(1) << 16));
        const std::size_t got = read_fully(source_, next_offset_, std::span(buffer_).subspan(kept));
        // Cuts the buffer to the bytes that came, so that the zeros added by the resize are not
        // taken for text.
        buffer_.resize(kept + got);
        next_offset_ += got;
    }

    const ByteSource& source_;
    std::vector<std::uint8_t> buffer_;
    std::size_t at_ = 0;
    std::uint64_t next_offset_;
    std::uint64_t line_;
};

struct Token {
    enum class Kind { End, Number, Word, Symbol, Other };
    Kind kind = Kind::End;
    std::string text;  // a word's or a number's first kKeptText characters
    std::optional<std::uint64_t> value;  // a number's, unless it is none or above 2^32 - 1
    char symbol = 0;
    std::uint64_t line = 0;

    // The kind is tested too, since symbol stays 0 in the other kinds of token.
    bool is(char c) const { return kind == Kind::Symbol && symbol == c; }
};

// A C number as its text, its suffix aside: 0x / 0b / 0 prefixed or decimal.
std::optional<std::uint64_t> number_value(std::string_view text) {
    // Up to three letters go, enough for 240ULL. None of them is a hexadecimal digit, so 0xFFu
    // loses just its u.
    for (int suffix = 0; suffix < 3 && !text.empty() && std::string_view("uUlL").find(text.back()) != std::string_view::npos;
         ++suffix)
        text.remove_suffix(1);
    int base = 10;
    // The size tests demand a digit after the prefix: a bare 0x falls through to octal, where the
    // x fails as a digit, and a plain 0 stays decimal.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    } else if (text.size() > 2 && text[0] == '0' && (text[1] == 'b' || text[1] == 'B')) {
        base = 2;
        text.remove_prefix(2);
    } else if (text.size() > 1 && text[0] == '0') {
        base = 8;
        text.remove_prefix(1);
    }
    // Happens for a #define without a value, which arrives as an empty text.
    if (text.empty())
        return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        // 99 lies above each base, so a character that is no digit, such as the point of 1.5, is
        // refused by the same test as the 8 of 08.
        int digit = 99;
        if (is_digit(c))
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit >= base)
            return std::nullopt;
        value = value * std::uint64_t(base) + std::uint64_t(digit);
        // Tested after each digit, so value is below 2^32 before the next multiplication and 64
        // bits cannot overflow, however many digits follow.
        if (value > 0xFFFFFFFFu)
            return std::nullopt;
    }
    return value;
}

// C tokens, enough of them to find arrays: comments and string literals passed by,
// preprocessor lines passed by except `#define NAME_WIDTH 240` and `_HEIGHT`, which go into
// `defines` when it is given.
class Lexer {
public:
    Lexer(const ByteSource& source, std::uint64_t offset, std::uint64_t line, bool at_line_start,
          std::map<std::string, std::uint64_t>* defines = nullptr)
        : text_(source, offset, line), defines_(defines), line_start_(at_line_start) {}

    std::uint64_t offset() const { return text_.offset(); }
    std::uint64_t line() const { return text_.line(); }

    // Loops until it has a token: blanks, comments and directives are consumed and the loop starts
    // over. The line is noted before the token's characters are read, so errors name the line on
    // which it begins.
    Token next() {
        for (;;) {
            int c = text_.peek();
            Token token;
            token.line = text_.line();
            if (c < 0)
                return token;
            if (is_space(c)) {
                if (text_.get() == '\n')
                    line_start_ = true;
                continue;
            }
            if (c == '/' && text_.peek(1) == '*') {
                skip_block_comment();
                continue;
            }
            if (c == '/' && text_.peek(1) == '/') {
                skip_line();
                continue;
            }
            // line_start_ is still true after blanks and comments, so an indented directive is
            // recognised. The '#' is consumed here because directive() starts reading behind it.
            if (c == '#' && line_start_) {
                text_.get();
                directive();
                continue;
            }
            line_start_ = false;
            if (is_digit(c) || (c == '.' && is_digit(text_.peek(1)))) {
                token.kind = Token::Kind::Number;
                bool too_long = false;
                // Letters are accepted so that prefixes, hexadecimal digits and suffixes come in
                // one token; whether they make a number is left to number_value.
                read_while(token.text, too_long, [](int d) { return is_letter(d) || is_digit(d) || d == '.' || d == '\''; });
                std::erase(token.text, '\'');  // C23's digit separators
                // A number cut at kKeptText characters gets no value, since the kept part alone
                // would read as a different number.
                if (!too_long)
                    token.value = number_value(token.text);
                return token;
            }
            if (is_letter(c)) {
                token.kind = Token::Kind::Word;
                bool too_long = false;
                read_while(token.text, too_long, [](int d) { return is_letter(d) || is_digit(d); });
                return token;
            }
            text_.get();
            // A literal becomes one token of kind Other, so a brace or comma inside quotes cannot
            // disturb the counting of braces. Its text is worded for the message in
            // read_initializer.
            if (c == '"' || c == '\'') {
                skip_literal(c);
                token.kind = Token::Kind::Other;
                token.text = c == '"' ? "a string" : "a character";
                return token;
            }
            token.kind = Token::Kind::Symbol;
            token.symbol = char(c);
            token.text = std::string(1, char(c));
            return token;
        }
    }

private:
    template <typename Accept>
    void read_while(std::string& text, bool& too_long, const Accept& accept) {
        // Goes on past the limit, or the rest of a long word would come back as a token of its
        // own.
        while (accept(text_.peek())) {
            const int c = text_.get();
            if (text.size() < kKeptText)
                text += char(c);
            else
                too_long = true;
        }
    }

    void skip_block_comment() {
        text_.get();
        text_.get();
        for (int c; (c = text_.get()) >= 0;)
            if (c == '*' && text_.peek() == '/') {
                text_.get();
                return;
            }
    }

    // To the end of the line, a backslash before it joining the next.
    void skip_line() {
        // The line break that ends the line is left unread, because next() sets line_start_ when
        // it meets it.
        for (int c; (c = text_.peek()) >= 0 && c != '\n';) {
            text_.get();
            // With CRLF line ends the carriage return stands between the backslash and the line
            // feed and has to go first.
            if (c == '\\' && text_.peek() == '\r')
                text_.get();
            if (c == '\\' && text_.peek() == '\n')
                text_.get();
        }
    }

    // A string or character literal, to its closing quote or the end of its line.
    void skip_literal(int quote) {
        // Stopping at the line's end keeps a lone apostrophe, as in prose inside an inactive #if
        // block, from swallowing the text that follows.
        for (int c; (c = text_.peek()) >= 0 && c != '\n';) {
            text_.get();
            if (c == quote)
                return;
            // The character after a backslash goes with it, so an escaped quote does not close the
            // literal.
            if (c == '\\' && text_.peek() >= 0)
                text_.get();
        }
    }

    void skip_blanks() {
        while (text_.peek() == ' ' || text_.peek() == '\t')
            text_.get();
    }

    void directive() {
        skip_blanks();
        std::string word, name, value;
        bool too_long = false;
        read_while(word, too_long, is_letter);
        if (word == "define" && defines_) {
            skip_blanks();
            read_while(name, too_long, [](int c) { return is_letter(c) || is_digit(c); });
            skip_blanks();
            read_while(value, too_long, [](int c) { return is_letter(c) || is_digit(c); });
            // too_long is shared by the three reads, so a name or value that was cut is not
            // recorded in its shortened form.
            const auto number = too_long ? std::nullopt : number_value(value);
            // The cap bounds the map's memory. A name already in it may still change, so the last
            // definition counts.
            if (number && (name.ends_with("_WIDTH") || name.ends_with("_HEIGHT")) &&
                (defines_->size() < kKeptDefines || defines_->contains(name)))
                (*defines_)[name] = *number;
        }
        skip_line();
    }

    TextReader text_;
    std::map<std::string, std::uint64_t>* defines_;
    bool line_start_;
};

// The bytes an element takes by its type's words, 0 when they name none of the known types.
int element_bytes_of(const std::vector<std::string>& words) {
    // The first word that matches decides: unsigned char gives 1, const unsigned long gives 4. A
    // plain int is not listed, so it gives 0 and the values settle the size.
    for (const std::string& word : words) {
        if (word == "uint8_t" || word == "int8_t" || word == "char" || word == "byte" || word == "uint8" ||
            word == "u8" || word == "BYTE")
            return 1;
        if (word == "uint16_t" || word == "int16_t" || word == "short" || word == "word" || word == "uint16" ||
            word == "u16" || word == "WORD")
            return 2;
        if (word == "uint32_t" || word == "int32_t" || word == "long" || word == "uint32" || word == "u32" ||
            word == "DWORD")
            return 4;
    }
    return 0;
}

std::string quoted(const std::string& file_name) { return "\"" + file_name + "\""; }

std::string at_line(const std::string& file_name, std::uint64_t line) {
    return quoted(file_name) + ", line " + std::to_string(line) + ": ";
}

// What an initializer holds, read from just after its opening brace to its closing one.
struct Initializer {
    bool numbers = true;  // false for one whose first element is no number (strings, names)
    std::uint64_t values = 0;
    std::uint64_t largest = 0;
    std::uint64_t largest_negative = 0;  // magnitude of the most negative value
    // Lines count from 1, so 0 says that no such value has been met.
    std::uint64_t largest_line = 0, negative_line = 0;
    std::string largest_text, negative_text;  // as written
};

// Reads an initializer through, its first values put into `kept` when it is given; throws
// Error for one that holds numbers and then something else, and for one left open.
Initializer read_initializer(Lexer& lexer, const std::string& name, const std::string& file_name,
                             std::vector<std::uint32_t>* kept = nullptr) {
    Initializer found;
    // The caller has already consumed the opening brace.
    int depth = 1;
    bool negative = false;
    for (;;) {
        const Token token = lexer.next();
        if (token.kind == Token::Kind::End)
            throw Error(quoted(file_name) + ": the array " + name + " is not closed");
        const bool separator = token.is('{') || token.is('}') || token.is(',') || token.is('+');
        // Commas, nested braces and plus signs merely separate, so a frame written row by row in
        // braces reads as one flat run of values. After a '-' they are refused, since the sign
        // still needs its number.
        if (separator && !negative) {
            depth += token.is('{') ? 1 : token.is('}') ? -1 : 0;
            if (depth == 0)
                return found;
        } else if (token.is('-') && !negative) {
            negative = true;
        } else if (token.kind == Token::Kind::Number) {
            if (!token.value)
                throw Error(at_line(file_name, token.line) + "\"" + token.text + "\" in the array " + name +
                            " is not a whole number of at most 32 bits");
            ++found.values;
            // The count goes on above the cap, so values stays exact while the memory is bounded.
            // A negative number is kept as 0.
            if (kept && kept->size() < kKeptValues)
                kept->push_back(std::uint32_t(negative ? 0 : *token.value));
            // Positive and negative values are tracked apart because their limits differ. Testing
            // largest_line below lets a first value of 0 be recorded too.
            if (negative && *token.value > found.largest_negative) {
                found.largest_negative = *token.value;
                found.negative_line = token.line;
                found.negative_text = token.text;
            } else if (!negative && (*token.value > found.largest || found.largest_line == 0)) {
                found.largest = *token.value;
                found.largest_line = token.line;
                found.largest_text = token.text;
            }
            negative = false;
        } else if (found.values == 0 && !negative) {
            // Something else came before any number, so the array is of another kind. Returning
            // instead of throwing lets the search go on to a later array.
            found.numbers = false;
            return found;
        } else {
            throw Error(at_line(file_name, token.line) + "the array " + name + " holds " +
                        (token.kind == Token::Kind::Other ? token.text : "\"" + token.text + "\"") +
                        " where a number belongs");
        }
    }
}

// The element size of an array of `declared` bytes (0: by its values), checked against them.
int checked_element_bytes(int declared, const Initializer& values, const std::string& name,
                          const std::string& file_name) {
    int bytes = declared;
    // Without a declared size the smallest that fits both ends is taken: 0 to 200 with a -100
    // gives 1 byte, while 300 or -200 gives 2.
    if (bytes == 0)
        bytes = values.largest < 0x100 && values.largest_negative <= 0x80 ? 1
                : values.largest < 0x10000 && values.largest_negative <= 0x8000 ? 2
                                                                                  : 4;
    const std::uint64_t limit = bytes == 4 ? 0xFFFFFFFFu : (std::uint64_t(1) << (8 * bytes)) - 1;
    const std::string bits = std::to_string(8 * bytes) + "-bit";
    if (values.largest > limit)
        throw Error(at_line(file_name, values.largest_line) + values.largest_text +
                    " does not fit in the " + bits + " elements of " + name);
    // Signedness is not looked at: a byte may hold 255 as well as -128, since (255 >> 1) + 1 is
    // 128, but -129 is refused.
    if (values.largest_negative > (limit >> 1) + 1)
        throw Error(at_line(file_name, values.negative_line) + "-" + values.negative_text +
                    " does not fit in the " + bits + " elements of " + name);
    return bytes;
}

}  // namespace

// Goes through the whole span even once an initializer is found, because a control byte further on
// still rejects the data. Bytes from 0x80 up pass, so UTF-8 comments are allowed.
bool looks_like_c_source(std::span<const std::uint8_t> first_bytes) {
    bool after_equals = false, initializer = false;
    for (const std::uint8_t c : first_bytes) {
        if ((c < 0x20 && !is_space(c)) || c == 0x7F)
            return false;
        // Tested before after_equals is updated, since the brace itself clears it. Blanks keep the
        // flag, so a brace on the line after the '=' counts.
        if (after_equals && c == '{')
            initializer = true;
        if (c == '=')
            after_equals = true;
        else if (!is_space(c))
            after_equals = false;
    }
    return initializer;
}

// A 240 x 220 array of 16-bit words with an alpha plane of bytes gives 52,800 x 2 + 52,800 =
// 158,400.
std::uint64_t CArray::bytes() const {
    std::uint64_t total = 0;
    for (const Part& part : parts)
        total += part.values * std::uint64_t(part.element_bytes);
    return total;
}

// One loop over the tokens gathers a declaration until '=' and '{' follow a name with brackets; a
// semicolon or brace starts afresh, so words of one declaration do not leak into the next. The
// loop runs to the end of the text even after the array is found, because the alpha plane and the
// delays come later.
CArray find_c_array(const ByteSource& text, const std::string& file_name) {
    std::map<std::string, std::uint64_t> defines;
    Lexer lexer(text, 0, 1, true, &defines);
    CArray array;
    // The declaration so far: its words (the first few), and its name, the word before its first '['.
    std::vector<std::string> words;
    std::string name;
    const auto start_declaration = [&] {
        words.clear();
        name.clear();
    };
    for (Token token; (token = lexer.next()).kind != Token::Kind::End;) {
        if (token.kind == Token::Kind::Word) {
            if (words.size() < 16)
                words.push_back(token.text);
        } else if (token.is('[')) {
            // Fixed at the first bracket, so neither the second dimension of frame[HEIGHT][WIDTH]
            // nor a word after the brackets, such as PROGMEM, replaces it.
            if (name.empty() && !words.empty())
                name = words.back();
        } else if (token.is(';') || token.is('{') || token.is('}')) {
            start_declaration();
        } else if (token.is('=') && !name.empty()) {
            if (!lexer.next().is('{')) {
                start_declaration();
                continue;
            }
            // Taken as soon as the brace is consumed, before read_initializer moves the lexer on;
            // CArrayBytes starts again from here.
            const CArray::Part start{.offset = lexer.offset(), .line = lexer.line()};
            // At most one of the three flags is true: first needs parts to be empty, the other two
            // need it filled and look for different names.
            const bool first = array.parts.empty() && !name.ends_with("_PALETTE");
            const bool alpha = array.parts.size() == 1 && name == array.name + "_ALPHA";
            const bool delays = !array.parts.empty() && array.delays_ms.empty() && name == array.name + "_DELAYS_MS";
            // The name is copied and the element size worked out first, because start_declaration
            // clears both name and words.
            const std::string this_name = name;
            const int declared = element_bytes_of(words);
            start_declaration();
            if (!first && !alpha && !delays) {
                // Passed by whatever it holds: braces are counted, the rest ignored.
                for (int depth = 1; depth > 0;) {
                    const Token inner = lexer.next();
                    if (inner.kind == Token::Kind::End)
                        break;
                    depth += inner.is('{') ? 1 : inner.is('}') ? -1 : 0;
                }
                continue;
            }
            const Initializer values = read_initializer(lexer, this_name, file_name, delays ? &array.delays_ms : nullptr);
            // A refused first array leaves parts empty, so the next one gets its turn. Delays stop
            // here because their values are already in delays_ms and are no picture bytes.
            if (!values.numbers || delays)
                continue;
            CArray::Part part = start;
            part.element_bytes = checked_element_bytes(declared, values, this_name, file_name);
            part.values = values.values;
            if (first)
                array.name = this_name;
            array.parts.push_back(part);
        }
    }
    if (array.parts.empty())
        throw Error(quoted(file_name) + " holds no C array of numbers");
    const std::string upper = upper_case(array.name);
    // Looked up after the loop, so the macros may stand before or after the array. Half a pair, or
    // a size out of range, leaves declared_size empty and is no error.
    const auto width = defines.find(upper + "_WIDTH"), height = defines.find(upper + "_HEIGHT");
    if (width != defines.end() && height != defines.end() && width->second >= 1 && width->second <= 65535 &&
        height->second >= 1 && height->second <= 65535)
        array.declared_size = Size{int(width->second), int(height->second)};
    return array;
}

// A part's values, one at a time, from the text again.
class CArrayBytes::Values {
public:
    // Passing false for the line start repeats the state the first lexer was in after the brace,
    // so both see the same tokens.
    Values(const ByteSource& text, const CArray::Part& part) : lexer_(text, part.offset, part.line, false) {}

    // The next value, or nothing where the text no longer holds one.
    std::optional<std::uint64_t> next() {
        bool negative = false;
        for (;;) {
            const Token token = lexer_.next();
            // Unsigned wrap-around gives two's complement: -2 has FE FF as its low two bytes,
            // which is what a 16-bit element stores.
            if (token.kind == Token::Kind::Number && token.value)
                return negative ? std::uint64_t(0) - *token.value : *token.value;
            if (token.is('-'))
                negative = true;
            else if (!token.is(',') && !token.is('{') && !token.is('}') && !token.is('+'))
                return std::nullopt;
        }
    }

private:
    Lexer lexer_;
};

// text and array are kept by reference and must outlive the object. An array without parts leaves
// values_ null, and read() then throws before using it.
CArrayBytes::CArrayBytes(const ByteSource& text, const CArray& array, const std::string& file_name)
    : text_(text), array_(array), file_name_(file_name) {
    if (!array_.parts.empty()) {
        values_ = std::make_unique<Values>(text_, array_.parts.front());
        left_in_part_ = array_.parts.front().values;
    }
}

// Defined here, where Values is complete, as unique_ptr needs in order to delete it.
CArrayBytes::~CArrayBytes() = default;

// pending_ holds the current element's bytes between calls, so a call may end in the middle of an
// element and the next one continues with what is left of it.
void CArrayBytes::read(std::span<std::uint8_t> bytes) {
    for (std::uint8_t& byte : bytes) {
        if (pending_at_ == pending_count_) {
            // A loop and not a single step, so that a part without values, from an empty
            // initializer, is passed over.
            while (left_in_part_ == 0) {
                if (++part_ >= array_.parts.size())
                    throw Error(quoted(file_name_) + ": read past the end of the array " + array_.name);
                values_ = std::make_unique<Values>(text_, array_.parts[part_]);
                left_in_part_ = array_.parts[part_].values;
            }
            const auto value = values_->next();
            if (!value)
                throw Error(quoted(file_name_) + " changed while it was read");
            --left_in_part_;
            pending_count_ = array_.parts[part_].element_bytes;
            pending_at_ = 0;
            // Low byte first: 0x1234 in a 2-byte element gives 0x34, then 0x12.
            for (int i = 0; i < pending_count_; ++i)
                pending_[i] = std::uint8_t(*value >> (8 * i));
        }
        byte = pending_[pending_at_++];
    }
}

}  // namespace velmora
