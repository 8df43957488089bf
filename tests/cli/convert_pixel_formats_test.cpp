#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/image_sink.h"
#include "support/clip_builders.h"
#include "support/read_image.h"
#include "support/run_converter.h"
#include "support/temp_dir.h"
#include "support/test_files.h"

// Every pixel format's bytes against a model of its layout written from the format table
// alone: the converter's argb8888 frame is the painted canvas with its alpha kept, and its
// rgb888 frame the canvas blended; every other format's frame is computed from those.

namespace velmora {
namespace {

using testing::convert;
using testing::read_bytes;
using testing::TempDir;
using Arguments = std::vector<std::string>;
using Bytes = std::vector<std::uint8_t>;

struct Pixel {
    int r, g, b, a;
};

struct Canvas {
    int width = 0, height = 0;
    std::vector<Pixel> pixels;
    const Pixel& at(int x, int y) const { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
};

Arguments with(Arguments arguments, const Arguments& more) {
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

Bytes converted(const TempDir& dir, const Arguments& arguments) {
    const auto run = convert(dir, with(arguments, {"-o", "frame"}));
    EXPECT_EQ(run.exit_code, 0) << run.err;
    return run.exit_code == 0 ? read_bytes(dir / "frame") : Bytes{};
}

// The painted canvas: kept, from argb8888 (bytes B, G, R, A); else blended, from rgb888.
Canvas canvas_of(const TempDir& dir, const Arguments& picture, int width, int height, bool kept) {
    const Bytes bytes = converted(dir, with(picture, {"--pixel-format", kept ? "argb8888" : "rgb888"}));
    Canvas canvas{width, height, {}};
    const std::size_t size = kept ? 4 : 3;
    EXPECT_EQ(bytes.size(), std::size_t(width) * std::size_t(height) * size);
    for (std::size_t at = 0; at + size <= bytes.size(); at += size)
        canvas.pixels.push_back(kept ? Pixel{bytes[at + 2], bytes[at + 1], bytes[at], bytes[at + 3]}
                                     : Pixel{bytes[at], bytes[at + 1], bytes[at + 2], 255});
    return canvas;
}

int grey_of(const Pixel& p) { return (19595 * p.r + 38470 * p.g + 7471 * p.b + 32768) >> 16; }

// How the model lays its values out.
struct Layout {
    bool big = false, bgr = false, lsb = false, invert = false, pages = false;
};

// A pixel's value of `bits` bits, its first bit first in the row (the high bits of a
// byte, unless lsb puts a pixel smaller than a byte in the low bits).
struct Value {
    std::uint64_t bits_value;
    int bits;
};

// A word's bytes, little-endian unless big, as a value read first byte first.
Value word(std::uint32_t w, int bytes, bool big) {
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = v << 8 | ((w >> (8 * (big ? bytes - 1 - i : i))) & 0xFF);
    return {v, 8 * bytes};
}

Value then(Value first, Value second) { return {first.bits_value << second.bits | second.bits_value, first.bits + second.bits}; }

std::uint32_t rgb565(const Pixel& p) { return std::uint32_t((p.r >> 3) << 11 | (p.g >> 2) << 5 | (p.b >> 3)); }

// A format's model: whether it takes the kept canvas, and each pixel's value in the first
// plane (the red and blue of the pixel already swapped for bgr); with an alpha plane a
// byte of alpha a pixel follows.
struct Model {
    bool kept;
    std::function<Value(const Pixel&, const Layout&)> value;
    bool alpha_plane = false;
};

// Where a format keeps alpha, a pixel whose alpha level is 0 has every level 0.
Pixel cleared_below(const Pixel& p, int alpha_bits) { return (p.a >> (8 - alpha_bits)) == 0 ? Pixel{0, 0, 0, 0} : p; }

const std::map<std::string, Model>& models() {
    static const std::map<std::string, Model> table = {
        {"rgb565", {false, [](const Pixel& p, const Layout& l) { return word(rgb565(p), 2, l.big); }}},
        {"rgb565a8", {true, [](const Pixel& p, const Layout& l) { return word(rgb565(cleared_below(p, 8)), 2, l.big); }, true}},
        {"argb8565", {true, [](const Pixel& p, const Layout& l) {
             const Pixel c = cleared_below(p, 8);
             return then(word(rgb565(c), 2, l.big), {std::uint64_t(c.a), 8});
         }}},
        {"rgb666", {false, [](const Pixel& p, const Layout&) {
             return Value{std::uint64_t(p.r & 0xFC) << 16 | std::uint64_t(p.g & 0xFC) << 8 | std::uint64_t(p.b & 0xFC), 24};
         }}},
        {"rgb888", {false, [](const Pixel& p, const Layout&) {
             return Value{std::uint64_t(p.r) << 16 | std::uint64_t(p.g) << 8 | std::uint64_t(p.b), 24};
         }}},
        {"xrgb8888", {false, [](const Pixel& p, const Layout& l) {
             return word(0xFF000000u | std::uint32_t(p.r << 16 | p.g << 8 | p.b), 4, l.big);
         }}},
        {"argb8888", {true, [](const Pixel& p, const Layout& l) {
             const Pixel c = cleared_below(p, 8);
             return word(std::uint32_t(c.a) << 24 | std::uint32_t(c.r << 16 | c.g << 8 | c.b), 4, l.big);
         }}},
        {"rgb444", {false, [](const Pixel& p, const Layout&) {
             return Value{std::uint64_t((p.r >> 4) << 8 | (p.g >> 4) << 4 | (p.b >> 4)), 12};
         }}},
        {"rgb332", {false, [](const Pixel& p, const Layout&) {
             return Value{std::uint64_t((p.r >> 5) << 5 | (p.g >> 5) << 2 | (p.b >> 6)), 8};
         }}},
        {"argb1555", {true, [](const Pixel& p, const Layout& l) {
             const Pixel c = cleared_below(p, 1);
             return word(std::uint32_t((c.a >> 7) << 15 | (c.r >> 3) << 10 | (c.g >> 3) << 5 | (c.b >> 3)), 2, l.big);
         }}},
        {"argb4444", {true, [](const Pixel& p, const Layout& l) {
             const Pixel c = cleared_below(p, 4);
             return word(std::uint32_t((c.a >> 4) << 12 | (c.r >> 4) << 8 | (c.g >> 4) << 4 | (c.b >> 4)), 2, l.big);
         }}},
        {"grey8", {false, [](const Pixel& p, const Layout&) { return Value{std::uint64_t(grey_of(p)), 8}; }}},
        {"grey4", {false, [](const Pixel& p, const Layout&) { return Value{std::uint64_t(grey_of(p) >> 4), 4}; }}},
        {"grey2", {false, [](const Pixel& p, const Layout&) { return Value{std::uint64_t(grey_of(p) >> 6), 2}; }}},
        {"al88", {true, [](const Pixel& p, const Layout&) {
             const Pixel c = cleared_below(p, 8);
             return Value{std::uint64_t(grey_of(c)) << 8 | std::uint64_t(c.a), 16};
         }}},
        {"a8", {true, [](const Pixel& p, const Layout&) { return Value{std::uint64_t(p.a), 8}; }}},
        {"a4", {true, [](const Pixel& p, const Layout&) { return Value{std::uint64_t(p.a >> 4), 4}; }}},
        {"a2", {true, [](const Pixel& p, const Layout&) { return Value{std::uint64_t(p.a >> 6), 2}; }}},
        {"a1", {true, [](const Pixel& p, const Layout&) { return Value{std::uint64_t(p.a >> 7), 1}; }}},
    };
    return table;
}

// Rows of values, each row from a byte boundary, padding bits 0.
class RowWriter {
public:
    RowWriter(Bytes& out, bool lsb) : out_(out), lsb_(lsb), start_(out.size()) {}
    void put(Value v) {
        for (int i = v.bits - 1; i >= 0; --i, ++position_) {
            if (position_ % 8 == 0)
                out_.push_back(0);
            const int within = int(position_ % 8);
            // A pixel smaller than a byte, lsb first: its bits keep their order, placed from the low end.
            const int shift = lsb_ && v.bits < 8 ? (within / v.bits) * v.bits + i : 7 - within;
            if ((v.bits_value >> i) & 1u)
                out_[start_ + position_ / 8] |= std::uint8_t(1u << shift);
        }
    }

private:
    Bytes& out_;
    bool lsb_;
    std::size_t start_, position_ = 0;
};

// 1-bit pixels as pages: each byte a column of 8, bit 0 the top (lsb) or bit 7 (msb).
Bytes pages_of(const std::vector<std::vector<int>>& bits, int width, bool msb) {
    const int height = int(bits.size());
    Bytes out(std::size_t(width) * std::size_t((height + 7) / 8));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (bits[std::size_t(y)][std::size_t(x)])
                out[std::size_t(y / 8) * std::size_t(width) + std::size_t(x)] |= std::uint8_t(1u << (msb ? 7 - y % 8 : y % 8));
    return out;
}

// 1-bit pixels as rows.
Bytes rows_of_bits(const std::vector<std::vector<int>>& bits, bool lsb) {
    Bytes out;
    for (const auto& row : bits) {
        RowWriter writer(out, lsb);
        for (const int bit : row)
            writer.put({std::uint64_t(bit), 1});
    }
    return out;
}

// The expected frame of a format (not mono, indexed or planes) from a canvas.
Bytes modelled(const Model& model, const Canvas& canvas, const Layout& layout) {
    Bytes out;
    for (int y = 0; y < canvas.height; ++y) {
        RowWriter writer(out, layout.lsb);
        for (int x = 0; x < canvas.width; ++x) {
            Pixel p = canvas.at(x, y);
            if (layout.bgr)
                std::swap(p.r, p.b);
            writer.put(model.value(p, layout));
        }
    }
    if (model.alpha_plane)
        for (const Pixel& p : canvas.pixels)
            out.push_back(std::uint8_t(p.a));
    return out;
}

// A picture and the frame size it is converted to.
struct Scene {
    Arguments picture;
    int width, height;
};

std::vector<Scene> scenes() {
    std::vector<Scene> result;
    for (const char* picture : {"pngsuite/basn2c08.png", "pngsuite/basn6a08.png", "jpeg/generated/testorig-444.jpg",
                                "bmpsuite/g/rgb24.bmp"}) {
        const Arguments file{testing::testdata(picture)};
        result.push_back({file, 240, 220});
        result.push_back({with(file, {"--size", "37x23"}), 37, 23});
        result.push_back({with(file, {"--size", "64x64"}), 64, 64});
    }
    return result;
}

std::string joined(const Arguments& arguments) {
    std::string text;
    for (const auto& argument : arguments)
        text += (text.empty() ? "" : " ") + argument;
    return text;
}

// Every format of channels, grey and alpha, in each layout it takes.
TEST(ConvertPixelFormats, EveryFormatIsItsModel) {
    TempDir dir;
    struct Case {
        const char* format;
        Arguments options;
        Layout layout;
    } cases[] = {
        {"rgb565", {}, {}},
        {"rgb565", {"--byte-order", "big"}, {.big = true}},
        {"rgb565", {"--colour-order", "bgr"}, {.bgr = true}},
        {"rgb565a8", {"--byte-order", "big", "--colour-order", "bgr"}, {.big = true, .bgr = true}},
        {"argb8565", {}, {}},
        {"argb8565", {"--byte-order", "big", "--colour-order", "bgr"}, {.big = true, .bgr = true}},
        {"rgb666", {}, {}},
        {"rgb666", {"--colour-order", "bgr"}, {.bgr = true}},
        {"rgb888", {"--colour-order", "bgr"}, {.bgr = true}},
        {"xrgb8888", {}, {}},
        {"xrgb8888", {"--byte-order", "big"}, {.big = true}},
        {"argb8888", {"--byte-order", "big"}, {.big = true}},
        {"argb8888", {"--colour-order", "bgr"}, {.bgr = true}},
        {"rgb444", {}, {}},
        {"rgb444", {"--colour-order", "bgr"}, {.bgr = true}},
        {"rgb332", {}, {}},
        {"argb1555", {}, {}},
        {"argb1555", {"--byte-order", "big", "--colour-order", "bgr"}, {.big = true, .bgr = true}},
        {"argb4444", {}, {}},
        {"argb4444", {"--byte-order", "big"}, {.big = true}},
        {"grey8", {}, {}},
        {"grey4", {}, {}},
        {"grey4", {"--bit-order", "lsb"}, {.lsb = true}},
        {"grey2", {}, {}},
        {"grey2", {"--bit-order", "lsb"}, {.lsb = true}},
        {"al88", {}, {}},
        {"a8", {}, {}},
        {"a4", {"--bit-order", "lsb"}, {.lsb = true}},
        {"a2", {}, {}},
        {"a1", {}, {}},
        {"a1", {"--bit-order", "lsb"}, {.lsb = true}},
    };
    for (const Scene& scene : scenes()) {
        const Canvas kept = canvas_of(dir, scene.picture, scene.width, scene.height, true);
        const Canvas blended = canvas_of(dir, scene.picture, scene.width, scene.height, false);
        for (const Case& c : cases) {
            const Model& model = models().at(c.format);
            const Arguments arguments = with(with(scene.picture, {"--pixel-format", c.format}), c.options);
            EXPECT_EQ(converted(dir, arguments), modelled(model, model.kept ? kept : blended, c.layout)) << joined(arguments);
        }
    }
}

// mono: 1 where the grey is at least the threshold, in rows or pages, either bit order,
// inverted.
TEST(ConvertPixelFormats, MonoInRowsAndPages) {
    TempDir dir;
    struct Case {
        Arguments options;
        int threshold;
        Layout layout;
    } cases[] = {
        {{}, 128, {}},
        {{"--bit-order", "lsb"}, 128, {.lsb = true}},
        {{"--threshold", "60"}, 60, {}},
        {{"--threshold", "255", "--invert"}, 255, {.invert = true}},
        {{"--scan", "pages"}, 128, {.lsb = true, .pages = true}},
        {{"--scan", "pages", "--bit-order", "msb"}, 128, {.pages = true}},
        {{"--scan", "pages", "--invert", "--threshold", "200"}, 200, {.lsb = true, .invert = true, .pages = true}},
    };
    for (const Scene& scene : scenes()) {
        const Canvas canvas = canvas_of(dir, scene.picture, scene.width, scene.height, false);
        for (const Case& c : cases) {
            std::vector<std::vector<int>> lit(std::size_t(canvas.height), std::vector<int>(std::size_t(canvas.width)));
            for (int y = 0; y < canvas.height; ++y)
                for (int x = 0; x < canvas.width; ++x)
                    lit[std::size_t(y)][std::size_t(x)] = (grey_of(canvas.at(x, y)) >= c.threshold) != c.layout.invert;
            const Bytes expected = c.layout.pages ? pages_of(lit, canvas.width, !c.layout.lsb) : rows_of_bits(lit, c.layout.lsb);
            const Arguments arguments = with(with(scene.picture, {"--pixel-format", "mono"}), c.options);
            EXPECT_EQ(converted(dir, arguments), expected) << joined(arguments);
        }
    }
}

// Transparency on a format without alpha of its own: an alpha plane (where a pixel's
// alpha is 0 its code is 0), or a key code that no opaque pixel takes.
TEST(ConvertPixelFormats, AlphaPlaneAndKey) {
    TempDir dir;
    // The key's code for a pixel less opaque than 128; a pixel of the key's code otherwise takes `instead`.
    const auto keyed = [](std::uint32_t key, std::uint32_t instead, std::uint32_t code, const Pixel& p) {
        return p.a < 128 ? key : code == key ? instead : code;
    };
    struct Case {
        const char* format;
        Arguments options;
        Model model;
    } cases[] = {
        // Today's --alpha a8 is rgb565a8.
        {"rgb565", {"--alpha", "a8"}, models().at("rgb565a8")},
        {"rgb332", {"--alpha", "a8"}, {true, [](const Pixel& p, const Layout& l) { return models().at("rgb332").value(cleared_below(p, 8), l); }, true}},
        {"grey4", {"--alpha", "a8"}, {true, [](const Pixel& p, const Layout& l) { return models().at("grey4").value(cleared_below(p, 8), l); }, true}},
        // The key's green level is the top one: a pixel of the key's code goes one down.
        {"rgb565", {"--alpha", "key=00FF00"},
         {true, [=](const Pixel& p, const Layout&) { return word(keyed(0x07E0, 0x07C0, rgb565(p), p), 2, false); }}},
        {"grey2", {"--alpha", "key=000000"},
         {true, [=](const Pixel& p, const Layout&) { return Value{keyed(0, 1, std::uint32_t(grey_of(p) >> 6), p), 2}; }}},
    };
    for (const Scene& scene : scenes()) {
        const Canvas kept = canvas_of(dir, scene.picture, scene.width, scene.height, true);
        for (const Case& c : cases) {
            const Arguments arguments = with(with(scene.picture, {"--pixel-format", c.format}), c.options);
            EXPECT_EQ(converted(dir, arguments), modelled(c.model, kept, {})) << joined(arguments);
        }
    }
}

// A 128 x 64 page frame is what an SSD1306 driver's buffer holds for the picture: each lit
// pixel (read from the rows as Adafruit GFX's drawBitmap reads msb rows, or as XBM and
// u8g2 read lsb rows) set in the controller's page layout, bit y & 7 of byte x + (y / 8) x 128.
TEST(ConvertPixelFormats, PagesAreTheSsd1306Buffer) {
    TempDir dir;
    for (const char* picture : {"jpeg/generated/testorig-444.jpg", "pngsuite/basn2c08.png", "bmpsuite/g/rgb24.bmp"}) {
        const Arguments mono{testing::testdata(picture), "--size", "128x64", "--pixel-format", "mono"};
        const Bytes msb_rows = converted(dir, with(mono, {"--bit-order", "msb"}));
        const Bytes lsb_rows = converted(dir, with(mono, {"--bit-order", "lsb"}));
        ASSERT_EQ(msb_rows.size(), 16u * 64u);
        ASSERT_EQ(lsb_rows.size(), 16u * 64u);
        std::array<std::uint8_t, 1024> buffer{}, vmsb{};
        int lit = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 128; ++x) {
                const std::size_t at = std::size_t(y) * 16 + std::size_t(x / 8);
                const bool drawn = msb_rows[at] & (0x80 >> (x & 7));
                EXPECT_EQ(drawn, bool(lsb_rows[at] & (1 << (x & 7)))) << picture << " " << x << "," << y;
                if (!drawn)
                    continue;
                ++lit;
                buffer[std::size_t(x + (y / 8) * 128)] |= std::uint8_t(1 << (y & 7));
                vmsb[std::size_t(x + (y / 8) * 128)] |= std::uint8_t(0x80 >> (y & 7));
            }
        EXPECT_GT(lit, 50) << picture;
        EXPECT_LT(lit, 128 * 64 - 50) << picture;
        EXPECT_EQ(converted(dir, with(mono, {"--scan", "pages"})), Bytes(buffer.begin(), buffer.end())) << picture;
        EXPECT_EQ(converted(dir, with(mono, {"--scan", "pages", "--bit-order", "msb"})), Bytes(vmsb.begin(), vmsb.end()))
            << picture;
    }
}

using Entries = std::vector<std::uint32_t>;  // RRGGBB

// The nearest entry by squared distance, ties to the lower index.
std::size_t nearest(const Entries& palette, const Pixel& p) {
    std::size_t best = 0;
    long best_distance = -1;
    for (std::size_t i = 0; i < palette.size(); ++i) {
        const long dr = long(palette[i] >> 16) - p.r, dg = long((palette[i] >> 8) & 0xFF) - p.g, db = long(palette[i] & 0xFF) - p.b;
        const long distance = dr * dr + dg * dg + db * db;
        if (best_distance < 0 || distance < best_distance)
            best = i, best_distance = distance;
    }
    return best;
}

// Indexed formats with a palette given: each pixel the nearest entry of its painted
// colour (a key's pixels the entry after the palette); planes: the black plane, then the
// colour plane.
TEST(ConvertPixelFormats, IndexedIsTheNearestEntry) {
    TempDir dir;
    const Entries bw{0x000000, 0xFFFFFF}, grey4{0x000000, 0x555555, 0xAAAAAA, 0xFFFFFF},
        acep7{0x000000, 0xFFFFFF, 0x00FF00, 0x0000FF, 0xFF0000, 0xFFFF00, 0xFF8000},
        spectra6{0x000000, 0xFFFFFF, 0xFFFF00, 0xFF0000, 0x0000FF, 0x00FF00},
        bwr{0x000000, 0xFFFFFF, 0xFF0000}, bwy{0x000000, 0xFFFFFF, 0xFFFF00};
    // Two entries alike: the lower index wins.
    const Entries file{0x102030, 0x808080, 0x808080, 0xE0C0A0, 0x20A040};
    const std::string file_name = dir.write("five.txt", "102030\n808080\n808080\nE0C0A0\n20A040\n");
    const Entries gimp{0xFF0000, 0x00FF00, 0x0000FF, 0xF0F0F0, 0x404040};
    const std::string gimp_name =
        dir.write("five.gpl", "GIMP Palette\nName: five\nColumns: 0\n#\n255   0   0\tred\n  0 255   0\tgreen\n"
                              "  0   0 255\tblue\n240 240 240\tlight\n 64  64  64\tdark\n");
    struct Case {
        const char* format;
        Arguments options;
        Entries palette;
        int bits;
        Layout layout;
        bool keyed = false;
    } cases[] = {
        {"i1", {"--palette", "bw"}, bw, 1, {}},
        {"i1", {"--palette", "bw", "--bit-order", "lsb"}, bw, 1, {.lsb = true}},
        {"i2", {"--palette", "grey4"}, grey4, 2, {}},
        {"i4", {"--palette", "acep7"}, acep7, 4, {}},
        {"i4", {"--palette", "spectra6", "--bit-order", "lsb"}, spectra6, 4, {.lsb = true}},
        {"i8", {"--palette", file_name}, file, 8, {}},
        {"i4", {"--palette", gimp_name}, gimp, 4, {}},
        {"i4", {"--palette", "acep7", "--alpha", "key=FF00FF"}, acep7, 4, {}, true},
        {"planes", {"--palette", "bwr"}, bwr, 1, {}},
        {"planes", {"--palette", "bwy", "--invert", "--bit-order", "lsb"}, bwy, 1, {.lsb = true, .invert = true}},
    };
    for (const Scene& scene : scenes()) {
        const Canvas blended = canvas_of(dir, scene.picture, scene.width, scene.height, false);
        const Canvas kept = canvas_of(dir, scene.picture, scene.width, scene.height, true);
        for (const Case& c : cases) {
            const Canvas& canvas = c.keyed ? kept : blended;
            Bytes expected;
            const bool planes = std::string(c.format) == "planes";
            for (int plane = 0; plane < (planes ? 2 : 1); ++plane)
                for (int y = 0; y < canvas.height; ++y) {
                    RowWriter writer(expected, c.layout.lsb);
                    for (int x = 0; x < canvas.width; ++x) {
                        const Pixel& p = canvas.at(x, y);
                        const std::size_t index = c.keyed && p.a < 128 ? c.palette.size() : nearest(c.palette, p);
                        std::uint64_t value = planes ? std::uint64_t(index == (plane == 0 ? 0u : 2u)) : index;
                        if (c.layout.invert)
                            value ^= 1;
                        writer.put({value, c.bits});
                    }
                }
            const Arguments arguments = with(with(scene.picture, {"--pixel-format", c.format}), c.options);
            EXPECT_EQ(converted(dir, arguments), expected) << joined(arguments);
        }
    }
}

// An automatic palette: at most 2^bits colours, each pixel's index the nearest of them to
// its painted colour. The preview shows each index as its entry, which gives the palette.
TEST(ConvertPixelFormats, AnAutomaticPaletteIndexesTheNearestEntry) {
    TempDir dir;
    for (const Scene& scene : scenes()) {
        const Canvas canvas = canvas_of(dir, scene.picture, scene.width, scene.height, false);
        for (const int bits : {1, 2, 4, 8}) {
            const std::string format = "i" + std::to_string(bits);
            const Arguments arguments =
                with(scene.picture, {"--pixel-format", format, "--palette", "auto", "--preview", "preview.png"});
            const Bytes frame = converted(dir, arguments);
            const Image preview = read_png(read_bytes(dir / "preview.png"));
            ASSERT_EQ(preview.width, canvas.width);
            ASSERT_EQ(preview.height, canvas.height);
            const std::size_t row_bytes = (std::size_t(canvas.width) * std::size_t(bits) + 7) / 8;
            ASSERT_EQ(frame.size(), row_bytes * std::size_t(canvas.height)) << joined(arguments);
            std::map<std::size_t, std::uint32_t> entries;
            std::vector<std::size_t> indices;
            for (int y = 0; y < canvas.height; ++y)
                for (int x = 0; x < canvas.width; ++x) {
                    const std::size_t bit = std::size_t(x) * std::size_t(bits);
                    const std::size_t index =
                        (frame[std::size_t(y) * row_bytes + bit / 8] >> (8 - bits - int(bit % 8))) & ((1u << bits) - 1);
                    const std::uint32_t shown = preview.at(x, y);
                    const std::uint32_t colour = (shown & 0xFF) << 16 | (shown & 0xFF00) | ((shown >> 16) & 0xFF);
                    const auto [entry, fresh] = entries.emplace(index, colour);
                    ASSERT_EQ(entry->second, colour) << joined(arguments) << " index " << index << " shown in two colours";
                    indices.push_back(index);
                }
            EXPECT_LE(entries.size(), std::size_t(1) << bits);
            Entries used;
            std::vector<std::size_t> index_of;
            for (const auto& [index, colour] : entries)
                used.push_back(colour), index_of.push_back(index);
            int wrong = 0;
            for (std::size_t i = 0; i < indices.size(); ++i)
                wrong += index_of[nearest(used, canvas.pixels[i])] != indices[i];
            EXPECT_EQ(wrong, 0) << joined(arguments);
        }
    }
}

// Ordered dithering keeps what stays still in a clip still: the rows below a change at the
// top of the second frame (where error diffusion would carry the change down) are the
// first frame's bytes in every kind of format.
TEST(ConvertPixelFormats, OrderedDitherKeepsStillAreasStill) {
    TempDir dir;
    std::vector<std::uint32_t> first(48 * 32), patch(48 * 8);
    for (std::size_t i = 0; i < first.size(); ++i)
        first[i] = rgba(std::uint8_t(i % 48 * 5), std::uint8_t(i / 48 * 7), 100, std::uint8_t(80 + i % 48 * 3));
    for (std::size_t i = 0; i < patch.size(); ++i)
        patch[i] = rgba(200, std::uint8_t(i * 3), 30, 255);
    const auto clip = testing::make_apng(48, 32, {{0, 0, 48, 32, first}, {0, 0, 48, 8, patch}});
    dir.write("clip.png", std::string(clip.begin(), clip.end()));
    // Each format (of one plane), and the bytes that hold pixel rows 8-31.
    struct Case {
        Arguments options;
        std::size_t still_bytes;
    } cases[] = {
        {{"--pixel-format", "rgb332"}, 48 * 24},
        {{"--pixel-format", "rgb565"}, 96 * 24},
        {{"--pixel-format", "grey2"}, 12 * 24},
        {{"--pixel-format", "mono", "--scan", "pages"}, 48 * 3},
        {{"--pixel-format", "i4", "--palette", "acep7"}, 24 * 24},
        {{"--pixel-format", "i4", "--palette", "auto"}, 24 * 24},
        {{"--pixel-format", "argb4444"}, 96 * 24},
        {{"--pixel-format", "a2"}, 12 * 24},
    };
    for (const Case& c : cases) {
        const Arguments arguments = with({"--frames", "clip.png", "--size", "48x32", "--dither", "ordered"}, c.options);
        const Bytes frames = converted(dir, arguments);
        ASSERT_EQ(frames.size() % 2, 0u) << joined(arguments);
        const std::size_t frame = frames.size() / 2;
        ASSERT_GT(frame, c.still_bytes) << joined(arguments);
        const auto still = frames.begin() + std::ptrdiff_t(frame - c.still_bytes);
        EXPECT_TRUE(std::equal(still, still + std::ptrdiff_t(c.still_bytes), still + std::ptrdiff_t(frame))) << joined(arguments);
        EXPECT_FALSE(std::equal(frames.begin(), frames.begin() + std::ptrdiff_t(frame), frames.begin() + std::ptrdiff_t(frame)))
            << joined(arguments);
    }
}

}  // namespace
}  // namespace velmora
