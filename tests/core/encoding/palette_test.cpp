/*
 * Tests palettes from their sources to their use: the named ones, those read from files, those
 * optimised from a histogram of pixels, and the search for the entry nearest to a colour. Palette
 * entries are 0xRRGGBB while a TColor has red in its lowest byte, so the helpers convert before
 * they compare. File tests build text or a small PNG in memory and check either the colours or the
 * exact error message. Optimised palettes are judged by their order, their size and the error they
 * leave, which is measured through NearestEntry; that search is in turn checked against a plain
 * loop over the entries. The random generators have fixed seeds, so a failing case comes back on
 * the next run.
 */
#include "core/encoding/palette.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/error.h"

namespace velmora {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

// Input that is wrongly accepted gives "(no error)", which equals no expected message and so shows
// up as a mismatch. Only Error is caught; another kind of exception escapes and fails the test.
std::string message_of(const Bytes& bytes, const std::string& name) {
    try {
        read_palette_file(bytes, name);
    } catch (const Error& error) {
        return error.what();
    }
    return "(no error)";
}

// A PNG of the given chunks after the signature, each with its CRC (or a wrong one).
struct Chunk {
    std::string type;
    Bytes data;
    // Defaults to false, so a chunk can be written as just its type and data.
    bool bad_crc = false;
};

// Writes each chunk as length, type, data and CRC. The length counts the data alone, while the CRC
// covers type and data, so the two start from different places.
Bytes png_of(const std::vector<Chunk>& chunks) {
    Bytes file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // PNG stores its 32-bit numbers with the highest byte first.
    auto put32 = [&](std::uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8)
            file.push_back(std::uint8_t(v >> shift));
    };
    for (const Chunk& chunk : chunks) {
        put32(std::uint32_t(chunk.data.size()));
        // Taken after the length has been written, so that the CRC below starts at the type.
        const std::size_t start = file.size();
        file.insert(file.end(), chunk.type.begin(), chunk.type.end());
        file.insert(file.end(), chunk.data.begin(), chunk.data.end());
        const auto crc = std::uint32_t(crc32(0, file.data() + start, uInt(file.size() - start)));
        // The complement differs from the right CRC in every bit, so it can never pass by chance.
        put32(chunk.bad_crc ? ~crc : crc);
    }
    return file;
}

// A 4 by 4 image of 8 bits a pixel with colour type 3, which is indexed and so calls for a PLTE
// chunk.
const Chunk kHeader = {"IHDR", {0, 0, 0, 4, 0, 0, 0, 4, 8, 3, 0, 0, 0}};
const Chunk kEnd = {"IEND", {}};

TEST(NamedPalette, HoldsThePureColoursInTheOrderOfTheirNames) {
    const struct {
        std::string_view name;
        std::vector<std::uint32_t> colours;
    } cases[] = {
        {"bw", {0x000000, 0xFFFFFF}},
        {"bwr", {0x000000, 0xFFFFFF, 0xFF0000}},
        {"bwy", {0x000000, 0xFFFFFF, 0xFFFF00}},
        {"grey4", {0x000000, 0x555555, 0xAAAAAA, 0xFFFFFF}},
        {"acep7", {0x000000, 0xFFFFFF, 0x00FF00, 0x0000FF, 0xFF0000, 0xFFFF00, 0xFF8000}},
        {"spectra6", {0x000000, 0xFFFFFF, 0xFFFF00, 0xFF0000, 0x0000FF, 0x00FF00}},
    };
    std::vector<std::string_view> names;
    for (const auto& c : cases) {
        EXPECT_EQ(named_palette(c.name).colours, c.colours) << c.name;
        names.push_back(c.name);
    }
    // Comparing the whole list also catches a palette that palette_names() offers but the table
    // above lacks.
    EXPECT_EQ(std::vector<std::string_view>(palette_names().begin(), palette_names().end()), names);
    // Names are matched with their case, and an unknown one gives an empty palette, not an
    // exception. The caller has to check for that.
    EXPECT_TRUE(named_palette("BW").colours.empty());
    EXPECT_TRUE(named_palette("auto").colours.empty());
}

// In a list, # both starts a comment and prefixes a colour: "#FFFFFF white" is a colour, while "#
// e-paper" and a lone # are skipped. Eight digits in a Paint.NET list are alpha first, and the
// alpha is dropped, so 80FFFFFF reads as FFFFFF. Lines may end in LF, CRLF or a lone CR, and the
// last one needs no ending.
TEST(ReadPaletteFile, ReadsEachKind) {
    const struct {
        const char* what;
        Bytes bytes;
        std::vector<std::uint32_t> colours;
    } cases[] = {
        {"gimp palette",
         bytes_of("GIMP Palette\nName: Three\nColumns: 3\n#\n# a comment\n  0   0   0\tBlack\n255 128 7 Orange "
                  "ish\n\n1 2 3\n"),
         {0x000000, 0xFF8007, 0x010203}},
        {"gimp palette, CRLF and a byte-order mark",
         bytes_of("\xEF\xBB\xBFGIMP Palette\r\nName: x\r\n16 32 48\r\n"),
         {0x102030}},
        {"list of RRGGBB", bytes_of("ff0000\n00FF00\n0000ff"), {0xFF0000, 0x00FF00, 0x0000FF}},
        {"list with # and 0x, names, comments",
         bytes_of("# e-paper\n#FFFFFF white\n\n; another comment\n0x123456\n#\n  abcdef  \n"),
         {0xFFFFFF, 0x123456, 0xABCDEF}},
        {"Paint.NET list of AARRGGBB",
         bytes_of(";paint.net Palette File\r\nFF102030\r\n80FFFFFF\r\n"),
         {0x102030, 0xFFFFFF}},
        {"list with lone CRs", bytes_of("000001\r000002\r\r000003"), {0x000001, 0x000002, 0x000003}},
        {"PNG",
         png_of({kHeader, {"gAMA", {0, 0, 0, 1}}, {"PLTE", {1, 2, 3, 250, 251, 252}}, kEnd}),
         {0x010203, 0xFAFBFC}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(read_palette_file(c.bytes, "pal").colours, c.colours) << c.what;

    // Exactly 256 colours is the most a palette may hold and must still be read.
    std::string full = "GIMP Palette\n";
    for (int i = 0; i < 256; ++i)
        full += std::to_string(i) + " 0 0\n";
    EXPECT_EQ(read_palette_file(bytes_of(full), "pal").colours.size(), 256u);
}

TEST(ReadPaletteFile, RefusesWhatIsNotAPaletteNamingFileAndLine) {
    // The same colour 257 times: repeats count towards the limit, so the error falls on the last
    // line.
    std::string too_many;
    for (int i = 0; i < 257; ++i)
        too_many += "000000\n";
    Bytes plte_of_257(257 * 3, 0);
    const struct {
        Bytes bytes;
        std::string message;
    } cases[] = {
        {bytes_of("FF0000\nnope\n"), "\"pal.txt\" line 2: not a colour RRGGBB"},
        {bytes_of("#abc\n"), "\"pal.txt\" line 1: not a colour RRGGBB"},
        {bytes_of("FF00001\n"), "\"pal.txt\" line 1: not a colour RRGGBB"},
        {bytes_of("#FF000011\n"), "\"pal.txt\" line 1: not a colour RRGGBB"},
        {bytes_of("FF0000;red\n"), "\"pal.txt\" line 1: not a colour RRGGBB"},
        {bytes_of("0x\n"), "\"pal.txt\" line 1: not a colour RRGGBB"},
        {bytes_of("\n\r\n\n12 34 56\n"), "\"pal.txt\" line 4: not a colour RRGGBB"},
        {bytes_of(too_many), "\"pal.txt\" line 257: more than 256 colours"},
        {{0x00, 0xFF, 0x80}, "\"pal.txt\" line 1: not a colour RRGGBB"},
        {bytes_of(""), "\"pal.txt\": no colours in the palette"},
        {bytes_of("# only\n; comments\n"), "\"pal.txt\": no colours in the palette"},
        {bytes_of("GIMP Palette\n0 0 256\n"), "\"pal.txt\" line 2: not a colour R G B (each 0 to 255)"},
        {bytes_of("GIMP Palette\n1 2\n"), "\"pal.txt\" line 2: not a colour R G B (each 0 to 255)"},
        {bytes_of("GIMP Palette\n-1 2 3\n"), "\"pal.txt\" line 2: not a colour R G B (each 0 to 255)"},
        {bytes_of("GIMP Palette\n1 2 3x\n"), "\"pal.txt\" line 2: not a colour R G B (each 0 to 255)"},
        {bytes_of("GIMP Palette\n0001 2 3\n"), "\"pal.txt\" line 2: not a colour R G B (each 0 to 255)"},
        {bytes_of("GIMP Palette\nName: none\n"), "\"pal.txt\": no colours in the palette"},
        {png_of({kHeader, {"IDAT", {1}}, kEnd}), "\"pal.txt\": the PNG has no palette (PLTE chunk)"},
        {png_of({kHeader}), "\"pal.txt\": the PNG ends before its palette"},
        {png_of({{"PLTE", {1, 2, 3}, true}}), "\"pal.txt\": the PNG's palette fails its CRC check"},
        {png_of({{"PLTE", {1, 2, 3, 4}}}),
         "\"pal.txt\": the PNG's palette has 4 bytes, not 3 for each of 1 to 256 colours"},
        {png_of({{"PLTE", {}}}), "\"pal.txt\": the PNG's palette has 0 bytes, not 3 for each of 1 to 256 colours"},
        {png_of({{"PLTE", plte_of_257}}),
         "\"pal.txt\": the PNG's palette has 771 bytes, not 3 for each of 1 to 256 colours"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(message_of(c.bytes, "pal.txt"), c.message);

    // A chunk whose length runs past the end, and a PNG cut inside its palette.
    Bytes lying = png_of({kHeader, {"PLTE", {1, 2, 3}}});
    // Byte 11 is the lowest byte of the first chunk's length, after the 8-byte signature. It turns
    // 13 into 255, more than the file holds.
    lying[8 + 3] = 0xFF;
    EXPECT_EQ(message_of(lying, "p.png"), "\"p.png\": the PNG ends before its palette");
    const Bytes whole = png_of({kHeader, {"PLTE", {1, 2, 3, 4, 5, 6}}, kEnd});
    // The IEND chunk takes the last 12 bytes, so the longest cut, 50 of 63 bytes, still lacks the
    // final byte of the PLTE chunk's CRC. The shortest keeps the signature alone, which is what
    // marks the file as a PNG.
    for (std::size_t size = 8; size + 12 < whole.size(); ++size)
        EXPECT_EQ(message_of(Bytes(whole.begin(), whole.begin() + std::ptrdiff_t(size)), "p.png"),
                  "\"p.png\": the PNG ends before its palette")
            << size;
}

TEST(ReadPaletteFile, RandomBytesGiveAPaletteOrAnError) {
    std::mt19937 random(7);
    // The round modulo 3 picks the head and modulo 2 the kind of bytes added, so each head meets
    // both kinds.
    const Bytes heads[] = {{}, bytes_of("GIMP Palette\n"), png_of({kHeader})};
    for (int round = 0; round < 3000; ++round) {
        Bytes bytes = heads[round % 3];
        const int length = int(random() % 64);
        // Odd rounds add arbitrary bytes. Even rounds draw from characters that palette files use,
        // which gets further into the parsing than noise does.
        for (int i = 0; i < length; ++i)
            bytes.push_back(std::uint8_t(round % 2 ? random() : " \n#0123456789abcdefxX;GIMP"[random() % 25]));
        // Just two outcomes are allowed: a palette of 1 to 256 colours, or an Error that begins
        // with the quoted file name. Another exception would end the test as a failure.
        try {
            const Palette palette = read_palette_file(bytes, "random");
            EXPECT_FALSE(palette.colours.empty());
            EXPECT_LE(palette.colours.size(), 256u);
        } catch (const Error& error) {
            EXPECT_TRUE(std::string(error.what()).starts_with("\"random\"")) << error.what();
        }
    }
}

// ---- The optimiser ---------------------------------------------------------------------

std::uint32_t rgb_of(TColor c) { return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF); }

ColourHistogram histogram_of(std::span<const TColor> pixels) {
    ColourHistogram histogram;
    histogram.add(pixels);
    return histogram;
}

// Shows each pixel as its nearest entry and turns the mean squared error over the three channels
// into decibels, where higher is better. If every channel is off by 1, the mean is 1 and the
// result about 48.1 dB. There must be at least one pixel, as the sum is divided by their number.
double psnr(std::span<const TColor> pixels, const Palette& palette) {
    const NearestEntry nearest(palette);
    double sum = 0;
    for (TColor c : pixels) {
        const std::uint32_t shown = palette.colours[std::size_t(nearest(c))];
        const int dr = int(c & 0xFF) - int(shown >> 16), dg = int(c >> 8 & 0xFF) - int(shown >> 8 & 0xFF),
                  db = int(c >> 16 & 0xFF) - int(shown & 0xFF);
        sum += dr * dr + dg * dg + db * db;
    }
    const double mse = sum / (3.0 * double(pixels.size()));
    // An exact match would divide by zero, so it counts as 99 dB.
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// A smooth picture: every colour differs, as in a photo's sky.
std::vector<TColor> gradient(int width, int height) {
    // Width and height must each be at least 2, because the steps divide by one less than them.
    std::vector<TColor> pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.push_back(rgb(std::uint8_t(x * 255 / (width - 1)), std::uint8_t(y * 255 / (height - 1)),
                                 std::uint8_t((x + y) * 255 / (width + height - 2))));
    return pixels;
}

// The key is a weighted brightness with the colour itself below it to settle ties. The weights add
// up to 65536, so the brightness is at most 255 * 65536 and fits in 32 bits; shifted by 24, it
// leaves room for the whole 0xRRGGBB.
bool darkest_first(const Palette& palette) {
    auto key = [](std::uint32_t c) {
        return std::uint64_t(19595 * (c >> 16) + 38470 * (c >> 8 & 0xFF) + 7471 * (c & 0xFF)) << 24 | c;
    };
    // Looks for a neighbouring pair that does not strictly rise, so a repeated colour fails as
    // well as a wrong order.
    return std::adjacent_find(palette.colours.begin(), palette.colours.end(), [&](std::uint32_t a, std::uint32_t b) {
               return key(a) >= key(b);
           }) == palette.colours.end();
}

TEST(ColourHistogram, FewColoursComeOutExactlyDarkestFirst) {
    // Four colours, one of them in two alphas, counted unequally.
    std::vector<TColor> pixels;
    for (int i = 0; i < 1000; ++i)
        pixels.push_back(rgb(250, 250, 250));
    pixels.insert(pixels.end(), {rgb(255, 0, 0), rgb(255, 0, 0) | 0x80000000u, rgb(0, 0, 255), rgb(0, 1, 0)});
    // By the weights in darkest_first, 0x000100 scores 38470, pure blue 1905105, pure red 4996725
    // and the light grey 16384000. Red appears once, since alpha does not make a colour of its
    // own, and the 1000 greys do not move to the front.
    const std::vector<std::uint32_t> expected = {0x000100, 0x0000FF, 0xFF0000, 0xFAFAFA};
    // Where there are more entries than colours, the palette stays at four and is not filled up.
    for (int count : {4, 16, 256})
        EXPECT_EQ(histogram_of(pixels).optimised(count).colours, expected) << count;

    // 256 colours in 256 entries, as a picture meant for i8 would have them.
    std::vector<TColor> many;
    for (int i = 0; i < 256; ++i)
        many.push_back(rgb(std::uint8_t(i), std::uint8_t(i * 7), std::uint8_t(255 - i)));
    const Palette palette = histogram_of(many).optimised(256);
    ASSERT_EQ(palette.colours.size(), 256u);
    EXPECT_TRUE(darkest_first(palette));
    // Only membership is checked, because the palette is sorted by brightness and not in the order
    // the pixels came.
    for (TColor c : many)
        EXPECT_NE(std::find(palette.colours.begin(), palette.colours.end(), rgb_of(c)), palette.colours.end());
}

TEST(ColourHistogram, EmptyGivesBlackAndCountsOutsideOneTo256AreRefused) {
    ColourHistogram histogram;
    EXPECT_TRUE(histogram.empty());
    // A single black entry instead of none keeps the palette usable, as NearestEntry refuses an
    // empty one.
    EXPECT_EQ(histogram.optimised(16).colours, std::vector<std::uint32_t>{0x000000});
    histogram.add(std::vector<TColor>{});
    EXPECT_TRUE(histogram.empty());
    // The count is checked even while the histogram is empty, so a bad count does not slip through
    // with the black default.
    EXPECT_THROW(histogram.optimised(0), Error);
    EXPECT_THROW(histogram.optimised(257), Error);
}

TEST(ColourHistogram, KeepsWithinTheCountAndRepresentsWell) {
    const auto smooth = gradient(256, 192);
    // The gradient's colours are too many to keep, so its palette comes from the bins; 300
    // colours are kept exactly, and are more than any count.
    std::vector<TColor> few;
    for (int i = 0; i < 300; ++i)
        few.push_back(rgb(std::uint8_t(i % 256), std::uint8_t(i / 2), std::uint8_t(i % 7 * 30)));
    // Measured: 2 colours 13.9 dB, 16 colours 23.7 dB, 256 colours 35.7 dB (pngquant --nofs:
    // 13.4, 23.6, 35.5), near what cells of equal area on the gradient's plane give (24.6
    // and 36.4 dB); the bounds leave room.
    const struct {
        int count;
        double smooth_psnr;
    } cases[] = {{2, 13.0}, {16, 23.0}, {256, 35.0}};
    for (const auto& c : cases) {
        const Palette palette = histogram_of(smooth).optimised(c.count);
        EXPECT_LE(palette.colours.size(), std::size_t(c.count));
        // Keeps the optimiser from wasting entries: it must give 2 of 2, at least 13 of 16 and at
        // least 193 of 256.
        EXPECT_GT(palette.colours.size(), std::size_t(c.count) * 3 / 4) << c.count;
        EXPECT_TRUE(darkest_first(palette));
        EXPECT_GT(psnr(smooth, palette), c.smooth_psnr) << c.count;
        const Palette from_few = histogram_of(few).optimised(c.count);
        EXPECT_LE(from_few.colours.size(), std::size_t(c.count));
        EXPECT_TRUE(darkest_first(from_few));
    }
    // Two clusters of few colours in two entries: each cluster's weighted mean.
    const std::vector<TColor> clusters = {rgb(10, 10, 10), rgb(10, 10, 10), rgb(10, 10, 10),
                                          rgb(14, 14, 14), rgb(200, 0, 0),  rgb(210, 0, 0)};
    // The greys average (3 * 10 + 14) / 4 = 11, which is 0x0B, and the reds (200 + 210) / 2 = 205,
    // which is 0xCD. An unweighted mean of the greys would give 12.
    EXPECT_EQ(histogram_of(clusters).optimised(2).colours, (std::vector<std::uint32_t>{0x0B0B0B, 0xCD0000}));
}

TEST(ColourHistogram, IsTheSameInAnyOrderAndMergedFromParts) {
    std::mt19937 random(11);
    // More colours than are kept exactly, though each of three parts alone has fewer.
    std::vector<TColor> pixels = gradient(97, 61);
    for (int i = 0; i < 20000; ++i)
        pixels.push_back(rgb(std::uint8_t(random()), std::uint8_t(random()), std::uint8_t(random())));
    std::vector<TColor> few = {rgb(1, 2, 3), rgb(200, 100, 0), rgb(0, 0, 0), rgb(9, 9, 9), rgb(255, 255, 255)};
    // Indexes stay below 5, so the added pixels repeat the first five colours and change only
    // their counts.
    for (int i = 0; i < 400; ++i)
        few.push_back(few[std::size_t(random()) % 5]);
    for (const auto* picture : {&pixels, &few}) {
        for (int count : {4, 16, 256}) {
            const Palette first = histogram_of(*picture).optimised(count);
            std::vector<TColor> shuffled = *picture;
            std::shuffle(shuffled.begin(), shuffled.end(), random);
            EXPECT_EQ(histogram_of(shuffled).optimised(count), first) << count;
            // In three parts, merged in another order, and one part added row by row.
            ColourHistogram parts[3];
            // Deals out the pixels one at a time, so each part is built from many small calls to
            // add.
            for (std::size_t i = 0; i < shuffled.size(); ++i)
                parts[i % 3].add(std::span(&shuffled[i], 1));
            ColourHistogram merged;
            merged.add(parts[2]);
            merged.add(parts[0]);
            merged.add(parts[1]);
            EXPECT_EQ(merged.optimised(count), first) << count;
        }
    }
}

// ---- Nearest entry ---------------------------------------------------------------------

int brute_force_nearest(const Palette& palette, int red, int green, int blue) {
    int best = 0;
    // Negative means that no entry has been measured yet, as a squared distance cannot be below
    // zero.
    long best_distance = -1;
    for (std::size_t i = 0; i < palette.colours.size(); ++i) {
        const std::uint32_t c = palette.colours[i];
        const long dr = long(c >> 16) - red, dg = long(c >> 8 & 0xFF) - green, db = long(c & 0xFF) - blue;
        const long d = dr * dr + dg * dg + db * db;
        if (best_distance < 0 || d < best_distance) {
            best = int(i);
            best_distance = d;
        }
    }
    return best;
}

// Between black and white, (128, 128, 127) is 48897 from black and 48642 from white, so it takes
// entry 1; (127, 128, 127) has these distances the other way round and takes entry 0. For (64,
// 128, 64), entries 0x808080 and 0x008000 are both 8192 away, and the first wins.
TEST(NearestEntry, TiesGoToTheLowerIndex) {
    const struct {
        std::vector<std::uint32_t> colours;
        TColor colour;
        int index;
    } cases[] = {
        {{0xFF0000, 0x000000, 0xFF0000}, rgb(255, 0, 0), 0},
        {{0x000000, 0xFF0000, 0xFF0000}, rgb(250, 0, 0), 1},
        {{0x000000, 0x020000}, rgb(1, 0, 0), 0},
        {{0x020000, 0x000000}, rgb(1, 0, 0), 0},
        // Equally far above and below in green, where the search runs both ways.
        {{0x000200, 0x000000}, rgb(0, 1, 0), 0},
        {{0x000000, 0x000200}, rgb(0, 1, 0), 0},
        {{0x808080, 0x008000, 0x000000}, rgb(64, 128, 64), 0},
        {{0x000000, 0xFFFFFF}, rgb(128, 128, 127), 1},
        {{0x000000, 0xFFFFFF}, rgb(127, 128, 127), 0},
    };
    for (const auto& c : cases) {
        const NearestEntry nearest(Palette{c.colours});
        EXPECT_EQ(nearest(c.colour), c.index) << std::hex << c.colour;
        // Asks again, so that an answer kept from the first call is held to the same result.
        EXPECT_EQ(nearest(c.colour), c.index) << "remembered " << std::hex << c.colour;
    }
    EXPECT_THROW(NearestEntry(Palette{}), Error);
}

TEST(NearestEntry, AgreesWithBruteForce) {
    std::mt19937 random(5);
    for (int size : {1, 2, 3, 7, 16, 100, 256}) {
        Palette palette;
        for (int i = 0; i < size; ++i)
            palette.colours.push_back(random() & 0xFFFFFF);
        // From size 7 up, this puts entry 1 in a second, higher place, which must then never be
        // the answer.
        if (size > 2)
            palette.colours[std::size_t(size) / 2] = palette.colours[1];  // a duplicate
        const NearestEntry nearest(palette);
        // Starts with another palette, so the assignment has to replace everything the object held
        // before.
        NearestEntry copy(Palette{{0x000000}});
        copy = nearest;
        for (int i = 0; i < 20000; ++i) {
            // Some colours near the entries, some anywhere, some repeated, some beyond 0-255.
            int r = int(random() % 256), g = int(random() % 256), b = int(random() % 256);
            // Moves each channel by at most 2 from an entry, which may take it as low as -2 or as
            // high as 257.
            if (i % 4 == 1) {
                const std::uint32_t c = palette.colours[random() % palette.colours.size()];
                r = int(c >> 16) + int(random() % 5) - 2;
                g = int(c >> 8 & 0xFF) + int(random() % 5) - 2;
                b = int(c & 0xFF) + int(random() % 5) - 2;
            } else if (i % 4 == 2) {
                // Eight steps a channel make 512 colours for 5000 draws, so many are asked for
                // more than once.
                r = int(random() % 8) * 36;
                g = int(random() % 8) * 36;
                b = int(random() % 8) * 36;
            }
            const int expected = brute_force_nearest(palette, r, g, b);
            ASSERT_EQ(nearest(r, g, b), expected) << size << " " << r << " " << g << " " << b;
            // A TColor has one byte a channel, so only colours in range can be passed this way.
            // The top byte is set to show that alpha does not affect the answer.
            if (r >= 0 && g >= 0 && b >= 0 && r < 256 && g < 256 && b < 256) {
                ASSERT_EQ(copy(rgb(std::uint8_t(r), std::uint8_t(g), std::uint8_t(b)) | 0xFF000000u), expected);
            }
        }
        // Far outside the range, the distance still counts from the point as given, so clamping it
        // first could choose another entry.
        for (const auto& [r, g, b] : {std::array{-300, 128, 128}, std::array{400, -5, 1000}, std::array{0, 999, 0}})
            EXPECT_EQ(nearest(r, g, b), brute_force_nearest(palette, r, g, b));
    }
}

TEST(NearestEntry, GivesTheSameAnswersFromSeveralThreads) {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    GTEST_SKIP() << "the web build has one thread";
#endif
    std::mt19937 random(3);
    Palette palette;
    for (int i = 0; i < 64; ++i)
        palette.colours.push_back(random() & 0xFFFFFF);
    // One object serves all four threads, which call it at the same time without a lock.
    const NearestEntry nearest(palette);
    // Each thread adds only to its own element, so the counts need no lock either.
    std::vector<int> wrong(4, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            // A generator for each thread, as sharing one would itself be a data race.
            std::mt19937 own{std::uint32_t(t)};
            for (int i = 0; i < 50000; ++i) {
                // There are 32768 possible colours and 50000 draws a thread, so the threads keep
                // asking for colours that they or the others have asked for already.
                const int r = int(own() % 32) * 8, g = int(own() % 32) * 8, b = int(own() % 32) * 8;
                wrong[std::size_t(t)] += nearest(r, g, b) != brute_force_nearest(palette, r, g, b);
            }
        });
    // The counts may be read only after every thread has ended.
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

}  // namespace
}  // namespace velmora
