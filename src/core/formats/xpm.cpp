#include "core/formats/xpm.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ascii.h"
#include "core/byte_cursor.h"
#include "core/error.h"
#include "core/formats/x11_colors.h"

namespace velmora {
namespace {

constexpr int kMaxCharsPerPixel = 8;  // a pixel code then fits in one 64-bit key
// The colour table is held whole while the pixels are read (16 bytes a colour, at most
// half full, and twice that while it grows): this many colours keep an opening within
// 64 MiB, and are still a colour for every pixel of a 1024 x 1024 picture.
constexpr std::uint64_t kMaxColors = std::uint64_t(1) << 20;
constexpr std::uint32_t kTransparent = rgba(0, 0, 0, 0);
// Never a decoded colour: those have alpha 0 or 0xFF.
constexpr std::uint32_t kUndefined = rgba(0, 0, 0, 1);

[[noreturn]] void fail(const std::string& what) { throw Error("XPM: " + what); }

// Text from the file, made safe and short enough to quote in a message.
std::string quoted(std::string_view text) {
    constexpr std::size_t kMaxShown = 40;
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size() && i < kMaxShown; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7F) {
            out += char(c);
        } else {
            constexpr char kHex[] = "0123456789abcdef";
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    if (text.size() > kMaxShown)
        out += "...";
    return out + "\"";
}

bool is_space(char c) { return is_ascii_space(c); }

// The words of a string, split at white space.
class Words {
public:
    explicit Words(std::string_view text) : text_(text) {}
    // The next word, or an empty view at the end.
    std::string_view next() {
        while (!text_.empty() && is_space(text_.front()))
            text_.remove_prefix(1);
        std::size_t length = 0;
        while (length < text_.size() && !is_space(text_[length]))
            ++length;
        const auto word = text_.substr(0, length);
        text_.remove_prefix(length);
        return word;
    }

private:
    std::string_view text_;
};

// Walks the C source of an XPM file and hands out the string literals of its array
// one by one, skipping comments, white space and the commas between them.
class StringReader {
public:
    explicit StringReader(const ByteSource& file) : cursor_(file) {}

    std::size_t bytes_left() const { return cursor_.remaining(); }

    // Moves past the '{' that opens the array.
    void enter_array() {
        for (;;) {
            skip_blanks_and_comments();
            if (cursor_.at_end() || cursor_.peek_u8() == '"')
                fail("no pixel array (\"static char *name[] = { ... };\") found");
            if (cursor_.u8() == '{')
                return;
        }
    }

    // The next string of the array, or nullopt where the array or the file ends. Of a
    // longer string only the first `kept` characters are held (the rest is read past).
    // The view lasts until the next call.
    std::optional<std::string_view> next(std::size_t kept = std::string::npos) {
        skip_blanks_and_comments();
        if (cursor_.at_end() || cursor_.peek_u8() == '}')
            return std::nullopt;
        const auto c = cursor_.u8();
        if (c != '"')
            fail("unexpected " + quoted(std::string_view(reinterpret_cast<const char*>(&c), 1)) +
                 " in the pixel array");
        return literal(kept);
    }

private:
    void skip_blanks_and_comments() {
        while (!cursor_.at_end()) {
            const auto c = cursor_.peek_u8();
            if (is_space(char(c)) || c == ',') {
                cursor_.skip(1);
            } else if (c == '/' && cursor_.remaining() >= 2 && cursor_.peek(2)[1] == '*') {
                cursor_.skip(2);
                skip_past("*/");
            } else if (c == '/' && cursor_.remaining() >= 2 && cursor_.peek(2)[1] == '/') {
                skip_past("\n");
            } else {
                return;
            }
        }
    }

    // Skips to just after `end`, or to the end of the data when it never comes.
    void skip_past(std::string_view end) {
        std::size_t matched = 0;
        while (matched < end.size() && !cursor_.at_end()) {
            const auto c = char(cursor_.u8());
            if (c == end[matched])
                ++matched;
            else
                matched = c == end[0] ? 1 : 0;
        }
    }

    // The literal whose opening quote has just been read: its characters are taken a
    // buffer at a time up to the next quote, backslash or line end.
    std::string_view literal(std::size_t kept) {
        text_.clear();
        const auto keep = [&](std::span<const std::uint8_t> bytes) {
            const std::size_t room = kept > text_.size() ? kept - text_.size() : 0;
            text_.append(reinterpret_cast<const char*>(bytes.data()), std::min(room, bytes.size()));
        };
        for (;;) {
            const auto plain = cursor_.available();
            const auto stop =
                std::find_if(plain.begin(), plain.end(), [](std::uint8_t c) { return c == '"' || c == '\\' || c == '\n'; });
            const auto run = std::size_t(stop - plain.begin());
            keep(plain.first(run));
            cursor_.skip(run);
            if (stop == plain.end() && !cursor_.at_end())
                continue;  // the buffer ended inside the run
            if (cursor_.at_end() || cursor_.peek_u8() == '\n')
                fail("unterminated string");
            const auto c = cursor_.u8();
            if (c == '"')
                return text_;
            if (c != '\\')
                continue;
            if (cursor_.at_end())
                fail("unterminated string");
            if (const auto unescaped = escape(cursor_.u8()))
                keep(std::span(reinterpret_cast<const std::uint8_t*>(&*unescaped), 1));
        }
    }

    // What the escape sequence after a backslash stands for, its first character `e`
    // already read; nothing for a line continuation.
    std::optional<char> escape(std::uint8_t e) {
        switch (e) {
            case 'n': return '\n';
            case 't': return '\t';
            case 'r': return '\r';
            case 'a': return '\a';
            case 'b': return '\b';
            case 'f': return '\f';
            case 'v': return '\v';
            case '\n': return std::nullopt;
            case 'x': {
                unsigned value = 0;
                int digits = 0;
                while (digits < 2 && !cursor_.at_end() && hex_digit(cursor_.peek_u8()) >= 0) {
                    value = value * 16 + unsigned(hex_digit(cursor_.u8()));
                    ++digits;
                }
                if (digits == 0)
                    fail("bad escape sequence \"\\x\" in a string");
                return char(value);
            }
            default:
                if (e >= '0' && e <= '7') {
                    unsigned value = e - '0';
                    for (int digits = 1;
                         digits < 3 && !cursor_.at_end() && cursor_.peek_u8() >= '0' && cursor_.peek_u8() <= '7';
                         ++digits)
                        value = value * 8 + unsigned(cursor_.u8() - '0');
                    return char(value & 0xFF);
                }
                return char(e);  // \" \\ \' \? and anything else stand for themselves
        }
    }

    static int hex_digit(std::uint8_t c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    ByteCursor cursor_;
    std::string text_;
};

struct Values {
    int width = 0;
    int height = 0;
    std::uint64_t colors = 0;
    int chars_per_pixel = 0;
};

// "width height colours chars_per_pixel [x_hotspot y_hotspot] [XPMEXT]"; the hotspot
// and the extensions do not change the picture.
Values parse_values(std::string_view line, const Limits& limits) {
    const auto bad = [&]() {
        fail("bad values line " + quoted(line) +
             " (expected width, height, number of colours and characters per pixel)");
    };
    std::array<std::int64_t, 6> numbers{};
    std::size_t count = 0;
    bool extensions = false;
    Words words(line);
    for (auto word = words.next(); !word.empty(); word = words.next()) {
        if (extensions)
            bad();
        if (word == "XPMEXT" && count >= 4) {
            extensions = true;
            continue;
        }
        if (count == numbers.size())
            bad();
        // Only the hotspot may be negative; other fields are plain decimal numbers.
        if (count < 4 && !(word.front() >= '0' && word.front() <= '9'))
            bad();
        std::int64_t value = 0;
        const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
        if (error != std::errc() || end != word.data() + word.size() || value > (std::int64_t(1) << 40))
            bad();
        numbers[count++] = value;
    }
    if (count != 4 && count != 6)
        bad();

    Values values;
    check_picture_size(numbers[0], numbers[1], limits);
    values.width = int(numbers[0]);
    values.height = int(numbers[1]);
    values.colors = std::uint64_t(numbers[2]);
    if (numbers[3] < 1 || numbers[3] > kMaxCharsPerPixel)
        fail("characters per pixel must be 1 to " + std::to_string(kMaxCharsPerPixel) + ", not " +
             std::to_string(numbers[3]));
    values.chars_per_pixel = int(numbers[3]);
    if (values.colors > kMaxColors)
        fail(std::to_string(values.colors) + " colours are more than the " + std::to_string(kMaxColors) +
             " a picture may define");
    if (values.chars_per_pixel < 4) {
        const std::uint64_t distinct_codes = std::uint64_t(1) << (8 * values.chars_per_pixel);
        if (values.colors > distinct_codes)
            fail(std::to_string(values.colors) + " colours cannot have distinct codes of " +
                 std::to_string(values.chars_per_pixel) + " character" +
                 (values.chars_per_pixel == 1 ? "" : "s"));
    }
    return values;
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return ascii_lower(x) == ascii_lower(y);
           });
}

// "#RGB", "#RRGGBB", "#RRRGGGBBB" or "#RRRRGGGGBBBB", an X11 colour name, or "None" for
// transparent. As in every X11 colour string, the digits of a channel are its most
// significant bits, not a value to scale: "#3a7" is 0x3000, 0xa000, 0x7000 in 16 bits, so
// (0x30, 0xa0, 0x70), and "#F00" is (240, 0, 0). Of longer channels the high 8 bits count.
std::optional<std::uint32_t> parse_color(std::string_view value) {
    if (equals_ignoring_case(value, "none"))
        return kTransparent;
    if (value.empty() || value.front() != '#')
        return find_x11_color(value);

    const auto hex = value.substr(1);
    if (hex.empty() || hex.size() % 3 != 0 || hex.size() > 12)
        return std::nullopt;
    const std::size_t digits = hex.size() / 3;
    std::array<std::uint8_t, 3> channels{};
    for (std::size_t i = 0; i < 3; ++i) {
        unsigned channel = 0;
        const auto text = hex.substr(i * digits, digits);
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), channel, 16);
        if (error != std::errc() || end != text.data() + text.size())
            return std::nullopt;
        switch (digits) {
            case 1: channels[i] = std::uint8_t(channel << 4); break;
            case 2: channels[i] = std::uint8_t(channel); break;
            case 3: channels[i] = std::uint8_t(channel >> 4); break;
            default: channels[i] = std::uint8_t(channel >> 8); break;
        }
    }
    return rgba(channels[0], channels[1], channels[2]);
}

// Pixel code to colour. Codes of one or two characters index a table directly;
// longer ones go through an open-addressing hash table. A code defined twice keeps
// its last colour.
class ColorTable {
public:
    ColorTable(int chars_per_pixel, std::size_t colors) : cpp_(chars_per_pixel) {
        if (cpp_ <= 2) {
            direct_.assign(std::size_t(1) << (8 * cpp_), kUndefined);
            return;
        }
        // At most half full, so probe runs stay short. A huge colour count grows the
        // table only as its colour lines really come.
        std::size_t slots = 16;
        while (slots < 2 * std::min<std::size_t>(colors, kPresizedColors))
            slots *= 2;
        resize(slots);
    }

    void define(std::string_view code, std::uint32_t color) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(code.data());
        if (cpp_ <= 2) {
            direct_[index(bytes)] = color;
        } else {
            if (2 * (used_ + 1) > slots_.size())
                resize(2 * slots_.size());
            insert(key(bytes), color);
        }
        uses_transparent_ = uses_transparent_ || color == kTransparent;
    }

    // kUndefined for a code that no colour line defines.
    std::uint32_t find(const std::uint8_t* code) const {
        if (cpp_ <= 2)
            return direct_[index(code)];
        const auto k = key(code);
        for (std::size_t i = slot_of(k);; i = (i + 1) & slot_mask_) {
            if (slots_[i].key == k || slots_[i].color == kUndefined)
                return slots_[i].color;
        }
    }

    bool may_be_transparent() const { return uses_transparent_; }

private:
    struct Slot {
        std::uint64_t key = 0;
        std::uint32_t color = kUndefined;  // kUndefined marks a free slot
    };

    static constexpr std::size_t kPresizedColors = 1 << 16;

    void insert(std::uint64_t k, std::uint32_t color) {
        std::size_t i = slot_of(k);
        while (slots_[i].color != kUndefined && slots_[i].key != k)
            i = (i + 1) & slot_mask_;
        if (slots_[i].color == kUndefined)
            ++used_;
        slots_[i] = {k, color};
    }

    void resize(std::size_t slots) {
        std::vector<Slot> old(slots, Slot{});
        old.swap(slots_);
        slot_mask_ = slots - 1;
        used_ = 0;
        for (const auto& slot : old)
            if (slot.color != kUndefined)
                insert(slot.key, slot.color);
    }

    std::size_t index(const std::uint8_t* code) const {
        return cpp_ == 1 ? code[0] : (std::size_t(code[0]) << 8) | code[1];
    }
    std::uint64_t key(const std::uint8_t* code) const {
        std::uint64_t k = 0;
        for (int i = 0; i < cpp_; ++i)
            k = (k << 8) | code[i];
        return k;
    }
    std::size_t slot_of(std::uint64_t k) const {
        return std::size_t((k * 0x9E3779B97F4A7C15ull) >> 32) & slot_mask_;
    }

    int cpp_;
    std::vector<std::uint32_t> direct_;
    std::vector<Slot> slots_;
    std::size_t slot_mask_ = 0;
    std::size_t used_ = 0;
    bool uses_transparent_ = false;
};

// A colour line: the pixel code, then pairs of a key and a value that may be several
// words ("c light grey"). The colour comes from the first of the keys c, g, g4, m and
// s whose value is a colour.
void parse_color_line(std::string_view line, std::uint64_t number, ColorTable& table, int cpp) {
    const auto where = "colour line " + std::to_string(number);
    if (line.size() < std::size_t(cpp))
        fail(where + " " + quoted(line) + " is shorter than its pixel code");
    const auto code = line.substr(0, std::size_t(cpp));

    constexpr std::array<std::string_view, 5> kKeys = {"c", "g", "g4", "m", "s"};
    std::array<std::string_view, kKeys.size()> values{};
    std::array<bool, kKeys.size()> present{};
    std::size_t current = kKeys.size();
    const auto finish_value = [&]() {
        if (current < kKeys.size() && values[current].empty())
            fail(where + ": key \"" + std::string(kKeys[current]) + "\" has no value");
    };

    const auto rest = line.substr(std::size_t(cpp));
    Words words(rest);
    for (auto word = words.next(); !word.empty(); word = words.next()) {
        const auto key = std::find(kKeys.begin(), kKeys.end(), word);
        if (key != kKeys.end()) {
            finish_value();
            current = std::size_t(key - kKeys.begin());
            present[current] = true;
            values[current] = {};
            continue;
        }
        if (current == kKeys.size())
            fail(where + " " + quoted(line) + ": expected a key (c, g, g4, m or s), found " + quoted(word));
        // The value runs from its first word to its last, spaces included.
        const auto* first = values[current].empty() ? word.data() : values[current].data();
        values[current] = std::string_view(first, std::size_t(word.data() + word.size() - first));
    }
    finish_value();

    std::optional<std::string_view> first_tried;
    for (std::size_t i = 0; i < kKeys.size(); ++i) {
        if (!present[i])
            continue;
        if (const auto color = parse_color(values[i])) {
            table.define(code, *color);
            return;
        }
        if (!first_tried)
            first_tried = values[i];
    }
    if (!first_tried)
        fail(where + " " + quoted(line) + " gives no colour");
    fail("unknown colour " + quoted(*first_tried) + " in " + where);
}

}  // namespace

void check_xpm(const ByteSource& file) {
    constexpr std::string_view kMagic = "/* XPM */";
    if (!ByteCursor(file).starts_with(std::span(reinterpret_cast<const std::uint8_t*>(kMagic.data()), kMagic.size())))
        throw Error(kWrongImageFormat);
}

void decode_xpm(const ByteSource& file, const Limits& limits, ImageSink& sink) {
    StringReader strings(file);
    strings.enter_array();

    // The values line and the colour lines are held whole to be parsed: a line longer
    // than any real one is refused rather than held.
    constexpr std::size_t kLongestLine = std::size_t(1) << 20;
    const auto too_long = [&](std::string_view line, const std::string& what) {
        if (line.size() > kLongestLine)
            fail(what + " is longer than " + std::to_string(kLongestLine) + " characters");
    };
    const auto values_line = strings.next(kLongestLine + 1);
    if (!values_line)
        fail("the pixel array is empty");
    too_long(*values_line, "the values line");
    const Values values = parse_values(*values_line, limits);
    const auto cpp = std::size_t(values.chars_per_pixel);

    // Every string takes at least its two quotes and its characters, so what a file
    // claims can be weighed against its size before anything is allocated for it.
    if (checked_mul(values.colors, cpp + 2) > strings.bytes_left())
        fail("the file is too short for " + std::to_string(values.colors) + " colours");
    ColorTable table(values.chars_per_pixel, std::size_t(values.colors));
    for (std::uint64_t i = 0; i < values.colors; ++i) {
        const auto line = strings.next(kLongestLine + 1);
        if (!line)
            fail("colour line " + std::to_string(i + 1) + " of " + std::to_string(values.colors) + " is missing");
        too_long(*line, "colour line " + std::to_string(i + 1));
        parse_color_line(*line, i + 1, table, values.chars_per_pixel);
    }

    const std::size_t row_chars = checked_mul(std::size_t(values.width), cpp);
    if (checked_mul(std::size_t(values.height), checked_add(row_chars, 2)) > strings.bytes_left())
        fail("the file is too short for " + std::to_string(values.height) + " rows of " +
             std::to_string(values.width) + " pixels");
    check_picture_size(values.width, values.height, limits);
    // A picture that defines a transparent colour carries alpha, used or not: the blend
    // rule draws it opaque when no pixel is transparent.
    const bool has_alpha = table.may_be_transparent();
    sink.begin({values.width, values.height, has_alpha, has_alpha ? 32 : 24});
    std::vector<std::uint32_t> out(std::size_t(values.width));
    for (int y = 0; y < values.height; ++y) {
        const auto row = strings.next(row_chars);
        if (!row)
            fail("pixel row " + std::to_string(y + 1) + " of " + std::to_string(values.height) + " is missing");
        // Characters past the row's width are ignored (and not kept).
        if (row->size() < row_chars)
            fail("pixel row " + std::to_string(y + 1) + " is too short: " + std::to_string(row->size()) +
                 " characters for " + std::to_string(values.width) + " pixels of " + std::to_string(cpp));
        const auto* code = reinterpret_cast<const std::uint8_t*>(row->data());
        for (int x = 0; x < values.width; ++x, code += cpp) {
            const auto color = table.find(code);
            if (color == kUndefined)
                fail("unknown pixel code " +
                     quoted(std::string_view(reinterpret_cast<const char*>(code), cpp)) + " in row " +
                     std::to_string(y + 1) + ", column " + std::to_string(x + 1));
            out[std::size_t(x)] = color;
        }
        sink.row(y, out.data());
    }
    sink.end();
}

}  // namespace velmora
