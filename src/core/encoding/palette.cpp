/*
 * Makes palettes and finds the palette entry nearest to a colour. A palette comes from a built-in
 * name, from a file whose first bytes or first line tell its kind, or from a ColourHistogram that
 * pictures are added to before optimised() is called. That method starts from the exact colours
 * while they are few enough, else from the means of coarse bins, cuts them into boxes and refines
 * the boxes' means. NearestEntry then answers lookups by a search ordered on green, with a cache
 * in front. Palettes hold 0xRRGGBB, while a TColor has red in its low byte.
 */
#include "core/encoding/palette.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <optional>

#include "core/ascii.h"
#include "core/byte_cursor.h"
#include "core/error.h"
#include "core/formats/png.h"

namespace velmora {
namespace {

// Keeps an entry's index within one byte, which the lookup cache relies on.
constexpr std::size_t kMaxColours = 256;

constexpr std::uint32_t kBlack = 0x000000, kWhite = 0xFFFFFF, kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF,
                        kYellow = 0xFFFF00, kOrange = 0xFF8000;

struct NamedPalette {
    std::string_view name;
    std::vector<std::uint32_t> colours;
};

// A colour's place in its list is the index NearestEntry gives for it, so reordering a list
// changes what each index stands for. The table is built once, at the first call.
const std::vector<NamedPalette>& named_palettes() {
    static const std::vector<NamedPalette> palettes = {
        {"bw", {kBlack, kWhite}},
        {"bwr", {kBlack, kWhite, kRed}},
        {"bwy", {kBlack, kWhite, kYellow}},
        {"grey4", {0x000000, 0x555555, 0xAAAAAA, 0xFFFFFF}},
        {"acep7", {kBlack, kWhite, kGreen, kBlue, kRed, kYellow, kOrange}},
        {"spectra6", {kBlack, kWhite, kYellow, kRed, kBlue, kGreen}},
    };
    return palettes;
}

int red_of(std::uint32_t rgb) { return int(rgb >> 16) & 0xFF; }
int green_of(std::uint32_t rgb) { return int(rgb >> 8) & 0xFF; }
int blue_of(std::uint32_t rgb) { return int(rgb) & 0xFF; }
// Swaps the ends: the TColor 0x0080FF becomes 0xFF8000. A top byte above the three channels is
// dropped.
std::uint32_t rgb_of(TColor colour) { return (colour & 0xFF) << 16 | (colour & 0xFF00) | (colour >> 16 & 0xFF); }

// ---- Palette files -------------------------------------------------------------------

std::string quoted(const std::string& file_name) { return "\"" + file_name + "\""; }

[[noreturn]] void refuse(const std::string& file_name, const std::string& what) {
    throw Error(quoted(file_name) + ": " + what);
}

[[noreturn]] void refuse_line(const std::string& file_name, std::size_t line, const std::string& what) {
    throw Error(quoted(file_name) + " line " + std::to_string(line) + ": " + what);
}

// The colours of a PNG's PLTE chunk, found by walking the chunks that come before it.
Palette read_png_palette(std::span<const std::uint8_t> bytes, const std::string& file_name) {
    const MemorySource source(bytes);
    ByteCursor cursor(source);
    try {
        cursor.skip(kPngSignature.size());
        for (;;) {
            const std::uint32_t length = cursor.u32be();
            const auto type_bytes = cursor.bytes(4);
            const std::string type(type_bytes.begin(), type_bytes.end());
            // PLTE has to come before the first IDAT, so there is no need to look further than
            // that.
            if (type == "IDAT" || type == "IEND")
                refuse(file_name, "the PNG has no palette (PLTE chunk)");
            if (type != "PLTE") {
                cursor.skip(length);
                cursor.skip(4);  // its CRC
                continue;
            }
            if (length == 0 || length % 3 != 0 || length / 3 > kMaxColours)
                refuse(file_name, "the PNG's palette has " + std::to_string(length) +
                                      " bytes, not 3 for each of 1 to 256 colours");
            const auto data = cursor.bytes(length);
            // A PNG chunk's CRC covers its type and data but not its length, so it starts with the
            // four letters.
            uLong crc = crc32(0L, reinterpret_cast<const Bytef*>("PLTE"), 4);
            crc = crc32(crc, data.data(), uInt(data.size()));
            Palette palette;
            for (std::size_t i = 0; i < data.size(); i += 3)
                palette.colours.push_back(std::uint32_t(data[i]) << 16 | std::uint32_t(data[i + 1]) << 8 | data[i + 2]);
            if (cursor.u32be() != crc)
                refuse(file_name, "the PNG's palette fails its CRC check");
            return palette;
        }
    } catch (const Error& error) {
        // A read past the end becomes a message that names the file. The errors thrown by refuse
        // above are caught here too and go on unchanged.
        if (error.what() != std::string_view(kStreamReadError))
            throw;
        refuse(file_name, "the PNG ends before its palette");
    }
}

// The file's lines one after another, without their line ends and outer white space.
class Lines {
public:
    // A byte order mark would otherwise count as text of the first line, and neither the GIMP
    // header nor a colour would match.
    explicit Lines(std::span<const std::uint8_t> bytes) : bytes_(bytes) {
        constexpr std::array<std::uint8_t, 3> kByteOrderMark = {0xEF, 0xBB, 0xBF};
        if (bytes_.size() >= 3 && std::equal(kByteOrderMark.begin(), kByteOrderMark.end(), bytes_.begin()))
            pos_ = 3;
    }
    // Gives an empty line as such and returns false only at the end of the bytes. `line` points
    // into the bytes, so it is valid as long as they are.
    bool next(std::string_view& line) {
        if (pos_ >= bytes_.size())
            return false;
        std::size_t end = pos_;
        while (end < bytes_.size() && bytes_[end] != '\n' && bytes_[end] != '\r')
            ++end;
        line = std::string_view(reinterpret_cast<const char*>(bytes_.data()) + pos_, end - pos_);
        pos_ = end;
        // CR, LF and CR LF each end one line, so the numbers in error messages hold for files of
        // any of the three.
        if (pos_ < bytes_.size() && bytes_[pos_] == '\r')
            ++pos_;
        if (pos_ < bytes_.size() && bytes_[pos_] == '\n')
            ++pos_;
        ++number_;
        line = trimmed(line);
        return true;
    }
    std::size_t number() const { return number_; }

    static std::string_view trimmed(std::string_view text) {
        while (!text.empty() && is_ascii_space(text.front()))
            text.remove_prefix(1);
        while (!text.empty() && is_ascii_space(text.back()))
            text.remove_suffix(1);
        return text;
    }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
    std::size_t number_ = 0;
};

bool ends_a_word(std::string_view text, std::size_t at) { return at == text.size() || is_ascii_space(text[at]); }

int hex_digit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    c = ascii_lower(c);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// How many hex digits `text` starts with.
std::size_t hex_run(std::string_view text) {
    std::size_t n = 0;
    while (n < text.size() && hex_digit(text[n]) >= 0)
        ++n;
    return n;
}

std::uint32_t hex_value(std::string_view digits) {
    std::uint32_t value = 0;
    for (char c : digits)
        value = value << 4 | std::uint32_t(hex_digit(c));
    return value;
}

void add_colour(Palette& palette, std::uint32_t rgb, const std::string& file_name, std::size_t line) {
    if (palette.colours.size() == kMaxColours)
        refuse_line(file_name, line, "more than 256 colours");
    palette.colours.push_back(rgb);
}

// A '#' followed by a hex digit starts a colour, as in "#FF8000", so a comment needs a space or
// another character that is no hex digit after its '#'.
bool is_comment_in_list(std::string_view line) {
    return line.empty() || line.front() == ';' || (line.front() == '#' && (line.size() == 1 || hex_digit(line[1]) < 0));
}

// A colour line of a list, or nothing when the line is no colour.
std::optional<std::uint32_t> listed_colour(std::string_view line) {
    std::string_view digits = line;
    bool prefixed = false;
    if (digits.starts_with('#')) {
        digits.remove_prefix(1);
        prefixed = true;
    } else if (digits.size() >= 2 && digits[0] == '0' && ascii_lower(digits[1]) == 'x') {
        digits.remove_prefix(2);
        prefixed = true;
    }
    const std::size_t run = hex_run(digits);
    // Takes RRGGBB, the same after # or 0x, and eight digits without a prefix, of which the first
    // two are dropped: "80FF8000" gives 0xFF8000. Text after white space is ignored, so "FF8000
    // orange" is a colour, while "FF8000x" is not.
    if (!ends_a_word(digits, run) || !(run == 6 || (run == 8 && !prefixed)))
        return std::nullopt;
    return hex_value(digits.substr(run - 6, 6));
}

Palette read_colour_list(std::span<const std::uint8_t> bytes, const std::string& file_name) {
    Palette palette;
    Lines lines(bytes);
    std::string_view line;
    while (lines.next(line)) {
        if (is_comment_in_list(line))
            continue;
        const auto colour = listed_colour(line);
        if (!colour)
            refuse_line(file_name, lines.number(), "not a colour RRGGBB");
        add_colour(palette, *colour, file_name, lines.number());
    }
    return palette;
}

// A decimal channel 0 to 255 at the start of `text`, which it leaves after it.
std::optional<int> decimal_channel(std::string_view& text) {
    text = Lines::trimmed(text);
    std::size_t n = 0;
    int value = 0;
    // Stops at a fourth digit, so the value cannot overflow; four digits are refused even when
    // they make a small number, as in "0012".
    while (n < text.size() && n < 4 && text[n] >= '0' && text[n] <= '9')
        value = value * 10 + (text[n++] - '0');
    if (n == 0 || n == 4 || value > 255 || !ends_a_word(text, n))
        return std::nullopt;
    text.remove_prefix(n);
    return value;
}

Palette read_gimp_palette(std::span<const std::uint8_t> bytes, const std::string& file_name) {
    Palette palette;
    Lines lines(bytes);
    std::string_view line;
    lines.next(line);  // the header, already checked
    while (lines.next(line)) {
        if (line.empty() || line.front() == '#' || line.starts_with("Name:") || line.starts_with("Columns:"))
            continue;
        std::string_view rest = line;
        const auto red = decimal_channel(rest);
        // Each channel is read only when the one before it was found, so an empty blue stands for
        // a failure in any of the three. What follows blue, such as a colour's name, is ignored.
        const auto green = red ? decimal_channel(rest) : std::nullopt;
        const auto blue = green ? decimal_channel(rest) : std::nullopt;
        if (!blue)
            refuse_line(file_name, lines.number(), "not a colour R G B (each 0 to 255)");
        add_colour(palette, std::uint32_t(*red) << 16 | std::uint32_t(*green) << 8 | std::uint32_t(*blue), file_name,
                   lines.number());
    }
    return palette;
}

bool is_gimp_palette(std::span<const std::uint8_t> bytes) {
    Lines lines(bytes);
    std::string_view first;
    return lines.next(first) && first == "GIMP Palette";
}

// ---- The optimiser ---------------------------------------------------------------------

constexpr int kBinBits = 5;
constexpr int kBinCount = 1 << (3 * kBinBits);
// Up to this many distinct colours (interface pictures with smooth edges have a few
// thousand), the optimiser works on the exact colours rather than on the bins.
constexpr int kExactColours = 16384;
constexpr int kExactSlotBits = 15;  // twice the colours, so that probes stay short
// The table must stay larger than kExactColours: track_exact probes until it meets its colour or
// an empty slot, and would not end in a full table.
constexpr int kExactSlots = 1 << kExactSlotBits;
constexpr int kKMeansRounds = 16;

// Red's five bits come first, then green's and blue's: pure red is bin 31 << 10 = 31744.
int bin_of(TColor colour) {
    constexpr int drop = 8 - kBinBits;
    return int((colour & 0xFF) >> drop) << (2 * kBinBits) | int((colour >> 8 & 0xFF) >> drop) << kBinBits |
           int((colour >> 16 & 0xFF) >> drop);
}

// Multiplies modulo 2^32 and keeps the top 15 bits, so that near colours spread over the table
// instead of crowding into neighbouring slots.
std::uint32_t exact_slot(std::uint32_t rgb) { return (rgb * 0x9E3779B1u) >> (32 - kExactSlotBits); }

// A colour of the histogram as the optimiser sees it: the mean of a bin, or an exact
// colour, with the number of pixels it stands for.
struct Point {
    std::array<double, 3> mean;
    double weight;
};

double squared_distance(const std::array<double, 3>& a, const std::array<double, 3>& b) {
    const double r = a[0] - b[0], g = a[1] - b[1], bl = a[2] - b[2];
    return r * r + g * g + bl * bl;
}

// Sums over a set of points, from which its mean and its squared error around the mean come.
struct Moments {
    double weight = 0;
    std::array<double, 3> sum{};
    double sum_of_squares = 0;

    void add(const Point& p) {
        weight += p.weight;
        for (int c = 0; c < 3; ++c)
            sum[c] += p.weight * p.mean[c];
        sum_of_squares += p.weight * (p.mean[0] * p.mean[0] + p.mean[1] * p.mean[1] + p.mean[2] * p.mean[2]);
    }
    // The sum of weighted squares less the squared sum over the weight. Values 0 and 10 of weight
    // 1 in one channel give 100 - 100 / 2 = 50, which is 25 for each around the mean 5. Rounding
    // can push the difference just below 0, hence the max.
    double squared_error() const {
        if (weight <= 0)
            return 0;
        const double e = sum_of_squares - (sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]) / weight;
        return std::max(e, 0.0);
    }
    std::array<double, 3> mean() const { return {sum[0] / weight, sum[1] / weight, sum[2] / weight}; }
};

// A half-open range of the points vector. The boxes of one median cut lie side by side and cover
// it all, and `error` decides which of them is split next.
struct Box {
    std::size_t begin, end;
    double error;
};

Box box_of(const std::vector<Point>& points, std::size_t begin, std::size_t end) {
    Moments m;
    for (std::size_t i = begin; i < end; ++i)
        m.add(points[i]);
    // A single point gets exactly 0, so that rounding cannot make median_cut try to split it.
    return {begin, end, end - begin > 1 ? m.squared_error() : 0};
}

// The channel along which the box's points spread most (weighted variance).
int widest_channel(const std::vector<Point>& points, const Box& box) {
    std::array<double, 3> sum{}, squares{};
    double weight = 0;
    for (std::size_t i = box.begin; i < box.end; ++i) {
        const Point& p = points[i];
        weight += p.weight;
        for (int c = 0; c < 3; ++c) {
            sum[c] += p.weight * p.mean[c];
            squares[c] += p.weight * p.mean[c] * p.mean[c];
        }
    }
    int widest = 0;
    double widest_spread = -1;
    for (int c = 0; c < 3; ++c) {
        // The variance times the weight, which orders the channels as the variance does. On a tie
        // the earlier channel stays.
        const double spread = squares[c] - sum[c] * sum[c] / weight;
        if (spread > widest_spread) {
            widest = c;
            widest_spread = spread;
        }
    }
    return widest;
}

// Sorts the box's points along its widest channel and cuts it where the two halves'
// squared errors add up to the least.
std::pair<Box, Box> split(std::vector<Point>& points, const Box& box) {
    const int channel = widest_channel(points, box);
    // Ties broken on the other channels, so that the order is the points' own, not the sort's.
    std::sort(points.begin() + std::ptrdiff_t(box.begin), points.begin() + std::ptrdiff_t(box.end),
              [channel](const Point& a, const Point& b) {
                  const int c1 = (channel + 1) % 3, c2 = (channel + 2) % 3;
                  if (a.mean[channel] != b.mean[channel])
                      return a.mean[channel] < b.mean[channel];
                  if (a.mean[c1] != b.mean[c1])
                      return a.mean[c1] < b.mean[c1];
                  return a.mean[c2] < b.mean[c2];
              });
    // With the totals known, the right half is the total less the left, so each cut costs the same
    // small effort and the whole scan is linear.
    Moments total;
    for (std::size_t i = box.begin; i < box.end; ++i)
        total.add(points[i]);
    Moments left;
    // Stands when no cut is chosen below, and keeps both halves from being empty; the box must
    // hold at least two points.
    std::size_t best_cut = box.begin + 1;
    double best_error = std::numeric_limits<double>::infinity();
    for (std::size_t cut = box.begin + 1; cut < box.end; ++cut) {
        left.add(points[cut - 1]);
        if (points[cut].mean[channel] == points[cut - 1].mean[channel])
            continue;  // equal values stay together
        Moments right;
        right.weight = total.weight - left.weight;
        for (int c = 0; c < 3; ++c)
            right.sum[c] = total.sum[c] - left.sum[c];
        right.sum_of_squares = total.sum_of_squares - left.sum_of_squares;
        const double error = left.squared_error() + right.squared_error();
        if (error < best_error) {
            best_error = error;
            best_cut = cut;
        }
    }
    return {box_of(points, box.begin, best_cut), box_of(points, best_cut, box.end)};
}

// Median cut: the box of the largest squared error is split until there are `count` boxes
// or none can be split.
std::vector<Box> median_cut(std::vector<Point>& points, int count) {
    // Needs at least one point. The result has fewer boxes than `count` when no box has any error
    // left.
    std::vector<Box> boxes = {box_of(points, 0, points.size())};
    while (int(boxes.size()) < count) {
        std::size_t worst = 0;
        for (std::size_t i = 1; i < boxes.size(); ++i)
            if (boxes[i].error > boxes[worst].error)
                worst = i;
        if (boxes[worst].error <= 0)
            break;
        // split sorts only within the box's own range, so the ranges of the other boxes stay
        // right.
        const auto [low, high] = split(points, boxes[worst]);
        boxes[worst] = low;
        boxes.push_back(high);
    }
    return boxes;
}

// The point farthest from its centre, weighted by what it stands for, to take over a
// centre left without points.
std::size_t worst_served(const std::vector<Point>& points, const std::vector<std::uint32_t>& owner,
                         const std::vector<std::array<double, 3>>& centres) {
    std::size_t worst = 0;
    double worst_error = -1;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const double error = points[i].weight * squared_distance(points[i].mean, centres[owner[i]]);
        if (error > worst_error) {
            worst = i;
            worst_error = error;
        }
    }
    return worst;
}

// A float's bits and back; memcpy, as the web build's standard library has no std::bit_cast.
std::uint32_t bits_of(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

float float_of(std::uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Each centre's neighbours within `reach`, nearest first, as the gap's float bits (which
// order as the gaps do) above the neighbour's number: integers sort fastest.
void list_neighbours(const std::vector<std::array<double, 3>>& centres, std::size_t a, double reach,
                     std::vector<std::uint64_t>& neighbours) {
    neighbours.clear();
    for (std::size_t b = 0; b < centres.size(); ++b) {
        const double gap = std::sqrt(squared_distance(centres[a], centres[b]));
        // A gap is never negative, and for such floats the order of the bits is the order of the
        // values. The neighbour's number sits in the low 32 bits and orders equal gaps.
        if (b != a && gap <= reach)
            neighbours.push_back(std::uint64_t(bits_of(float(gap))) << 32 | b);
    }
    std::sort(neighbours.begin(), neighbours.end());
}

// Widens a bound a little for the rounding of doubles and of the gaps' floats.
double widened(double bound) { return bound * (1 + 1e-6) + 1e-9; }

// Lloyd's iterations from the boxes: every point goes to its nearest centre, every centre
// to the mean of its points. A centre more than twice as far from a point's centre as the
// point itself cannot be nearer to it, so each point looks only at near neighbours, and
// each centre lists only those within twice the farthest of its points.
std::vector<std::array<double, 3>> refined(const std::vector<Point>& points, const std::vector<Box>& boxes) {
    const std::size_t k = boxes.size();
    std::vector<std::array<double, 3>> centres(k);
    std::vector<std::uint32_t> owner(points.size(), 0);
    std::vector<double> radius(k, 0);  // at least the distance of each of its points
    for (std::size_t c = 0; c < k; ++c) {
        Moments m;
        for (std::size_t i = boxes[c].begin; i < boxes[c].end; ++i) {
            m.add(points[i]);
            owner[i] = std::uint32_t(c);
        }
        centres[c] = m.mean();
        for (std::size_t i = boxes[c].begin; i < boxes[c].end; ++i)
            radius[c] = std::max(radius[c], std::sqrt(squared_distance(points[i].mean, centres[c])));
    }
    std::vector<std::vector<std::uint64_t>> neighbours(k);
    for (int round = 0; round < kKMeansRounds; ++round) {
        for (std::size_t a = 0; a < k; ++a)
            list_neighbours(centres, a, widened(2 * radius[a]), neighbours[a]);
        bool moved = false;
        std::vector<Moments> sums(k);
        std::vector<double> farthest(k, 0);
        for (std::size_t i = 0; i < points.size(); ++i) {
            std::uint32_t best = owner[i];
            double best_distance = squared_distance(points[i].mean, centres[best]);
            const double reach = widened(2 * std::sqrt(best_distance));
            // The list of the starting owner is enough even after `best` changes: a centre nearer
            // to the point than that owner lies within twice the owner's distance.
            for (const std::uint64_t neighbour : neighbours[owner[i]]) {
                if (double(float_of(std::uint32_t(neighbour >> 32))) > reach)
                    break;
                const auto b = std::uint32_t(neighbour);
                const double d = squared_distance(points[i].mean, centres[b]);
                // Equal distances go to the lower number, so the result does not hang on the order
                // of the list.
                if (d < best_distance || (d == best_distance && b < best)) {
                    best = b;
                    best_distance = d;
                }
            }
            moved = moved || best != owner[i];
            owner[i] = best;
            sums[best].add(points[i]);
            farthest[best] = std::max(farthest[best], std::sqrt(best_distance));
        }
        for (std::size_t c = 0; c < k; ++c)
            if (sums[c].weight > 0) {
                const auto mean = sums[c].mean();
                // The farthest distance was measured from the old centre, so the centre's own move
                // is added: a point 10 away from a centre that moves by 3 is at most 13 away
                // afterwards.
                radius[c] = widened(farthest[c] + std::sqrt(squared_distance(mean, centres[c])));
                centres[c] = mean;
            } else {
                // A centre without points has no mean, so it jumps to the worst served point. The
                // point's owner changes with it, which puts that point at distance 0 and steers
                // the next empty centre of this round to another one.
                const std::size_t worst = worst_served(points, owner, centres);
                centres[c] = points[worst].mean;
                owner[worst] = std::uint32_t(c);
                radius[c] = 0;
                moved = true;
            }
        if (!moved)
            break;
    }
    return centres;
}

// The weights 0.299, 0.587 and 0.114 times 65536 add up to 65536, so white gives 255 * 65536,
// which fits in 24 bits. The colour in the low bits settles equal brightness, so that different
// colours never have equal keys.
std::uint64_t luma_key(std::uint32_t rgb) {
    return std::uint64_t(19595 * red_of(rgb) + 38470 * green_of(rgb) + 7471 * blue_of(rgb)) << 24 | rgb;
}

// Sorts from dark to light. Equal colours become neighbours and are merged, so the palette can be
// shorter than the list, for instance when two centres round to the same colour.
Palette ordered(std::vector<std::uint32_t> colours) {
    std::sort(colours.begin(), colours.end(),
              [](std::uint32_t a, std::uint32_t b) { return luma_key(a) < luma_key(b); });
    colours.erase(std::unique(colours.begin(), colours.end()), colours.end());
    return {std::move(colours)};
}

std::uint32_t rounded(const std::array<double, 3>& mean) {
    std::uint32_t rgb = 0;
    for (double v : mean)
        rgb = rgb << 8 | std::uint32_t(std::lround(std::clamp(v, 0.0, 255.0)));
    return rgb;
}

// ---- Nearest entry ---------------------------------------------------------------------

constexpr int kCacheBits = 14;

std::uint32_t cache_slot(std::uint32_t rgb) { return (rgb * 0x9E3779B1u) >> (32 - kCacheBits); }

}  // namespace

// An unknown name gives an empty palette and no error, so the caller has to tell it by that.
Palette named_palette(std::string_view name) {
    for (const NamedPalette& named : named_palettes())
        if (named.name == name)
            return {named.colours};
    return {};
}

std::span<const std::string_view> palette_names() {
    static const auto names = [] {
        std::vector<std::string_view> list;
        for (const NamedPalette& named : named_palettes())
            list.push_back(named.name);
        return list;
    }();
    return names;
}

Palette read_palette_file(std::span<const std::uint8_t> bytes, const std::string& file_name) {
    Palette palette;
    // The size is checked first, so that the comparison does not run past a short file. A file
    // that is neither a PNG nor a GIMP palette is read as a colour list.
    if (bytes.size() >= kPngSignature.size() && std::equal(kPngSignature.begin(), kPngSignature.end(), bytes.begin()))
        palette = read_png_palette(bytes, file_name);
    else if (is_gimp_palette(bytes))
        palette = read_gimp_palette(bytes, file_name);
    else
        palette = read_colour_list(bytes, file_name);
    if (palette.colours.empty())
        refuse(file_name, "no colours in the palette");
    return palette;
}

void ColourHistogram::add(std::span<const TColor> colours) {
    // Pictures drawn for displays hold long runs of one colour: each run is counted once.
    std::size_t i = 0;
    while (i < colours.size()) {
        const TColor colour = colours[i] & 0xFFFFFF;
        std::size_t j = i + 1;
        while (j < colours.size() && (colours[j] & 0xFFFFFF) == colour)
            ++j;
        add_run(colour, j - i);
        i = j;
    }
}

void ColourHistogram::add(const ColourHistogram& other) {
    if (other.bins_.empty())
        return;
    if (bins_.empty())
        bins_.assign(kBinCount, Bin{0, 0, 0, 0});
    for (int i = 0; i < kBinCount; ++i) {
        bins_[i].count += other.bins_[i].count;
        bins_[i].red += other.bins_[i].red;
        bins_[i].green += other.bins_[i].green;
        bins_[i].blue += other.bins_[i].blue;
    }
    // Once `other` has given up its exact colours, a list here would lack them, so this histogram
    // gives up its own and goes on with the bins alone.
    if (other.too_many_exact_)
        forget_exact();
    for (const ExactColour& e : other.exact_)
        if (e.colour != 0)
            track_exact(e.colour - 1, e.count);
}

void ColourHistogram::add_run(TColor colour, std::uint64_t count) {
    if (bins_.empty())
        bins_.assign(kBinCount, Bin{0, 0, 0, 0});
    // The bin keeps sums of the channels, so that optimised() can use the true mean of its pixels
    // and not the bin's middle.
    Bin& bin = bins_[std::size_t(bin_of(colour))];
    bin.count += count;
    bin.red += (colour & 0xFF) * count;
    bin.green += (colour >> 8 & 0xFF) * count;
    bin.blue += (colour >> 16 & 0xFF) * count;
    track_exact(rgb_of(colour), count);
}

void ColourHistogram::track_exact(std::uint32_t rgb, std::uint64_t count) {
    if (too_many_exact_)
        return;
    if (exact_.empty())
        exact_.assign(kExactSlots, ExactColour{0, 0});
    // Looks from the colour's own slot onwards, wrapping at the end. Colours are stored plus 1,
    // since 0 marks an empty slot; black is thus kept as 1.
    for (std::uint32_t slot = exact_slot(rgb);; slot = (slot + 1) % kExactSlots) {
        ExactColour& e = exact_[slot];
        if (e.colour == rgb + 1) {
            e.count += count;
            return;
        }
        if (e.colour == 0) {
            // The 16385th distinct colour ends the exact count for good, and the bins, already
            // filled before this call, take over.
            if (exact_count_ == kExactColours) {
                forget_exact();
                return;
            }
            e = {rgb + 1, count};
            ++exact_count_;
            return;
        }
    }
}

void ColourHistogram::forget_exact() {
    too_many_exact_ = true;
    exact_.clear();
    exact_.shrink_to_fit();
    exact_count_ = 0;
}

bool ColourHistogram::empty() const { return bins_.empty(); }

Palette ColourHistogram::optimised(int count) const {
    if (count < 1 || count > int(kMaxColours))
        throw Error("A palette holds 1 to 256 colours, not " + std::to_string(count));
    // No pixels give a palette of black alone, which NearestEntry still accepts.
    if (empty())
        return {{kBlack}};
    std::vector<Point> points;
    if (!too_many_exact_) {
        std::vector<ExactColour> exact;
        std::copy_if(exact_.begin(), exact_.end(), std::back_inserter(exact),
                     [](const ExactColour& e) { return e.colour != 0; });
        // The slots' order depends on the order in which colours arrived; sorting makes the
        // palette depend on the counts alone.
        std::sort(exact.begin(), exact.end(),
                  [](const ExactColour& a, const ExactColour& b) { return a.colour < b.colour; });
        // Nothing has to be merged when the colours fit: each is kept exactly, and the palette may
        // be shorter than `count`.
        if (int(exact.size()) <= count) {
            std::vector<std::uint32_t> colours;
            for (const ExactColour& e : exact)
                colours.push_back(e.colour - 1);
            return ordered(std::move(colours));
        }
        for (const ExactColour& e : exact) {
            const std::uint32_t rgb = e.colour - 1;
            points.push_back({{double(red_of(rgb)), double(green_of(rgb)), double(blue_of(rgb))}, double(e.count)});
        }
    } else {
        for (const Bin& bin : bins_)
            if (bin.count != 0) {
                const double n = double(bin.count);
                points.push_back({{double(bin.red) / n, double(bin.green) / n, double(bin.blue) / n}, n});
            }
    }
    std::vector<std::uint32_t> colours;
    // median_cut sorts `points` while the arguments are evaluated, and refined has them by
    // reference, so it sees the order its boxes refer to.
    for (const auto& centre : refined(points, median_cut(points, count)))
        colours.push_back(rounded(centre));
    return ordered(std::move(colours));
}

NearestEntry::NearestEntry(const Palette& palette) : colours_(palette.colours) {
    if (colours_.empty() || colours_.size() > kMaxColours)
        throw Error("A palette holds 1 to 256 colours, not " + std::to_string(colours_.size()));
    for (std::size_t i = 0; i < colours_.size(); ++i) {
        const std::uint32_t rgb = colours_[i];
        by_green_.push_back({green_of(rgb), red_of(rgb), blue_of(rgb), std::int32_t(i)});
    }
    std::sort(by_green_.begin(), by_green_.end(), [](const Entry& a, const Entry& b) {
        return a.green != b.green ? a.green < b.green : a.index < b.index;
    });
    std::size_t e = 0;
    // first_at_green_[g] is the position of the first entry whose green is at least g. Greens 0,
    // 85, 170 and 255 give 1 at 85, 2 at 86 and 4, the number of entries, at 256.
    for (int g = 0; g <= 256; ++g) {
        while (e < by_green_.size() && by_green_[e].green < g)
            ++e;
        first_at_green_[g] = std::uint16_t(e);
    }
    fill_cache();
}

// Atomics cannot be copied, so a copy is built from the colours and starts with a fresh cache.
NearestEntry::NearestEntry(const NearestEntry& other) : NearestEntry(Palette{other.colours_}) {}

NearestEntry& NearestEntry::operator=(const NearestEntry& other) {
    if (this != &other)
        *this = NearestEntry(other);
    return *this;
}

// A moved-from object has no cache left and must not be asked until it is assigned again.
NearestEntry::NearestEntry(NearestEntry&&) noexcept = default;
NearestEntry& NearestEntry::operator=(NearestEntry&&) noexcept = default;
NearestEntry::~NearestEntry() = default;

void NearestEntry::fill_cache() {
    // Every slot starts with black's true answer, so a slot never holds a wrong one: a
    // lookup of another colour finds black's and searches.
    const std::uint32_t black = std::uint32_t(search(0, 0, 0));
    // A slot holds the colour in its upper 24 bits and the index in its lower 8.
    cache_ = std::make_unique<std::atomic<std::uint32_t>[]>(std::size_t(1) << kCacheBits);
    for (std::size_t i = 0; i < (std::size_t(1) << kCacheBits); ++i)
        cache_[i].store(black, std::memory_order_relaxed);
}

// For the colour 90, 90, 90 among greys 0, 85, 170 and 255 the walk starts at 170 (distance 19200)
// and stops at 255, whose green alone gives 27225. Downwards, 85 gives 75, and 0 is ruled out by
// 8100, so entry 1 is returned after two full comparisons.
int NearestEntry::search(int red, int green, int blue) const {
    int best = std::numeric_limits<int>::max();
    int best_index = 0;
    auto consider = [&](const Entry& entry) {
        const int dr = entry.red - red, dg = entry.green - green, db = entry.blue - blue;
        const int d = dr * dr + dg * dg + db * db;
        if (d < best || (d == best && entry.index < best_index)) {
            best = d;
            best_index = entry.index;
        }
    };
    // Outwards from the entries of this green: once green alone is farther than the best,
    // so is every entry beyond (an equal distance may still be a lower index).
    const int start = green < 0 ? 0 : first_at_green_[std::min(green, 256)];
    for (int i = start; i < int(by_green_.size()); ++i) {
        const int dg = by_green_[std::size_t(i)].green - green;
        if (dg * dg > best)
            break;
        consider(by_green_[std::size_t(i)]);
    }
    for (int i = start - 1; i >= 0; --i) {
        const int dg = by_green_[std::size_t(i)].green - green;
        if (dg * dg > best)
            break;
        consider(by_green_[std::size_t(i)]);
    }
    return best_index;
}

int NearestEntry::operator()(int red, int green, int blue) const {
    // A negative int has its upper bits set, so one test finds channels below 0 as well as above
    // 255. These lookups leave the cache alone, as its key has 8 bits a channel.
    if ((red | green | blue) & ~0xFF) {
        // Beyond 0 to 255 (an error diffusion's sums): searched as given, within a range
        // where no squared distance overflows.
        constexpr int kFar = 16384;
        // A channel then differs by at most 16384 + 255 = 16639, and three squares add up to
        // 830568963, well within an int.
        return search(std::clamp(red, -kFar, kFar), std::clamp(green, -kFar, kFar), std::clamp(blue, -kFar, kFar));
    }
    const std::uint32_t rgb = std::uint32_t(red) << 16 | std::uint32_t(green) << 8 | std::uint32_t(blue);
    std::atomic<std::uint32_t>& slot = cache_[cache_slot(rgb)];
    const std::uint32_t remembered = slot.load(std::memory_order_relaxed);
    // The whole colour is compared, so two colours that share a slot only replace each other and
    // never get each other's index.
    if (remembered >> 8 == rgb)
        return int(remembered & 0xFF);
    const int index = search(red, green, blue);
    // Colour and index go into one atomic word, so another thread sees either the old pair or the
    // new one; relaxed order is enough, as no other data depends on it. Colour 0xFF8000 with index
    // 6 is stored as 0xFF800006.
    slot.store(rgb << 8 | std::uint32_t(index), std::memory_order_relaxed);
    return index;
}

int NearestEntry::operator()(TColor colour) const {
    return (*this)(int(colour & 0xFF), int(colour >> 8 & 0xFF), int(colour >> 16 & 0xFF));
}

}  // namespace velmora
