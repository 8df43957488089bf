// Packed frames and clips of RGB565 (version 1): what the writer packs, the device's
// decoder gives back byte for byte, in every mode it offers.
#include <gtest/gtest.h>

#include <velmora_unpack.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/animation/apng_frames.h"
#include "core/error.h"
#include "support/frame_words.h"
#include "core/image_box.h"
#include "core/open_picture.h"
#include "core/packed/clip_png.h"
#include "core/packed/packed_reader.h"
#include "core/packed/packed_writer.h"
#include "core/packed/unit_rle.h"
#include "support/read_image.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

// Holds the frames unpacked, as the expected values. words and alpha run in step, one entry a
// frame, and a frame's alpha is empty when the layout has no alpha plane.
struct Clip {
    PackedLayout layout;
    std::vector<std::vector<std::uint16_t>> words;
    std::vector<std::vector<std::uint8_t>> alpha;
};

// A square of 12 x 12 moving 3 pixels right and 1 down a frame over a gradient, with a
// little noise in the top-left corner that changes every frame; with alpha, the square is
// half transparent.
Clip moving_square(PackedLayout layout, int frames) {
    Clip clip{layout, {}, {}};
    // Seeded anew in each call, so the same layout and number of frames give the same clip every
    // time.
    std::mt19937 noise(7);
    for (int k = 0; k < frames; ++k) {
        std::vector<std::uint16_t> words(std::size_t(layout.width) * layout.height);
        std::vector<std::uint8_t> alpha(layout.alpha_plane ? words.size() : 0);
        for (int y = 0; y < layout.height; ++y) {
            for (int x = 0; x < layout.width; ++x) {
                const std::size_t i = std::size_t(y) * std::size_t(layout.width) + std::size_t(x);
                // Frame k covers x from 3k to 3k + 11 and y from k to k + 11. On a small picture
                // the part past the edge is simply not drawn.
                const bool square = x >= 3 * k && x < 3 * k + 12 && y >= k && y < k + 12;
                // The gradient scales x to the five red bits and y to the six green ones, with
                // blue left at 0. At 240 x 220 the last pixel has red 239 * 31 / 240 = 30 and
                // green 219 * 63 / 220 = 62, so neither field overflows. The noise is written
                // afterwards and covers the square where they meet.
                words[i] = square ? 0xF800 : std::uint16_t((x * 31 / layout.width) << 11 | (y * 63 / layout.height) << 5);
                if (x < 4 && y < 4)
                    words[i] = std::uint16_t(noise());
                if (layout.alpha_plane)
                    alpha[i] = square ? 0x80 : 0xFF;
            }
        }
        clip.words.push_back(std::move(words));
        clip.alpha.push_back(std::move(alpha));
    }
    return clip;
}

// A frame's bytes as the raw file holds them: words in the layout's byte order, then alpha.
std::vector<std::uint8_t> frame_bytes(const PackedLayout& layout, std::span<const std::uint16_t> words,
                                      std::span<const std::uint8_t> alpha) {
    // The word 0x1234 becomes 34 12 in little-endian order and 12 34 in big-endian. Alpha is not
    // interleaved: its bytes follow after the last word, and an empty span adds none.
    std::vector<std::uint8_t> out;
    for (const std::uint16_t word : words) {
        const std::uint8_t low = std::uint8_t(word & 0xFF), high = std::uint8_t(word >> 8);
        if (layout.pack.byte_order == ByteOrder::Little)
            out.insert(out.end(), {low, high});
        else
            out.insert(out.end(), {high, low});
    }
    out.insert(out.end(), alpha.begin(), alpha.end());
    return out;
}

// Serves as both the writer's input and the expected output, so a test compares a decoded frame
// with exactly what was packed.
std::vector<std::uint8_t> decoded_bytes(const Clip& clip, std::size_t k) {
    return frame_bytes(clip.layout, clip.words[k], clip.alpha[k]);
}

// The delays 40, 41, 42 and so on differ from frame to frame, so delays that were swapped or
// shifted on the way would show.
std::vector<std::uint8_t> pack(const Clip& clip, const PackSettings& settings) {
    PackedWriter writer(clip.layout, settings);
    for (std::size_t k = 0; k < clip.words.size(); ++k)
        writer.add({decoded_bytes(clip, k), std::uint16_t(40 + k)});
    return writer.finish();
}

// Leaves the format at the default of PackedLayout. No palette is set, and the sizes are passed on
// unchecked, which lets a test build a layout the writer must refuse.
PackedLayout rgb565(int width, int height, ByteOrder order = ByteOrder::Little, bool alpha = false,
                    ColourOrder colours = ColourOrder::Rgb) {
    PackedLayout layout;
    layout.width = width;
    layout.height = height;
    layout.alpha_plane = alpha;
    layout.pack.byte_order = order;
    layout.pack.colour_order = colours;
    return layout;
}

struct Display {
    int width;
    // Both keep their contents between frames, as a delta frame's spans replace just a part of
    // them. alpha has no elements when the clip has no alpha plane.
    std::vector<std::uint8_t> words, alpha;
    // Added up over all the frames drawn, and not reset between them.
    int spans = 0;
};

// Words and alpha go to the same pixel index, doubled to bytes for the words. alpha is null for a
// clip without an alpha plane and is then skipped.
int show_span(void* user, std::uint16_t y, std::uint16_t x, std::uint16_t count, const std::uint8_t* words,
              const std::uint8_t* alpha) {
    auto& display = *static_cast<Display*>(user);
    const std::size_t at = std::size_t(y) * display.width + x;
    std::memcpy(display.words.data() + at * 2, words, std::size_t(count) * 2);
    if (alpha)
        std::memcpy(display.alpha.data() + at, alpha, count);
    ++display.spans;
    return 0;
}

// user is the vector holding the whole packed file. The const_cast at the callers is there because
// the parameter is a plain void pointer; the file is just read from.
int read_from(void* user, std::uint32_t offset, std::uint8_t* dst, std::uint32_t length) {
    const auto& file = *static_cast<const std::vector<std::uint8_t>*>(user);
    std::memcpy(dst, file.data() + offset, length);
    return 0;
}

struct ClipCase {
    const char* name;
    Compression compression;
    bool delta;
    bool alpha;
    ByteOrder byte_order;
    // A band height that does not divide the picture's height leaves a shorter last band, as 5
    // does for 33 rows; one equal to the height makes a single band of the frame.
    int width, height, band_rows;
};

// Adds nothing of its own: it ties the parameter type to the test, and each case builds its clip
// afresh.
class PackedClips : public testing::TestWithParam<ClipCase> {};

TEST_P(PackedClips, EveryModeOfDecodingGivesTheFrames) {
    const ClipCase& c = GetParam();
    const Clip clip = moving_square(rgb565(c.width, c.height, c.byte_order, c.alpha), 8);
    // The 3 is the number of plays, which has to come back from the file unchanged.
    const auto file = pack(clip, {c.compression, c.delta, c.band_rows, 3});

    const UnpackedClip unpacked = unpack_clip(file);
    ASSERT_EQ(unpacked.frames.size(), 8u);
    EXPECT_EQ(unpacked.plays, 3);
    EXPECT_EQ(unpacked.version, 1);
    EXPECT_EQ(unpacked.layout.alpha_plane, c.alpha);
    // Byte 5 holds the layout bits: 1 for big-endian words and 4 for an alpha plane, so both
    // together read 5. Neither the compression nor delta frames show in it.
    EXPECT_EQ(file[5], (c.byte_order == ByteOrder::Big ? 1 : 0) | (c.alpha ? 4 : 0));
    for (std::size_t k = 0; k < 8; ++k) {
        EXPECT_EQ(unpacked.frames[k].bytes, decoded_bytes(clip, k)) << "frame " << k;
        EXPECT_EQ(unpacked.frames[k].delay_ms, 40 + k);
        // The first frame has nothing before it to differ from, so it is a key frame even when
        // deltas are on; the later ones must then all be deltas.
        EXPECT_EQ(unpacked.frames[k].delta, c.delta && k > 0) << "frame " << k;
    }

    // From memory in reverse order, into one buffer; drawn span by span in order onto a
    // display that keeps what it shows; and through a read callback.
    vmu_file packed{};
    ASSERT_EQ(vmu_open_memory(&packed, file.data(), std::uint32_t(file.size())), VMU_OK);
    std::vector<std::uint8_t> frame(vmu_frame_bytes(&packed)), scratch(vmu_scratch_size(&packed));
    // Each step back asks for a frame the buffer does not lead up to: it holds frame k + 1 when
    // frame k is decoded. A delta frame must come out right all the same.
    for (int k = 7; k >= 0; --k) {
        ASSERT_EQ(vmu_decode_frame(&packed, std::uint16_t(k), frame.data(), std::uint32_t(frame.size()), scratch.data(),
                                   std::uint32_t(scratch.size())), VMU_OK);
        EXPECT_EQ(frame, decoded_bytes(clip, std::size_t(k))) << "frame " << k << " backwards";
    }
    const std::size_t pixels = std::size_t(c.width) * c.height;
    // Starts out as zeros, and frame 0 covers all of it. From then on the frames have to be drawn
    // in order, since each leaves on the display what the next one changes.
    Display display{c.width, std::vector<std::uint8_t>(pixels * 2), std::vector<std::uint8_t>(c.alpha ? pixels : 0)};
    for (int k = 0; k < 8; ++k) {
        ASSERT_EQ(vmu_draw_frame(&packed, std::uint16_t(k), show_span, &display, scratch.data(),
                                 std::uint32_t(scratch.size())), VMU_OK);
        // Joined as words and then alpha, the order frame_bytes uses, so that one comparison
        // covers both planes.
        auto shown = display.words;
        shown.insert(shown.end(), display.alpha.begin(), display.alpha.end());
        EXPECT_EQ(shown, decoded_bytes(clip, std::size_t(k))) << "frame " << k << " drawn";
    }
    if (c.delta) {  // the square and the noise only: a few spans a frame, not every row
        // One span a row for the first frame and 20 for each of the seven after it: at 220 rows
        // that allows 360, where drawing all rows of eight frames would take 1760.
        EXPECT_LT(display.spans, c.height + 7 * 20);
    }

    ASSERT_EQ(vmu_open_reader(&packed, read_from, const_cast<std::vector<std::uint8_t>*>(&file),
                              std::uint32_t(file.size())), VMU_OK);
    // The scratch size can differ once the file is read through a callback, so the buffer is
    // resized before it is used again.
    scratch.resize(vmu_scratch_size(&packed));
    // One frame from the middle, the one right after it, and then a jump back: the decoder has to
    // manage both a step forwards and a start from an earlier point.
    for (int k : {5, 6, 2}) {
        ASSERT_EQ(vmu_decode_frame(&packed, std::uint16_t(k), frame.data(), std::uint32_t(frame.size()), scratch.data(),
                                   std::uint32_t(scratch.size())), VMU_OK);
        EXPECT_EQ(frame, decoded_bytes(clip, std::size_t(k))) << "frame " << k << " read through a callback";
    }
}

// The cases mix both compressions with delta, alpha and byte order, and with bands from one row to
// the whole picture. The last argument turns a case's name into the test's name, so names keep to
// letters, digits and underscores, which is what the framework accepts.
INSTANTIATE_TEST_SUITE_P(
    Cases, PackedClips,
    testing::Values(ClipCase{"rle", Compression::Rle, false, false, ByteOrder::Little, 240, 220, 16},
                    ClipCase{"lz4", Compression::Lz4, false, false, ByteOrder::Little, 240, 220, 16},
                    ClipCase{"rle_delta", Compression::Rle, true, false, ByteOrder::Little, 240, 220, 16},
                    ClipCase{"lz4_delta_big_endian", Compression::Lz4, true, false, ByteOrder::Big, 240, 220, 220},
                    ClipCase{"rle_delta_alpha_odd", Compression::Rle, true, true, ByteOrder::Little, 45, 33, 5},
                    ClipCase{"lz4_alpha_one_row_bands", Compression::Lz4, false, true, ByteOrder::Big, 37, 21, 1},
                    ClipCase{"lz4_delta_alpha", Compression::Lz4, true, true, ByteOrder::Little, 64, 40, 7}),
    [](const testing::TestParamInfo<ClipCase>& info) { return std::string(info.param.name); });

TEST(PackedClipSize, DeltaFramesStoreOnlyWhatChanged) {
    const Clip clip = moving_square(rgb565(240, 220), 8);
    for (const Compression compression : {Compression::Rle, Compression::Lz4}) {
        const auto whole = pack(clip, {compression, false, 16, 0});
        const auto delta = pack(clip, {compression, true, 16, 0});
        // Little moves in the clip, so storing the changes has to take less than a third of the
        // space of storing each frame whole.
        EXPECT_LT(delta.size() * 3, whole.size());
        // An unchanged frame is its bands' empty sizes.
        Clip still = clip;
        // Makes frame 1 equal to frame 0, noise included; the frames after it still change.
        still.words[1] = still.words[0];
        const auto unpacked = unpack_clip(pack(still, {compression, true, 16, 0}));
        EXPECT_TRUE(unpacked.frames[1].delta);
        // 220 rows in bands of 16 make 13 full bands and one of 12 rows, 14 in all. With nothing
        // changed, each stores its header and no data.
        EXPECT_EQ(unpacked.frames[1].stored_bytes, 14u * VMU_BAND_HEADER_BYTES);
    }
}

TEST(PackedFrame, NoiseIsStoredRawAndFlatColourInAFewBytes) {
    std::mt19937 random(1);
    // Noise has no repeats worth coding, so compressing it would make it larger, while the flat
    // frame is one pixel value repeated 52800 times.
    std::vector<std::uint16_t> noise(240 * 220), flat(240 * 220, 0x1234);
    for (auto& word : noise)
        word = std::uint16_t(random());
    const PackedLayout layout = rgb565(240, 220);
    const auto noise_bytes = frame_bytes(layout, noise, {}), flat_bytes = frame_bytes(layout, flat, {});
    for (const Compression compression : {Compression::Rle, Compression::Lz4}) {
        const auto noisy = unpack_clip(pack_still(layout, {compression, false, 16, 0}, noise_bytes));
        // A raw frame still has to unpack to the same bytes, which the next line checks.
        EXPECT_EQ(noisy.frames[0].method, VMU_METHOD_RAW);
        EXPECT_EQ(noisy.frames[0].bytes, noise_bytes);
        // A single band of 220 rows lets the runs go on across the whole frame. In runs of at most
        // 129 pixels, three bytes each, it takes 410 runs or 1230 bytes, within the 105600 / 50 =
        // 2112 allowed.
        const auto file = pack_still(layout, {compression, false, 220, 0}, flat_bytes);
        EXPECT_LT(file.size(), 105600u / 50);
        EXPECT_EQ(unpack_clip(file).frames[0].bytes, flat_bytes);
    }
}

TEST(UnitRle, RunsAndLiteralStretchesAtTheirLimits) {
    // Stretches of units: a count of one unit repeated, or (0) of units all different.
    const auto units = [](std::size_t unit, std::initializer_list<std::pair<int, std::uint32_t>> stretches) {
        std::vector<std::uint8_t> bytes;
        // Counts on across all the stretches of one call, so units in separate literal stretches
        // differ from each other too.
        std::uint32_t counter = 0x1000;
        for (const auto& [count, value] : stretches)
            for (int i = 0; i < count; ++i) {
                const std::uint32_t v = value ? value : counter++;
                // The low byte goes first: 0x123456 as a unit of three is 56 34 12.
                for (std::size_t b = 0; b < unit; ++b)
                    bytes.push_back(std::uint8_t(unit == 1 && !value ? v : v >> (8 * b)));
            }
        return bytes;
    };
    struct Case {
        std::size_t unit;
        std::vector<std::uint8_t> payload;
        // The expected size. A run costs one control byte and one unit, a literal stretch one
        // control byte and all its units. 130 equal units of two bytes are thus a run of 129 and a
        // literal of one, 3 + 3 = 6.
        std::size_t packed;
    } cases[] = {
        {2, units(2, {{129, 0xAAAA}}), 3},   // the longest run
        {2, units(2, {{130, 0xAAAA}}), 6},   // and one more: a run and a literal of one
        {2, units(2, {{128, 0}}), 1 + 256},  // the longest literal stretch
        {2, units(2, {{129, 0}}), 2 + 258},
        {2, units(2, {{3, 0}, {2, 0xBBBB}, {3, 0}}), 1 + 16},  // a pair inside a stretch stays in it
        {2, units(2, {{2, 0xBBBB}, {3, 0}}), 3 + 7},           // a pair that opens is a run
        {2, units(2, {{1, 0x5555}}), 3},
        {2, {}, 0},
        {1, units(1, {{129, 0xAA}, {1, 0xBB}}), 2 + 2},
        {1, units(1, {{3, 0}, {2, 0xBB}, {3, 0}}), 1 + 8},            // bytes: the pair stays in the stretch
        {3, units(3, {{3, 0}, {2, 0xBBBBBB}, {3, 0}}), 10 + 4 + 10},  // 3 bytes: a pair is worth a run
        {3, units(3, {{129, 0x123456}}), 4},
        {4, units(4, {{128, 0}, {2, 0x01020304}}), 1 + 512 + 5},
    };
    // A pair between two stretches of three shows why the unit's size matters. With two bytes a
    // unit, staying in the stretch costs 17 and breaking out 7 + 3 + 7 = 17, so it stays. With
    // three, staying costs 25 and breaking out 10 + 4 + 10 = 24, so it becomes a run. With one
    // byte it is 9 against 10.
    for (const auto& c : cases) {
        const auto packed = rle_pack(c.payload, c.unit);
        EXPECT_EQ(packed.size(), c.packed) << c.payload.size() << " bytes of units of " << c.unit;
        // The output buffer has the payload's exact size, so the decoder must fill it without
        // running past the end. The empty case passes lengths of 0 and still has to give VMU_OK.
        std::vector<std::uint8_t> back(c.payload.size());
        EXPECT_EQ(vmu_unpack_rle_units(packed.data(), std::uint32_t(packed.size()), back.data(),
                                       std::uint32_t(back.size()), std::uint8_t(c.unit)),
                  VMU_OK);
        EXPECT_EQ(back, c.payload);
        // The function without a unit argument works on units of two bytes, so the same packed
        // data must suit it as well.
        if (c.unit == 2) {
            EXPECT_EQ(
                vmu_unpack_rle(packed.data(), std::uint32_t(packed.size()), back.data(), std::uint32_t(back.size())),
                VMU_OK);
        }
    }
}

TEST(PackedWriter, RefusesFramesOfTheWrongSize) {
    PackedWriter writer(rgb565(4, 4, ByteOrder::Little, true), {});
    // 4 x 4 pixels need 2 bytes of colour and 1 of alpha each, 48 in all; this is one byte short.
    std::vector<std::uint8_t> bytes(16 * 3 - 1);
    EXPECT_THROW(writer.add({bytes, 0}), Error);
    // The frame above was refused, so the clip is still empty, and a clip without frames cannot be
    // finished.
    EXPECT_THROW(writer.finish(), Error);
    EXPECT_THROW(PackedWriter(rgb565(0, 4), {}), Error);
    // A band has to hold at least one row; 0 is refused here in the constructor, like the width of
    // 0 above.
    EXPECT_THROW(PackedWriter(rgb565(4, 4), {Compression::Rle, false, 0, 0}), Error);
}

TEST(PackedReader, LyingFilesAreRefusedWithTheDecodersMessage) {
    const Clip clip = moving_square(rgb565(40, 30), 3);
    const auto file = pack(clip, {Compression::Lz4, true, 8, 0});
    // Returns the text of the Error, or "accepted" when none is thrown, so a file wrongly let
    // through fails the comparison with a readable value.
    const auto message_of = [](std::vector<std::uint8_t> bytes) {
        try {
            unpack_clip(bytes);
        } catch (const Error& e) {
            return std::string(e.what());
        }
        return std::string("accepted");
    };
    auto cut = file;
    // One byte too few and one too many give the same message: the sizes recorded in the file have
    // to add up to its length exactly.
    cut.pop_back();
    EXPECT_EQ(message_of(cut), "Unable to unpack: the packed file's frames lie outside it or do not add up to its size");
    auto longer = file;
    longer.push_back(0);
    EXPECT_EQ(message_of(longer), "Unable to unpack: the packed file's frames lie outside it or do not add up to its size");
    auto corrupt = file;
    // The first band of the first frame: its payload said two bytes larger, then its
    // stored size one byte smaller.
    const std::size_t band = VMU_HEADER_BYTES + 3 * VMU_FRAME_ENTRY_BYTES;
    // A full band of 8 rows of 40 pixels unpacks to 640 bytes, so the header now says 642. That is
    // still whole pixels of two bytes, and it is the sum over the bands that no longer fits.
    corrupt[band + 4] = std::uint8_t(corrupt[band + 4] + 2);
    EXPECT_EQ(message_of(corrupt), "Unable to unpack: a frame's bands do not add up to its size");
    corrupt = file;
    // The payload's size is right again here; the compressed data is now cut one byte before its
    // end and cannot fill the band.
    corrupt[band] = std::uint8_t(corrupt[band] - 1);
    EXPECT_EQ(message_of(corrupt), "Unable to unpack: a frame's compressed data is corrupt");
    // These five bytes are shorter than a header, so the file is refused before its frames are
    // looked for.
    EXPECT_EQ(message_of({'V', 'M', 'P', 'K', 2}), "Unable to unpack: the packed file's header is invalid");
    // A small file claiming a band that unpacks to 1 GiB: refused before its buffer is made.
    auto greedy = file;
    // The largest payload is a little-endian number at bytes 16 to 19, so 0x40 in the top byte
    // adds 0x40000000 to it.
    greedy[19] = 0x40;
    EXPECT_EQ(message_of(greedy), "Unable to unpack: a frame would take more than 64 MiB");
}

// A clip's animated PNG: its frames in order, each with its delay, the first as the
// PNG's own image for viewers without animation.
TEST(ClipPng, AClipIsAnAnimatedPng) {
    const Clip clip = moving_square(rgb565(30, 20, ByteOrder::Little, true), 3);
    const auto file = pack(clip, {Compression::Rle, true, 8, 2});
    PackedFrames unpacked(file);
    MemorySink sink;
    write_clip_png(unpacked, sink);
    const auto& png = sink.bytes();
    std::vector<std::string> chunks;
    std::vector<std::uint32_t> sequence, delays;
    // PNG stores its numbers with the high byte first, unlike the packed file.
    const auto u32 = [&](std::size_t at) {
        return std::uint32_t(png[at]) << 24 | std::uint32_t(png[at + 1]) << 16 | std::uint32_t(png[at + 2]) << 8 | png[at + 3];
    };
    std::uint32_t frames = 0, plays = 0;
    // Skips the 8 bytes of the PNG signature. A chunk is 4 bytes of length, 4 of type, the data
    // and 4 of checksum, so the next one starts 12 + length further on and the data begins at
    // offset 8.
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::uint32_t length = u32(at);
        const std::string type(png.begin() + std::ptrdiff_t(at + 4), png.begin() + std::ptrdiff_t(at + 8));
        chunks.push_back(type);
        if (type == "acTL") {
            frames = u32(at + 8);
            plays = u32(at + 12);
        }
        // Both chunk types begin with a number from one shared sequence; IDAT has none, so it
        // leaves no gap in the count.
        if (type == "fcTL" || type == "fdAT")
            sequence.push_back(u32(at + 8));
        // The delay's numerator is 16 bits wide, 20 bytes into the chunk's data.
        if (type == "fcTL")
            delays.push_back(std::uint32_t(png[at + 8 + 20]) << 8 | png[at + 8 + 21]);
        at += 12 + length;
    }
    // An fcTL before IDAT makes the PNG's own image the first frame of the animation. The later
    // frames are an fcTL and an fdAT each, which gives the sequence numbers 0 to 4.
    EXPECT_EQ(chunks, (std::vector<std::string>{"IHDR", "acTL", "fcTL", "IDAT", "fcTL", "fdAT", "fcTL", "fdAT", "IEND"}));
    EXPECT_EQ(frames, 3u);
    EXPECT_EQ(plays, 2u);
    EXPECT_EQ(sequence, (std::vector<std::uint32_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(delays, (std::vector<std::uint32_t>{40, 41, 42}));
    const Image first = read_png(png);
    ASSERT_EQ(first.width, 30);
    // The square's corner: red, half transparent; the background's alpha opaque.
    EXPECT_EQ(first.at(6, 6) >> 24, 0x80u);
    // In a pixel the red is the lowest byte and alpha the highest, so pure red reads 0x0000FF. The
    // point (6, 6) lies inside the first frame's square and clear of the 4 x 4 corner of noise.
    EXPECT_EQ(first.at(6, 6) & 0xFFFFFFu, 0x0000FFu);
    EXPECT_EQ(first.at(20, 15) >> 24, 0xFFu);
}

// A clip whose frames barely change: the animated PNG holds each frame's changed region
// alone, and a run of unchanged frames as one frame of their delays together; decoded, it
// shows every packed frame at its time, for as long as the packed file does.
TEST(ClipPng, OnlyWhatChangesIsWrittenAndEveryFrameShowsAtItsTime) {
    for (const bool with_alpha : {false, true}) {
        SCOPED_TRACE(with_alpha ? "alpha" : "no alpha");
        // With the colour order set to BGR, a PNG written without regard for it would show red and
        // blue swapped.
        const PackedLayout layout = rgb565(30, 20, ByteOrder::Little, with_alpha, ColourOrder::Bgr);
        Clip clip = moving_square(layout, 1);
        // Runs in step with clip.words: add appends to both, and the writer is later given the two
        // side by side.
        std::vector<std::uint16_t> delays = {25};
        using Change = std::function<void(std::vector<std::uint16_t>&, std::vector<std::uint8_t>&)>;
        // Copies the last frame and lets the caller alter the copy, so whatever the change does
        // not touch is equal to the frame before.
        const auto add = [&](std::uint16_t delay, const Change& change) {
            clip.words.push_back(clip.words.back());
            clip.alpha.push_back(clip.alpha.back());
            change(clip.words.back(), clip.alpha.back());
            delays.push_back(delay);
        };
        const auto same = [](std::vector<std::uint16_t>&, std::vector<std::uint8_t>&) {};
        // These nine join the first frame, which then shows for 25 + 9 * 30 = 295 ms.
        for (int k = 0; k < 9; ++k)
            add(30, same);
        add(20, [&](std::vector<std::uint16_t>& words, std::vector<std::uint8_t>& alpha) {
            // One pixel: with alpha its alpha alone.
            if (with_alpha)
                alpha[5 * 30 + 17] = 0x40;
            else
                words[5 * 30 + 17] ^= 0x0841;
        });
        // Unchanged for longer than one frame of the PNG may show.
        for (int k = 0; k < 3; ++k)
            add(40000, same);
        // A block of 4 x 3 pixels away from the edges, so the changed region is smaller than the
        // picture in both directions.
        add(35, [&](std::vector<std::uint16_t>& words, std::vector<std::uint8_t>&) {
            for (int y = 10; y < 13; ++y)
                for (int x = 2; x < 6; ++x)
                    words[std::size_t(y) * 30 + std::size_t(x)] = 0x07E0;
        });
        // Back to the first frame, which undoes both the pixel and the block: the region written
        // has to span the two.
        add(45, [&](std::vector<std::uint16_t>& words, std::vector<std::uint8_t>& alpha) {
            words = clip.words.front();
            alpha = clip.alpha.front();
        });
        PackedWriter writer(layout, {Compression::Rle, true, 8, 2});
        for (std::size_t k = 0; k < clip.words.size(); ++k)
            writer.add({decoded_bytes(clip, k), delays[k]});
        const auto file = writer.finish();
        PackedFrames unpacked(file);
        MemorySink sink;
        write_clip_png(unpacked, sink);

        const std::vector<std::uint8_t> png = sink.bytes();
        // Reads the PNG with the project's own APNG reader, which puts the partial regions
        // together into full canvases that can be compared with whole frames.
        const auto source = open_apng_frames(std::make_unique<MemorySource>(png), Limits{});
        std::vector<std::vector<std::uint32_t>> canvases;
        std::vector<std::uint32_t> starts;
        std::uint32_t time = 0;
        while (source->next()) {
            canvases.push_back(source->canvas().pixels);
            // Holds the time at which each canvas appears; after the loop, time is the length of
            // the whole animation.
            starts.push_back(time);
            time += std::uint32_t(source->delay_ms());
        }
        // The first frame with the nine after it; the pixel; two more for the long wait;
        // the block; the way back.
        EXPECT_EQ(canvases.size(), 6u);
        EXPECT_EQ(source->plays(), 2);
        std::uint32_t packed_time = 0;
        for (std::size_t k = 0; k < clip.words.size(); ++k) {
            // upper_bound finds the first canvas that starts later, and the one before it is on
            // show. Packed frame 3 starts at 25 + 30 + 30 = 85 ms, before the second canvas at
            // 295, so it maps to canvas 0. The first start is 0, so the index cannot go below it.
            const auto shown = std::upper_bound(starts.begin(), starts.end(), packed_time) - starts.begin() - 1;
            std::vector<std::uint32_t> expected;
            for (std::size_t i = 0; i < clip.words[k].size(); ++i) {
                std::uint8_t r, g, b;
                // The word is turned into a colour in the layout's order and then packed as the
                // canvas has it, red lowest and alpha highest; without an alpha plane the pixel
                // counts as opaque.
                ColorToBytes(shown_colour(clip.words[k][i], layout.pack.colour_order), r, g, b);
                expected.push_back(std::uint32_t(r) | std::uint32_t(g) << 8 | std::uint32_t(b) << 16 |
                                   std::uint32_t(with_alpha ? clip.alpha[k][i] : 0xFF) << 24);
            }
            // Compared inside EXPECT_TRUE, so a mismatch reports the frame's number and not two
            // lists of 600 pixels.
            EXPECT_TRUE(canvases[std::size_t(shown)] == expected) << "packed frame " << k;
            packed_time += delays[k];
        }
        // Joining frames must not lose or add time: both animations last 120395 ms.
        EXPECT_EQ(time, packed_time);
    }
}

// Every corpus picture's frame, packed each way, comes back word for word.
TEST(CorpusPacking, EveryFrameRoundTrips) {
    // A set, so pictures that give the same frame are packed and checked once.
    std::set<FrameWords> frames;
    for (const auto& entry : fs::recursive_directory_iterator(VELMORA_TESTDATA_DIR)) {
        if (!entry.is_regular_file())
            continue;
        // The folder also holds broken pictures and files of other kinds. Those that raise an
        // Error are passed over, as they have no frame to pack.
        try {
            Picture picture = open_picture_file(entry.path().string());
            const Size area = picture_area(picture.is_bitmap(), picture.width(), picture.height());
            auto box = std::make_unique<ImageBox>();
            box->set_picture(std::move(picture));
            box->paint();
            frames.insert(box_words(*box, PixelEncoding{}, Rect{0, 0, area.width, area.height}).words);
        } catch (const Error&) {
        }
    }
    // Without this the test would pass with nothing checked if the folder were empty or the
    // pictures stopped opening.
    ASSERT_GT(frames.size(), 100u);
    const PackedLayout layout = rgb565(kFrameWidth, kFrameHeight);
    for (const auto& words : frames) {
        const auto bytes = frame_bytes(layout, words, {});
        for (const Compression compression : {Compression::Rle, Compression::Lz4}) {
            // Each frame is a still of its own, so no deltas are used. The comparison is fatal,
            // which ends the test at the first frame that differs.
            const auto unpacked = unpack_clip(pack_still(layout, {compression, false, 16, 0}, bytes));
            ASSERT_EQ(unpacked.frames[0].bytes, bytes);
        }
    }
}

}  // namespace
}  // namespace velmora
