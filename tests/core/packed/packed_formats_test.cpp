// Packed files of every pixel format (version 2): what the writer packs, the device's
// decoder gives back byte for byte in every mode, and a header that lies is refused.
#include <gtest/gtest.h>

#include <velmora_unpack.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/packed/packed_reader.h"
#include "core/packed/packed_writer.h"

namespace velmora {
namespace {

// Builds a layout the writer should accept for the format, palette included, so that a test
// changes only the option it is about. With no pack or alpha argument it is the format's plain
// layout.
PackedLayout layout_of(PixelFormat format, int width, int height, PackLayout pack = {}, bool alpha_plane = false) {
    PackedLayout layout;
    layout.width = width;
    layout.height = height;
    layout.format = format;
    layout.alpha_plane = alpha_plane;
    layout.pack = pack;
    const PixelFormatInfo& info = pixel_format_info(format);
    // Planes gets three colours. An index format gets as many as its bits can name, so 4 for two
    // bits and 16 for four, except that eight bits get 200 and not 256. Entry 3 is 0x03090F: the
    // channels differ, so a swap of them would show in the comparison of palettes.
    if (info.kind == PixelKind::Planes)
        layout.palette.colours = {0x000000, 0xFFFFFF, 0xFF0000};
    else if (info.has_palette())
        for (int i = 0; i < (info.index_bits == 8 ? 200 : 1 << info.index_bits); ++i)
            layout.palette.colours.push_back(std::uint32_t(i) * 0x010305u & 0xFFFFFF);
    return layout;
}

// Clears the bits past the last pixel of every row (with pages, past the last row of the
// last page), as the packer leaves them.
void clear_padding(const PackedLayout& layout, std::vector<std::uint8_t>& bytes) {
    // Frames are compared byte for byte after a round trip, so random bits in the padding, which
    // the packer clears, would make a correct decode look wrong. Every frame a test fills or
    // alters at random goes through here before it is packed.
    const PixelFormatInfo& info = pixel_format_info(layout.format);
    const FrameShape shape = packed_frame_shape(layout);
    const bool lsb = layout.pack.bit_order == BitOrder::Lsb;
    // With three pixels used, the mask is 0x07 when the first pixel is the lowest bit and 0xE0
    // when it is the highest; the cast drops the bits shifted above the byte. Callers pass the
    // remainder of a division by 8 that is not zero.
    const auto keep = [&](int used) {  // the mask of a byte's first `used` pixels' bits
        return std::uint8_t(lsb ? (1u << used) - 1 : 0xFFu << (8 - used));
    };
    std::size_t start = 0;
    for (std::size_t p = 0; p < shape.planes.size(); ++p) {
        const PlaneShape& plane = shape.planes[p];
        // A second plane that is not part of a Planes format holds alpha, not pixels of the
        // format's width, so its bytes are left alone. In a Planes format each plane is packed
        // bits and has padding of its own.
        const bool format_bits = p == 0 || info.kind == PixelKind::Planes;
        if (format_bits && shape.rows_per_unit == 8 && layout.height % 8) {
            // With pages, a byte is a column of eight rows and plane.rows counts pages. A height
            // of 19 makes three pages, and the bytes of the last one keep 19 % 8 = 3 bits each,
            // across the full width.
            const std::size_t last = start + plane.row_bytes * std::size_t(plane.rows - 1);
            for (std::size_t x = 0; x < plane.row_bytes; ++x)
                bytes[last + x] &= keep(layout.height % 8);
        } else if (format_bits && shape.rows_per_unit == 1 && (layout.width * info.pixel_bits) % 8) {
            // For 61 pixels a row, one bit each leaves 5 used bits in the last byte, two bits
            // leave 2, and the 12 of rgb444 leave 4 (732 % 8). The rgb444 mask is fixed at 0xF0
            // and does not follow the bit order.
            const int used = (layout.width * info.pixel_bits) % 8;
            for (int y = 0; y < plane.rows; ++y)  // rgb444's last byte is a high nibble
                bytes[start + plane.row_bytes * std::size_t(y + 1) - 1] &= info.pixel_bits == 12 ? 0xF0 : keep(used);
        }
        start += plane.bytes();
    }
}

// A frame of random bytes, its first rows runs of one pixel (so that it compresses).
std::vector<std::uint8_t> random_frame(const PackedLayout& layout, std::mt19937& random) {
    // Draws from the caller's generator, so the frames depend on the order of the calls as well as
    // on the seed. The result has the exact size packed_frame_shape gives, which is what the
    // writer demands.
    const FrameShape shape = packed_frame_shape(layout);
    std::vector<std::uint8_t> bytes(shape.bytes());
    for (auto& byte : bytes)
        byte = std::uint8_t(random());
    const std::size_t unit = band_geometry(layout).unit;
    std::size_t start = 0;
    for (const PlaneShape& plane : shape.planes) {
        // Half of the plane's rows, cut down to whole units so that the repeated pixel is not
        // broken at the end. For rgb888 of 61 x 19 that is 9 rows of 183 bytes, 1647 bytes or 549
        // units of three.
        const std::size_t run = plane.row_bytes * std::size_t(plane.rows / 2) / unit * unit;
        for (std::size_t i = unit; i < run; ++i)
            bytes[start + i] = bytes[start + i % unit];
        start += plane.bytes();
    }
    // Has to come last: the copies above spread the first unit over the row ends and would put set
    // bits back into the padding.
    clear_padding(layout, bytes);
    return bytes;
}

// What the span callback is given, put where a decoded frame holds it.
struct Display {
    // Gives the callback the geometry it needs, row sizes, bits per pixel and rows of a plane,
    // none of which come with a span. It must stay open for as long as spans are drawn.
    const vmu_file* file;
    // Kept from one frame to the next: a delta frame draws what changed, and the rest has to be
    // there already from the frame before.
    std::vector<std::uint8_t> bytes;
};

// Returns 0 once the span is copied, and 1 when a second pointer is given for a file without a
// second plane or is missing for a file with one.
int draw_span(void* user, std::uint16_t y, std::uint16_t x, std::uint16_t count, const std::uint8_t* first,
              const std::uint8_t* second) {
    auto& display = *static_cast<Display*>(user);
    const vmu_file& f = *display.file;
    // The bytes of a full row in each plane; the second is 0 when the file has no second plane,
    // which is what the check further down relies on.
    const std::size_t row0 = vmu_span_bytes(&f, 0, 0, f.width), row1 = vmu_span_bytes(&f, 1, 0, f.width);
    // x is turned into bytes by x * bits / 8, which is exact when the span starts on a byte
    // boundary: pixel 8 of a one-bit format is byte 1, pixel 4 of a four-bit one is byte 2.
    std::memcpy(display.bytes.data() + y * row0 + std::size_t(x) * f.first_bits / 8, first,
                vmu_span_bytes(&f, 0, x, count));
    if ((second != nullptr) != (row1 != 0))
        return 1;
    // The second plane starts right after plane_rows rows of the first, the same order in which a
    // decoded frame holds them, so the display can be compared with a frame directly.
    if (second)
        std::memcpy(display.bytes.data() + row0 * f.plane_rows + y * row1 + std::size_t(x) * f.second_bits / 8, second,
                    vmu_span_bytes(&f, 1, x, count));
    return 0;
}

// Serves the decoder's reads from a vector passed as user. The range must lie within that vector,
// whose size is the one given to vmu_open_reader; 0 reports success.
int read_from(void* user, std::uint32_t offset, std::uint8_t* dst, std::uint32_t length) {
    const auto& file = *static_cast<const std::vector<std::uint8_t>*>(user);
    std::memcpy(dst, file.data() + offset, length);
    return 0;
}

// Each layout a format takes: as it comes, then each of its options in turn.
std::vector<std::pair<std::string, PackedLayout>> layouts_of(const PixelFormatInfo& info, int width, int height) {
    // The first string names the layout in a failure's trace. Options are set one at a time, apart
    // from pages, which come with the low bit first and again inverted with the default bit order.
    std::vector<std::pair<std::string, PackedLayout>> out{{"plain", layout_of(info.format, width, height)}};
    const auto add = [&](const std::string& name, PackLayout pack, bool alpha = false) {
        out.push_back({name, layout_of(info.format, width, height, pack, alpha)});
    };
    if (info.takes(kTakesByteOrder))
        add("big-endian", {.byte_order = ByteOrder::Big});
    if (info.takes(kTakesColourOrder))
        add("bgr", {.colour_order = ColourOrder::Bgr});
    if (info.takes(kTakesBitOrder))
        add("lsb", {.bit_order = BitOrder::Lsb});
    if (info.takes(kTakesPages)) {
        add("pages", {.bit_order = BitOrder::Lsb, .scan = Scan::Pages});
        add("pages msb inverted", {.scan = Scan::Pages, .invert = true});
    }
    // Inversion is tried for every format, while a separate alpha plane is tried just where the
    // format has neither alpha nor a second plane of its own; the writer refuses it elsewhere.
    add("inverted", {.invert = true});
    if (!info.has_alpha() && !info.second_plane)
        add("alpha plane", {}, true);
    return out;
}

// A clip of four frames of 61 x 19 (wide enough for LZ4 to find runs in a band): a key
// frame, a few bytes changed, the same again, all new.
TEST(PackedFormats, EveryFormatAndLayoutRoundTripsInEveryMode) {
    // A fixed seed: mt19937 yields the same numbers on every platform, so a failing layout fails
    // again with the same bytes.
    std::mt19937 random(26);
    for (const PixelFormatInfo& info : pixel_formats()) {
        for (const auto& [name, layout] : layouts_of(info, 61, 19)) {
            SCOPED_TRACE(std::string(info.name) + " " + name);
            std::vector<std::vector<std::uint8_t>> frames{random_frame(layout, random)};
            // The second frame starts as a copy and has six bytes near its middle changed, bytes 3
            // to 8 past the halfway point. XOR with a value that is not zero changes a byte
            // whatever it held.
            frames.push_back(frames[0]);
            for (std::size_t i = 3; i < 9; ++i)
                frames[1][frames[1].size() / 2 + i] ^= 0x5A;
            // The XOR may have set padding bits, so they are cleared again before the frame is
            // packed and compared.
            clear_padding(layout, frames[1]);
            frames.push_back(frames[1]);
            frames.push_back(random_frame(layout, random));
            for (const Compression compression : {Compression::Rle, Compression::Lz4}) {
                // Delta frames are on, bands are asked to be five rows high and the clip plays
                // twice. Five does not divide 19, so the last band is a shorter one of four rows.
                PackedWriter writer(layout, {compression, true, 5, 2});
                for (std::size_t k = 0; k < frames.size(); ++k)
                    writer.add({frames[k], std::uint16_t(10 * k)});
                const auto file = writer.finish();

                const UnpackedClip clip = unpack_clip(file);
                // The two RGB565 formats are still written as version 1, which knows one format:
                // rgb565a8 comes back as rgb565 with an alpha plane.
                const bool version_1 = info.format == PixelFormat::Rgb565 || info.format == PixelFormat::Rgb565A8;
                EXPECT_EQ(clip.version, version_1 ? 1 : 2);
                EXPECT_EQ(clip.layout.format, version_1 ? PixelFormat::Rgb565 : info.format);
                EXPECT_EQ(clip.layout.alpha_plane, layout.alpha_plane || info.format == PixelFormat::Rgb565A8);
                PackLayout recorded = layout.pack;
                // Version 1 does not record inversion, so the flag reads back false there. The
                // frames' bytes are unaffected and are compared as they were given.
                recorded.invert = recorded.invert && !version_1;
                EXPECT_EQ(clip.layout.pack, recorded);
                EXPECT_EQ(clip.layout.palette, layout.palette);
                // With pages a band has to hold whole pages, so the five rows asked for become
                // eight.
                EXPECT_EQ(clip.band_rows, layout.pack.scan == Scan::Pages ? 8u : 5u);
                ASSERT_EQ(clip.frames.size(), frames.size());
                for (std::size_t k = 0; k < frames.size(); ++k)
                    ASSERT_EQ(clip.frames[k].bytes, frames[k]) << "frame " << k;
                // The repeated pixels in the first half make the key frame worth compressing, and
                // the two nearly or fully equal frames must come out as deltas. Nothing is
                // demanded of the last frame, which is all new.
                EXPECT_NE(clip.frames[0].method, VMU_METHOD_RAW);
                EXPECT_TRUE(clip.frames[1].delta);
                EXPECT_TRUE(clip.frames[2].delta);

                vmu_file packed{};
                ASSERT_EQ(vmu_open_memory(&packed, file.data(), std::uint32_t(file.size())), VMU_OK);
                ASSERT_EQ(vmu_frame_bytes(&packed), frames[0].size());
                std::vector<std::uint8_t> frame(vmu_frame_bytes(&packed)), scratch(vmu_scratch_size(&packed));
                // Going backwards into one buffer shows that a frame does not depend on what the
                // buffer held or on which frame was decoded before. The delta frames 2 and 1 have
                // to be built up by the decoder itself.
                for (int k = 3; k >= 0; --k) {
                    ASSERT_EQ(vmu_decode_frame(&packed, std::uint16_t(k), frame.data(), std::uint32_t(frame.size()),
                                               scratch.data(), std::uint32_t(scratch.size())),
                              VMU_OK);
                    EXPECT_EQ(frame, frames[std::size_t(k)]) << "frame " << k << " backwards";
                }
                // Drawing goes forwards, unlike decoding, because the display stands in for the
                // previous frame.
                Display display{&packed, std::vector<std::uint8_t>(frame.size())};
                for (std::uint16_t k = 0; k < 4; ++k) {
                    ASSERT_EQ(
                        vmu_draw_frame(&packed, k, draw_span, &display, scratch.data(), std::uint32_t(scratch.size())),
                        VMU_OK);
                    EXPECT_EQ(display.bytes, frames[k]) << "frame " << k << " drawn";
                }
                ASSERT_EQ(vmu_open_reader(&packed, read_from, const_cast<std::vector<std::uint8_t>*>(&file),
                                          std::uint32_t(file.size())),
                          VMU_OK);
                // The size is asked for again because it belongs to the way the file was opened,
                // and reading through a callback may need a different amount than memory does.
                scratch.resize(vmu_scratch_size(&packed));
                ASSERT_EQ(vmu_decode_frame(&packed, 2, frame.data(), std::uint32_t(frame.size()), scratch.data(),
                                           std::uint32_t(scratch.size())),
                          VMU_OK);
                EXPECT_EQ(frame, frames[2]) << "read through a callback";
            }
        }
    }
}

// The decoder's own table of formats says what the converter's does: a layout bit a
// format does not take is refused, one it takes (and that leaves the bytes' shape) is not.
TEST(PackedFormats, TheDecoderTakesTheLayoutBitsEachFormatTakes) {
    std::mt19937 random(3);
    for (const PixelFormatInfo& info : pixel_formats()) {
        if (info.format == PixelFormat::Rgb565 || info.format == PixelFormat::Rgb565A8)
            continue;  // written as version 1
        SCOPED_TRACE(info.name);
        const PackedLayout layout = layout_of(info.format, 16, 16);
        // At 16 x 16 each row and each page is full, so the frame has no padding bits to trouble
        // the layout bits tried below.
        auto file = pack_still(layout, {Compression::Rle, false, 16, 0}, random_frame(layout, random));
        // Byte 4 is the version, byte 5 the layout bits and byte 24 the format. These checks hold
        // the offsets in place, as the changes below write to the file directly.
        ASSERT_EQ(file[4], 2);
        ASSERT_EQ(file[24], info.packed_id);
        const struct {
            std::uint8_t bit;
            bool taken;
            // True when the bit changes how bytes are read but not how many there are. Alpha adds
            // a plane and pages regroup the rows, so the sizes stored in the file may no longer
            // fit.
            bool same_shape;
        } bits[] = {
            {VMU_LAYOUT_BIG_ENDIAN, info.takes(kTakesByteOrder), true},
            {VMU_LAYOUT_BGR, info.takes(kTakesColourOrder), true},
            {VMU_LAYOUT_ALPHA, !info.has_alpha() && !info.second_plane, false},
            {VMU_LAYOUT_LSB_FIRST, info.takes(kTakesBitOrder), true},
            {VMU_LAYOUT_PAGES, info.takes(kTakesPages), false},
            {VMU_LAYOUT_INVERT, true, true},
            {64, false, true},
            {128, false, true},
        };
        for (const auto& b : bits) {
            auto changed = file;
            // The bit replaces the whole layout byte, so each is tried alone, without help from
            // another bit.
            changed[5] = b.bit;
            vmu_file f;
            const vmu_result result = vmu_open_memory(&f, changed.data(), std::uint32_t(changed.size()));
            // A bit that is taken but changes the shape is left unchecked: opening may then fail
            // for its sizes, which says nothing about the table of formats.
            if (!b.taken) {
                EXPECT_EQ(result, VMU_ERR_HEADER) << "layout bit " << int(b.bit);
            } else if (b.same_shape) {
                EXPECT_EQ(result, VMU_OK) << "layout bit " << int(b.bit);
            }
        }
    }
}

struct Mutation {
    const char* what;
    std::size_t at;
    int value;  // -1: the file cut to `at` bytes
    // What first_failure must return for the changed file; VMU_OK means that it opens and all its
    // frames decode.
    vmu_result result;
};

// The first failure of opening the file and decoding each of its frames (none for a
// file whose header asks for more than `largest` bytes of buffers).
vmu_result first_failure(const std::vector<std::uint8_t>& file, std::uint32_t largest = 1u << 20) {
    vmu_file f;
    vmu_result r = vmu_open_memory(&f, file.data(), std::uint32_t(file.size()));
    // Returns VMU_OK here, before the buffers are made, so a size in a changed header cannot make
    // the test allocate gigabytes.
    if (r == VMU_OK && (vmu_frame_bytes(&f) > largest || vmu_scratch_size(&f) > largest))
        return r;
    std::vector<std::uint8_t> frame(vmu_frame_bytes(&f)), scratch(vmu_scratch_size(&f));
    // Stops at the first frame that fails and keeps its result; when opening failed, the loop does
    // not run and that result is returned.
    for (std::uint16_t k = 0; r == VMU_OK && k < f.frame_count; ++k)
        r = vmu_decode_frame(&f, k, frame.data(), std::uint32_t(frame.size()), scratch.data(),
                             std::uint32_t(scratch.size()));
    return r;
}

// Takes the file by value, so the caller's good file stays as it was for the next case. The value
// is cut to a byte, so 256 would be written as 0.
std::vector<std::uint8_t> mutated(std::vector<std::uint8_t> file, const Mutation& m) {
    if (m.value < 0)
        file.resize(m.at);
    else
        file[m.at] = std::uint8_t(m.value);
    return file;
}

TEST(PackedFormats, HostileVersion2HeadersAreRefused) {
    std::mt19937 random(9);
    // i4 of three colours, 7 x 5, bands of two rows, a key frame and a delta frame.
    PackedLayout indexed = layout_of(PixelFormat::I4, 7, 5);
    indexed.palette.colours = {0x102030, 0x405060, 0x708090};
    PackedWriter writer(indexed, {Compression::Rle, true, 2, 0});
    // Seven pixels of four bits take 4 bytes a row, so the frame is 20 bytes. Byte 9 lies in the
    // third row, in the second band; the second frame's change at byte 6 lies in the second row,
    // in the first band.
    std::vector<std::uint8_t> first(4 * 5, 0);
    first[9] = 0x12;
    auto second = first;
    second[6] = 0x10;
    writer.add({first, 0});
    writer.add({second, 0});
    const auto i4 = writer.finish();
    // The unchanged file has to pass first, or a refusal below could not be put down to the
    // changed byte.
    ASSERT_EQ(first_failure(i4), VMU_OK);
    // 28 bytes of header, 9 of palette and 24 of frame table put it at 61. In the band, offset 4
    // holds the payload's size and offset 8 the first compressed byte. The cuts in the cases use
    // the same sums: the palette ends at 37, so 36 is short of it.
    const std::size_t band = 28 + 3 * 3 + 2 * 12;  // the key frame's first band
    const Mutation i4_cases[] = {
        {"a later version", 4, 3, VMU_ERR_VERSION},
        {"version 0", 4, 0, VMU_ERR_VERSION},
        {"format 0", 24, 0, VMU_ERR_HEADER},
        {"a format past the last", 24, 26, VMU_ERR_HEADER},
        {"format 255", 24, 255, VMU_ERR_HEADER},
        {"i1: three colours are too many", 24, VMU_FORMAT_I1, VMU_ERR_HEADER},
        {"rgb888 with a palette", 24, VMU_FORMAT_RGB888, VMU_ERR_HEADER},
        {"the byte after the format", 25, 1, VMU_ERR_HEADER},
        {"no palette", 26, 0, VMU_ERR_HEADER},
        {"17 colours for i4", 26, 17, VMU_ERR_HEADER},
        {"259 colours", 27, 1, VMU_ERR_HEADER},
        {"a palette that runs into the table", 26, 16, VMU_ERR_TABLE},
        {"words big-endian, which i4 has not", 5, VMU_LAYOUT_BIG_ENDIAN, VMU_ERR_HEADER},
        {"pages, which are mono's", 5, VMU_LAYOUT_PAGES, VMU_ERR_HEADER},
        {"an unknown layout bit", 5, 64, VMU_ERR_HEADER},
        {"lsb first and inverted: the same bytes", 5, VMU_LAYOUT_LSB_FIRST | VMU_LAYOUT_INVERT, VMU_OK},
        {"band rows past the height", 12, 6, VMU_ERR_HEADER},
        {"the header cut within the format's bytes", 26, -1, VMU_ERR_HEADER},
        {"the palette cut short", 36, -1, VMU_ERR_HEADER},
        {"the table cut short", 40, -1, VMU_ERR_TABLE},
        {"a key band's payload said larger", band + 4, i4[band + 4] + 1, VMU_ERR_FRAME},
        {"rle of a longer run than the band", band + 8, 200, VMU_ERR_DATA},
    };
    for (const Mutation& m : i4_cases)
        EXPECT_EQ(first_failure(mutated(i4, m)), m.result) << m.what;

    // mono in pages of 9 x 12: two pages, one band.
    const PackedLayout pages = layout_of(PixelFormat::Mono, 9, 12, {.bit_order = BitOrder::Lsb, .scan = Scan::Pages});
    // Twelve rows make two pages of 9 bytes, 18 in all. The band height is recorded as 16, whole
    // pages, although the picture is 12 high; the cases below change that byte.
    const auto mono = pack_still(pages, {Compression::Lz4, false, 16, 0}, random_frame(pages, random));
    ASSERT_EQ(first_failure(mono), VMU_OK);
    ASSERT_EQ(mono[12], 16);
    const Mutation mono_cases[] = {
        {"an alpha plane with pages", 5, VMU_LAYOUT_PAGES | VMU_LAYOUT_LSB_FIRST | VMU_LAYOUT_ALPHA, VMU_ERR_HEADER},
        {"a band of half a page", 12, 4, VMU_ERR_HEADER},
        {"bands past the last page", 12, 24, VMU_ERR_HEADER},
        {"a band of one page, the payload of two", 12, 8, VMU_ERR_FRAME},
    };
    for (const Mutation& m : mono_cases)
        EXPECT_EQ(first_failure(mutated(mono, m)), m.result) << m.what;

    // rgb888 of 5 x 4, three bytes a unit.
    const PackedLayout colour = layout_of(PixelFormat::Rgb888, 5, 4);
    // One band of four rows holds 5 * 4 * 3 = 60 bytes, and 60 is the largest payload recorded at
    // byte 16. Adding one gives 61, which three does not divide.
    const auto rgb = pack_still(colour, {Compression::Rle, false, 4, 0}, random_frame(colour, random));
    ASSERT_EQ(first_failure(rgb), VMU_OK);
    const Mutation rgb_cases[] = {
        {"a largest payload of no whole units", 16, rgb[16] + 1, VMU_ERR_HEADER},
        {"a palette for rgb888", 26, 1, VMU_ERR_HEADER},
        {"the header cut short", 27, -1, VMU_ERR_HEADER},
    };
    for (const Mutation& m : rgb_cases)
        EXPECT_EQ(first_failure(mutated(rgb, m)), m.result) << m.what;

    // Every byte of the i4 clip changed to every value: opened and decoded safely, or refused.
    int decoded = 0;
    // Goes over headers, palette, table and bands alike. The limit of 4096 bytes keeps the many
    // runs quick, and a file that asks for more is counted as decoded.
    for (std::size_t at = 0; at < i4.size(); ++at)
        for (int value = 0; value < 256; ++value)
            decoded += first_failure(mutated(i4, {"", at, value, VMU_OK}), 4096) == VMU_OK;
    EXPECT_GT(decoded, 256 * 10);  // the pixels' bytes, at least, may be anything
}

TEST(PackedFormats, PaletteEntriesAreReadInBothModes) {
    PackedLayout layout = layout_of(PixelFormat::I2, 4, 1);
    layout.palette.colours = {0xFF8000, 0x000001, 0x123456};
    // Four pixels of two bits fill exactly one byte, which gives the span sizes checked at the
    // end.
    const std::vector<std::uint8_t> bytes{0x1B};
    const auto file = pack_still(layout, {}, bytes);
    vmu_file f;
    // The same struct is opened first over memory and then through the callback, so the palette
    // has to be found both ways.
    for (int mode = 0; mode < 2; ++mode) {
        ASSERT_EQ(mode == 0 ? vmu_open_memory(&f, file.data(), std::uint32_t(file.size()))
                            : vmu_open_reader(&f, read_from, const_cast<std::vector<std::uint8_t>*>(&file),
                                              std::uint32_t(file.size())),
                  VMU_OK);
        EXPECT_EQ(f.format, VMU_FORMAT_I2);
        ASSERT_EQ(f.palette_count, 3);
        std::uint32_t rgb = 0;
        for (std::uint16_t i = 0; i < 3; ++i) {
            ASSERT_EQ(vmu_palette_entry(&f, i, &rgb), VMU_OK);
            EXPECT_EQ(rgb, layout.palette.colours[i]);
        }
        // Three colours have the indices 0 to 2, so index 3, equal to the count, is the first one
        // refused.
        EXPECT_EQ(vmu_palette_entry(&f, 3, &rgb), VMU_ERR_ARGUMENT);
        // Four pixels of two bits are one byte in the first plane; without a second plane its span
        // is 0 bytes.
        EXPECT_EQ(vmu_span_bytes(&f, 0, 0, 4), 1u);
        EXPECT_EQ(vmu_span_bytes(&f, 1, 0, 4), 0u);
    }
}

TEST(PackedWriter, RefusesLayoutsTheFileCannotHold) {
    // Replaces the palette layout_of chose with the given number of grey entries, so that nothing
    // but the count can be at fault, and 0 leaves it empty.
    const auto with_palette = [](PixelFormat format, std::size_t colours) {
        PackedLayout layout = layout_of(format, 8, 8);
        layout.palette.colours.assign(colours, 0x808080);
        return layout;
    };
    const struct {
        const char* what;
        PackedLayout layout;
    } cases[] = {
        {"an alpha plane on argb8888", layout_of(PixelFormat::Argb8888, 8, 8, {}, true)},
        {"an alpha plane on rgb565a8", layout_of(PixelFormat::Rgb565A8, 8, 8, {}, true)},
        {"an alpha plane on a8", layout_of(PixelFormat::A8, 8, 8, {}, true)},
        {"an alpha plane with pages", layout_of(PixelFormat::Mono, 8, 8, {.scan = Scan::Pages}, true)},
        {"a palette on rgb888", with_palette(PixelFormat::Rgb888, 2)},
        {"three colours for i1", with_palette(PixelFormat::I1, 3)},
        {"no colours for i4", with_palette(PixelFormat::I4, 0)},
        {"five colours for planes", with_palette(PixelFormat::Planes, 5)},
        {"257 colours for i8", with_palette(PixelFormat::I8, 257)},
    };
    // The constructor itself has to throw, before a frame is added, so a bad layout cannot get as
    // far as a half-written file.
    for (const auto& c : cases)
        EXPECT_THROW(PackedWriter(c.layout, {}), Error) << c.what;
    // The bytes of a frame are those of its shape: mono of 9 x 12 in pages is 9 x 2 bytes.
    PackedWriter pages(layout_of(PixelFormat::Mono, 9, 12, {.scan = Scan::Pages}), {});
    // 24 bytes would be right without pages, where 9 pixels take 2 bytes in each of 12 rows. The
    // refused frame leaves the writer usable: the next line adds one of 18 bytes to it.
    EXPECT_THROW(pages.add({std::vector<std::uint8_t>(2 * 12), 0}), Error);
    EXPECT_NO_THROW(pages.add({std::vector<std::uint8_t>(9 * 2), 0}));
}

}  // namespace
}  // namespace velmora
