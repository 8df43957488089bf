// velmora-convert --frames: every frame is the still conversion of its canvas; the
// outputs, their names and counts; whole or nothing.

#include <gtest/gtest.h>
#include <spng.h>
#include <zlib.h>

#include <cstdlib>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "core/animation/apng_frames.h"
#include "core/animation/frame_source.h"
#include "core/animation/gif_frames.h"
#include "core/animation/webp_frames.h"
#include "core/frame_export.h"
#include "core/packed/packed_reader.h"
#include "core/system/files.h"
#include "support/frame_words.h"
#include "support/clip_builders.h"
#include "support/run_converter.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "support/test_files.h"

namespace velmora {
namespace {

using namespace velmora::testing;
using Arguments = std::vector<std::string>;

// File bytes as a string, the form in which the tests write files and search headers.
std::string text(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// An RGBA PNG of the canvas, as any program would save it.
std::string rgba_png(const Canvas& canvas) {
    // A canvas pixel holds red in its lowest byte and alpha in its highest, so 0x80FF8000 becomes
    // the bytes 00 80 FF 80: red 0, green 128, blue 255, alpha 128. Shifting gives this order on
    // any machine, where copying the words would depend on its byte order.
    std::vector<std::uint8_t> bytes;
    for (const std::uint32_t p : canvas.pixels)
        bytes.insert(bytes.end(), {std::uint8_t(p), std::uint8_t(p >> 8), std::uint8_t(p >> 16), std::uint8_t(p >> 24)});
    spng_ctx* context = spng_ctx_new(SPNG_CTX_ENCODER);
    // Set before encoding, so that the encoder collects the PNG in memory; spng_get_png_buffer
    // below depends on it.
    spng_set_option(context, SPNG_ENCODE_TO_BUFFER, 1);
    // The braces zero the fields not set here, which gives the standard compression and filter
    // methods and no interlacing.
    spng_ihdr header{};
    header.width = std::uint32_t(canvas.width);
    header.height = std::uint32_t(canvas.height);
    header.bit_depth = 8;
    header.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    spng_set_ihdr(context, &header);
    // SPNG_ENCODE_FINALIZE also writes the closing chunk; without it the PNG would have no end.
    spng_encode_image(context, bytes.data(), bytes.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
    std::size_t size = 0;
    int error = 0;
    // The buffer now belongs to the caller: it is copied into the string first, then released with
    // free, apart from the context.
    void* png = spng_get_png_buffer(context, &size, &error);
    std::string result(static_cast<const char*>(png), size);
    std::free(png);
    spng_ctx_free(context);
    return result;
}

// A 300 x 120 GIF: a pattern, then frames with transparency, restore, clear, and one
// reaching past the canvas.
std::vector<std::uint8_t> test_gif(std::optional<int> repeats = std::nullopt) {
    // Colours are palette indices. The pattern fills the canvas; box and spot are the smaller
    // pictures drawn over it.
    std::vector<std::uint8_t> pattern(300 * 120), box(120 * 80, 3), spot(40 * 40, 1);
    // Blocks of 7 x 5 pixels that step through the indices 0 to 3. Pixel 307 is column 7 of row 1,
    // so 7 / 7 + 1 / 5 = 1.
    for (std::size_t i = 0; i < pattern.size(); ++i)
        pattern[i] = std::uint8_t((i % 300 / 7 + i / 300 / 5) % 4);
    // Every third pixel is 2 and the rest stay 3. Index 3 is transparent in the frame that uses
    // this box, so two pixels in three let the pattern through.
    for (std::size_t i = 0; i < box.size(); i += 3)
        box[i] = 2;
    // The second frame starts at 200, 70 and is 120 x 80, so it reaches 320 x 150 on a canvas of
    // 300 x 120. The delays 0, 1, 5 and 7 are hundredths of a second; other tests count on their
    // playing as 100, 100, 50 and 70 ms, and on there being four frames. Changing anything here
    // changes the pinned checksum at the end as well.
    return make_gif(300, 120,
                    {{0, 0, 300, 120, pattern, DISPOSE_DO_NOT, 0},
                     {200, 70, 120, 80, box, DISPOSE_PREVIOUS, 1, 3},
                     {10, 10, 40, 40, spot, DISPOSE_BACKGROUND, 5},
                     {100, 0, 40, 40, spot, DISPOSE_DO_NOT, 7, NO_TRANSPARENT_COLOR, true}},
                    true, repeats);
}

// A 90 x 60 animated PNG whose frames blend half-transparent pixels.
std::vector<std::uint8_t> test_apng() {
    // Three frames in all, a number that the test of the .apng name relies on.
    std::vector<std::uint32_t> first(90 * 60), glass(50 * 30);
    // Red follows the column and green the row. The 30 columns on the left are fully transparent
    // and the rest opaque, so later frames are blended over both kinds of pixel.
    for (std::size_t i = 0; i < first.size(); ++i)
        first[i] = rgba(std::uint8_t(i % 90 * 2), std::uint8_t(i / 90 * 4), 90, i % 90 < 30 ? 0 : 255);
    // The alpha grows by 8 a row, from 0 in the first to 29 * 8 = 232 in the last, so the picture
    // is never quite opaque.
    for (std::size_t i = 0; i < glass.size(); ++i)
        glass[i] = rgba(20, 200, std::uint8_t(i % 50 * 5), std::uint8_t(i / 50 * 8));
    return make_apng(90, 60, {{0, 0, 90, 60, first}, {20, 20, 50, 30, glass, 2, 1, 3, 100}, {60, 40, 50, 30, glass, 1, 0}});
}

std::vector<std::uint8_t> test_webp() {
    // The veil's alpha is 0x80, about half, so a frame that is blended gives other colours than
    // one that replaces what lies under it.
    std::vector<std::uint32_t> first(64 * 48), veil(32 * 32, 0x80FF8000);
    for (std::size_t i = 0; i < first.size(); ++i)
        first[i] = rgba(std::uint8_t(i % 64 * 4), 30, std::uint8_t(i / 64 * 5));
    return make_webp(64, 48, {{0, 0, 64, 48, first, false, true, 90}, {16, 8, 32, 32, veil, true, true, 40},
                              {30, 30, 32, 32, veil, false, false, 200}});
}

using Opener = std::unique_ptr<FrameSource> (*)(std::unique_ptr<ByteSource>, const Limits&);

// Plays a clip with the library's own reader and keeps each canvas as it stands after a frame is
// drawn. These canvases are what the still conversions start from. They are all held at once,
// which suits only small clips.
std::vector<Canvas> canvases_of(const std::string& file, Opener open) {
    std::vector<Canvas> canvases;
    const auto source = open(std::make_unique<InputFile>(file), Limits{});
    while (source->next())
        canvases.push_back(source->canvas());
    return canvases;
}

// Each clip is converted once with --frames. Then each of its canvases is saved as a PNG and
// converted on its own with the same options, and the stills joined end to end must equal the
// clip's output byte for byte. The canvases come from the same readers as the clip's frames, so
// this tests the conversion and not the decoding.
TEST(ConvertFrames, EachFrameIsTheStillConversionOfItsCanvas) {
    const TempDir dir;
    struct Clip {
        std::string name;
        std::vector<std::uint8_t> bytes;
        Opener open;
    };
    const Clip clips[] = {{"clip.gif", test_gif(), open_gif_frames},
                          {"clip.png", test_apng(), open_apng_frames},
                          {"clip.webp", test_webp(), open_webp_frames}};
    // The sprite options act on every frame as on a still picture.
    const Arguments option_sets[] = {{},
                                     {"--dither", "ordered", "--byte-order", "big", "--colour-order", "bgr"},
                                     {"--size", "70x30", "--fit", "cover", "--anchor", "centre", "--background", "102030"},
                                     {"--size", "33x21", "--fit", "stretch", "--rotate", "90", "--alpha", "a8"}};
    for (const Clip& clip : clips) {
        dir.write(clip.name, text(clip.bytes));
        // Names such as canvas0.png are used again by the next clip. The loops below go by this
        // clip's own count, so a leftover from a longer clip is not read.
        const auto canvases = canvases_of(dir / clip.name, clip.open);
        for (std::size_t k = 0; k < canvases.size(); ++k)
            dir.write("canvas" + std::to_string(k) + ".png", rgba_png(canvases[k]));
        for (const Arguments& options : option_sets) {
            Arguments arguments = {"--frames", clip.name, "-o", "frames.rgb565"};
            arguments.insert(arguments.end(), options.begin(), options.end());
            const ProgramRun run = convert(dir, arguments);
            ASSERT_EQ(run.exit_code, 0) << run.err;
            const auto frames = read_bytes(dir / "frames.rgb565");
            std::vector<std::uint8_t> stills;
            for (std::size_t k = 0; k < canvases.size(); ++k) {
                Arguments still = {"canvas" + std::to_string(k) + ".png", "-o", "still.rgb565"};
                still.insert(still.end(), options.begin(), options.end());
                ASSERT_EQ(convert(dir, still).exit_code, 0);
                const auto expected = read_bytes(dir / "still.rgb565");
                stills.insert(stills.end(), expected.begin(), expected.end());
            }
            // Compared as a bool, so a mismatch prints the two sizes and not hundreds of thousands
            // of bytes.
            EXPECT_TRUE(frames == stills) << clip.name << " " << frames.size() << " bytes, stills " << stills.size();
            // A GIF or WebP opened as a still picture is its first frame.
            if (!clip.name.ends_with(".png")) {
                // Leaves out the .png clip; the test of the .apng name below covers an animated
                // PNG's first frame.
                Arguments first = {clip.name, "--all-kinds", "-o", "first.rgb565"};
                first.insert(first.end(), options.begin(), options.end());
                ASSERT_EQ(convert(dir, first).exit_code, 0) << clip.name;
                const auto bytes = read_bytes(dir / "first.rgb565");
                // The size check matters as much as the bytes: one frame's size times the number
                // of canvases must give the whole, so an output of several frames cannot pass as
                // the first.
                EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), stills.begin(), stills.begin() + std::ptrdiff_t(bytes.size())) &&
                            bytes.size() * canvases.size() == stills.size())
                    << clip.name;
            }
        }
    }
}

// The pixels are all index 3, which is also the transparent index, so nothing of the picture may
// show.
TEST(ConvertFrames, ACanvasWithNoVisiblePixelShowsTheBackgroundAlone) {
    const TempDir dir;
    dir.write("empty.gif", text(make_gif(8, 8, {{0, 0, 8, 8, std::vector<std::uint8_t>(64, 3), 0, 10, 3}})));
    ASSERT_EQ(convert(dir, {"--frames", "empty.gif", "-o", "frame"}).exit_code, 0);
    const auto frame = read_bytes(dir / "frame");
    ASSERT_EQ(frame.size(), kFrameBytes);
    for (std::size_t i = 0; i < frame.size(); i += 2) {
        // The shift binds tighter than the or: 0x9E | 0xF7 << 8 is 0xF79E.
        const int word = frame[i] | frame[i + 1] << 8;
        // The column decides: below 176 the background, from there to 239 0xFFFF. Word 176 is thus
        // 0xFFFF, and word 240, column 0 of the second row, is 0xF79E again.
        ASSERT_EQ(word, i / 2 % kFrameWidth < 176 ? 0xF79E : 0xFFFF) << "word " << i / 2;
    }
}

// The four frames written to one file serve as the reference; the folder, the preview and the clip
// at a fixed rate are each compared with them.
TEST(ConvertFrames, WritesFoldersHeadersRatesAndPreviews) {
    const TempDir dir;
    dir.write("clip.gif", text(test_gif()));
    ASSERT_EQ(convert(dir, {"--frames", "clip.gif", "-o", "all.rgb565"}).exit_code, 0);
    const auto all = read_bytes(dir / "all.rgb565");

    ProgramRun run = convert(dir, {"--frames", "clip.gif", "-d", "out", "--preview"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    // 4 frames of 105,600 bytes.
    EXPECT_EQ(run.err, "velmora-convert: 4 frames, 422,400 bytes\n");
    for (int k = 0; k < 4; ++k) {
        // The names count from 1 with four digits, while k counts from 0.
        const auto frame = read_bytes(dir / ("out/clip-000" + std::to_string(k + 1) + ".rgb565"));
        EXPECT_TRUE(std::equal(frame.begin(), frame.end(), all.begin() + std::ptrdiff_t(k) * std::ptrdiff_t(kFrameBytes)));
    }
    // The preview plays the frames as shown, with the clip's delays.
    const auto preview = open_apng_frames(std::make_unique<InputFile>(dir / "out/clip.png"), Limits{});
    std::vector<int> delays;
    while (preview->next()) {
        // frames() already counts the frame that next() has just read, so its index is one less.
        const auto k = preview->frames() - 1;
        // The byte offset of column 100 in row 30: 2 * (30 * 240 + 100) = 14,600 into frame k. One
        // pixel a frame is checked.
        const std::size_t at = k * kFrameBytes + 2 * (30 * kFrameWidth + 100);
        const TColor shown = shown_colour(std::uint16_t(all[at] | all[at + 1] << 8), ColourOrder::Rgb);
        // The mask drops the alpha, so only red, green and blue are compared.
        EXPECT_EQ(preview->canvas().pixels[30 * kFrameWidth + 100] & 0xFFFFFF, shown);
        delays.push_back(preview->delay_ms());
    }
    // The clip's delays of 0 and 1 hundredths both play as 100 ms; 5 and 7 are kept as 50 and 70.
    EXPECT_EQ(delays, (std::vector<int>{100, 100, 50, 70}));

    // The C header carries the same four delays, in a table beside the frames. The array's
    // dimensions are frames, then rows, then columns.
    ASSERT_EQ(convert(dir, {"--frames", "clip.gif", "-o", "clip.h", "--format", "c"}).exit_code, 0);
    const std::string header = text(read_bytes(dir / "clip.h"));
    for (const char* line : {"#define CLIP_FRAMES 4\n", "#define CLIP_WIDTH 240\n", "#define CLIP_HEIGHT 220\n",
                             "const uint16_t clip[CLIP_FRAMES][220][240] = {\n",
                             "const uint16_t clip_DELAYS_MS[CLIP_FRAMES] = {\n    100, 100, 50, 70\n};"})
        EXPECT_NE(header.find(line), std::string::npos) << line;

    // 320 ms at 20 frames a second: ticks at 0, 50, ... 300 ms.
    run = convert(dir, {"--frames", "clip.gif", "-o", "rate.rgb565", "--fps", "20"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const auto rate = read_bytes(dir / "rate.rgb565");
    ASSERT_EQ(rate.size(), 7 * kFrameBytes);
    // The source frames start at 0, 100, 200 and 250 ms and the last ends at 320. A tick shows the
    // frame that is on at that moment, and one that falls on a start takes the new frame: 100 ms
    // gives frame 1 and 250 ms frame 3. The next tick, 350 ms, would be past the end, hence seven
    // frames.
    for (const auto& [output, source] : {std::pair{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 3}, {6, 3}})
        EXPECT_TRUE(std::equal(rate.begin() + std::ptrdiff_t(output * kFrameBytes),
                               rate.begin() + std::ptrdiff_t((output + 1) * kFrameBytes),
                               all.begin() + std::ptrdiff_t(source * kFrameBytes)))
            << "output frame " << output;
}

// Frames that a rate repeats (nine or more unchanged in a row) queue up and are taken one
// by one: the reader never waits for room that is never said to be free. A clip that
// would hang runs into the test's time limit.
TEST(ConvertFrames, ARateRepeatingFramesLongRunsToTheEnd) {
    const TempDir dir;
    // Two plain pictures with different indices, so that a frame taken from the wrong half shows
    // in the bytes.
    const std::vector<std::uint8_t> red(16 * 16, 0), blue(16 * 16, 2);
    dir.write("slow.gif",
              text(make_gif(16, 16, {{0, 0, 16, 16, red, DISPOSE_DO_NOT, 200}, {0, 0, 16, 16, blue, DISPOSE_DO_NOT, 200}})));
    const ProgramRun run = convert(dir, {"--frames", "slow.gif", "-o", "slow.rgb565", "--fps", "12"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const auto frames = read_bytes(dir / "slow.rgb565");
    // Each frame lasts 200 hundredths, 2 seconds: 4 seconds at 12 a second make 48 frames, 24 from
    // each.
    ASSERT_EQ(frames.size(), 48 * kFrameBytes);
    ASSERT_EQ(convert(dir, {"--frames", "slow.gif", "-o", "two.rgb565"}).exit_code, 0);
    const auto two = read_bytes(dir / "two.rgb565");
    // Output frame 23 falls just under 2 seconds and still shows the first picture; frame 24 falls
    // at exactly 2 seconds and shows the second, as k / 24 says.
    for (std::size_t k = 0; k < 48; ++k)
        EXPECT_TRUE(std::equal(frames.begin() + std::ptrdiff_t(k * kFrameBytes),
                               frames.begin() + std::ptrdiff_t((k + 1) * kFrameBytes),
                               two.begin() + std::ptrdiff_t(k / 24 * kFrameBytes)))
            << "output frame " << k;
}

// What a rate makes of a clip is counted before the first frame is written: a few frames
// of long delays that would give more than the frame limit are refused at once, within a
// file size limit far below what the frames would take.
TEST(ConvertFrames, ARateGivingTooManyFramesIsRefusedBeforeWriting) {
    // 65,535 hundredths is the longest delay a GIF can hold. Two of them last 1,310.7 seconds,
    // which at 100 frames a second makes 131,070 frames, over the limit of 100,000.
    const TempDir dir;
    const std::vector<std::uint8_t> red(16 * 16, 0), blue(16 * 16, 2);
    dir.write("long.gif", text(make_gif(16, 16, {{0, 0, 16, 16, red, DISPOSE_DO_NOT, 65535},
                                                 {0, 0, 16, 16, blue, DISPOSE_DO_NOT, 65535}})));
    for (const Arguments& outputs : {Arguments{"-o", "long.rgb565"}, Arguments{"-d", "out"}}) {
        Arguments arguments = {"--frames", "long.gif", "--fps", "100"};
        arguments.insert(arguments.end(), outputs.begin(), outputs.end());
        // Room for four frames in one file. If the single output were begun before the count, the
        // run would end with a write error and not with the message expected below.
        const ProgramRun run = convert(dir, arguments, 4 * kFrameBytes);
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_EQ(run.err, "Too many frames: more than 100000\n");
    }
    // The folder made for the frames goes again with them.
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"long.gif"}));
}

// The preview and a packed clip play as often as the clip asks: a GIF without a looping
// block once, with one its repeats after the first play, or for ever. The preview holds
// any count; a packed file at most 65,535.
TEST(ConvertFrames, PreviewsAndPackedClipsPlayAsOftenAsTheClip) {
    const TempDir dir;
    struct Case {
        // The count in the GIF's looping block: nothing for no block, 0 for endless.
        std::optional<int> repeats;
        // Plays in all, counting the first, so 2 repeats are 3 plays; 0 stands for endless in both
        // outputs.
        std::int64_t preview_plays, packed_plays;
    };
    // The last case is where the two part: 65,535 repeats are 65,536 plays, which the preview
    // keeps and the packed file cuts to 65,535.
    for (const Case& c : {Case{std::nullopt, 1, 1}, {0, 0, 0}, {2, 3, 3}, {65535, 65536, 65535}}) {
        dir.write("clip.gif", text(test_gif(c.repeats)));
        // One run writes both outputs, so both counts come from the same reading of the clip.
        const ProgramRun run =
            convert(dir, {"--frames", "clip.gif", "-o", "clip.vmpk", "--compress", "rle", "--preview", "clip.png"});
        ASSERT_EQ(run.exit_code, 0) << run.err;
        EXPECT_EQ(unpack_clip(read_bytes(dir / "clip.vmpk")).plays, c.packed_plays);
        EXPECT_EQ(std::int64_t(open_apng_frames(std::make_unique<InputFile>(dir / "clip.png"), Limits{})->plays()),
                  c.preview_plays);
    }
}

// The preview of a sprite clip: each frame the still preview of its canvas, at the
// sprite's size, kept transparency over the checkerboard.
TEST(ConvertFrames, PreviewsOfSpritesAreTheStillPreviewsOfTheCanvases) {
    // As in the first test, the expected side comes from the canvases saved as PNGs, but here the
    // previews are compared and not the frames.
    const TempDir dir;
    dir.write("clip.png", text(test_apng()));
    const auto canvases = canvases_of(dir / "clip.png", open_apng_frames);
    for (std::size_t k = 0; k < canvases.size(); ++k)
        dir.write("canvas" + std::to_string(k) + ".png", rgba_png(canvases[k]));
    const Arguments option_sets[] = {{"--size", "40x30", "--alpha", "a8"},
                                     {"--size", "50x24", "--fit", "cover", "--anchor", "centre", "--alpha", "key=FF00FF"}};
    for (const Arguments& options : option_sets) {
        // The last option tells the two sets apart in a failure: a8 or key=FF00FF.
        SCOPED_TRACE(options.back());
        Arguments arguments = {"--frames", "clip.png", "-o", "frames.bin", "--preview", "shown.png"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        const ProgramRun run = convert(dir, arguments);
        ASSERT_EQ(run.exit_code, 0) << run.err;
        const auto shown = canvases_of(dir / "shown.png", open_apng_frames);
        // Asserted, since the loop below uses the number of canvases to index the preview's
        // frames.
        ASSERT_EQ(shown.size(), canvases.size());
        for (std::size_t k = 0; k < canvases.size(); ++k) {
            Arguments still = {"canvas" + std::to_string(k) + ".png", "-o", "still.bin", "--preview", "still.png"};
            still.insert(still.end(), options.begin(), options.end());
            ASSERT_EQ(convert(dir, still).exit_code, 0);
            // The still preview is an ordinary PNG, read here as a clip of one frame. at(0) throws
            // if there is none, where [0] would read past the end.
            const Canvas expected = canvases_of(dir / "still.png", open_apng_frames).at(0);
            // The sizes are compared apart from the pixels, because 40 x 30 and 30 x 40 hold
            // equally many.
            EXPECT_EQ(shown[k].width, expected.width) << "frame " << k;
            EXPECT_EQ(shown[k].height, expected.height) << "frame " << k;
            EXPECT_TRUE(shown[k].pixels == expected.pixels) << "frame " << k;
        }
    }
}

TEST(ConvertFrames, AClipThatFailsPartWayLeavesNoOutput) {
    const TempDir dir;
    const auto whole = test_gif();
    // Without its last 12 bytes the file breaks off in the fourth frame, so three good frames come
    // before the error.
    dir.write("cut.gif", text({whole.begin(), whole.begin() + std::ptrdiff_t(whole.size() - 12)}));
    std::filesystem::create_directory(dir.path() / "there");
    // One file, a folder that the run has to make, a folder that is already there, and a header
    // with a preview: each kind of output has its own things to take away again.
    for (const Arguments& outputs : {Arguments{"-o", "frames.rgb565"}, Arguments{"-d", "out"}, Arguments{"-d", "there"},
                                     Arguments{"-o", "frames.h", "--format", "c", "--preview", "shown.png"}}) {
        Arguments arguments = {"--frames", "cut.gif"};
        arguments.insert(arguments.end(), outputs.begin(), outputs.end());
        const ProgramRun run = convert(dir, arguments);
        EXPECT_EQ(run.exit_code, 1);
        // rfind with position 0 looks only at the start, so the message must begin with the
        // frame's number, counted from 1; the decoder's own words after it are left open.
        EXPECT_EQ(run.err.rfind("Frame 4: GIF error: ", 0), 0u) << run.err;
    }
    // A folder made for the frames goes again; one that was there stays, as it was.
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"cut.gif", "there"}));
    // The three frames finished before the error must be gone from the folder too.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "there"));
}

TEST(ConvertFrames, WithoutFramesAnimationsAreUnknownPictures) {
    const TempDir dir;
    dir.write("clip.gif", text(test_gif()));
    dir.write("clip.webp", text(test_webp()));
    dir.write("clip.apng", text(test_apng()));
    // Here the .apng extension is treated like .gif and .webp: not a picture without --frames,
    // although its contents are a PNG.
    for (const char* clip : {"clip.gif", "clip.webp", "clip.apng"}) {
        const ProgramRun run = convert(dir, {clip, "-o", "frame"});
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_EQ(run.err, "Unknown picture extension\nvelmora-convert: --frames opens GIF, animated PNG and WebP files\n");
    }
    // And a still that --all-kinds opens is no clip.
    dir.write("still.tga", "");
    // The file is empty, and the message is about its extension, not its contents. The hint now
    // points the other way, to --all-kinds.
    const ProgramRun still = convert(dir, {"--frames", "still.tga", "-o", "frames"});
    EXPECT_EQ(still.exit_code, 1);
    EXPECT_EQ(still.err, "Unknown picture extension\nvelmora-convert: --all-kinds opens TGA, QOI, TIFF and XBM pictures\n");
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"clip.apng", "clip.gif", "clip.webp", "still.tga"}));
}

// .apng is an animated PNG's own extension: the same clip as .png, with --frames; with
// --all-kinds, as a GIF or WebP, its first frame.
TEST(ConvertFrames, AnAnimatedPngNamedApngIsTheSameClip) {
    // The same bytes under two names, so any difference in the output can come only from the
    // extension.
    const TempDir dir;
    dir.write("clip.png", text(test_apng()));
    dir.write("clip.apng", text(test_apng()));
    for (const char* clip : {"clip.png", "clip.apng"}) {
        // The output's name keeps the clip's whole name, so the two runs do not write over each
        // other.
        const ProgramRun run = convert(dir, {"--frames", clip, "-o", std::string(clip) + ".rgb565"});
        ASSERT_EQ(run.exit_code, 0) << clip << ": " << run.err;
    }
    const auto frames = read_bytes(dir / "clip.apng.rgb565");
    EXPECT_EQ(frames.size(), 3 * kFrameBytes);
    EXPECT_TRUE(frames == read_bytes(dir / "clip.png.rgb565"));
    ASSERT_EQ(convert(dir, {"clip.apng", "--all-kinds", "-o", "first.rgb565"}).exit_code, 0);
    const auto first = read_bytes(dir / "first.rgb565");
    // The size is checked first: only when it is exactly one frame are the bytes compared with the
    // start of the clip's frames.
    EXPECT_TRUE(first.size() == kFrameBytes && std::equal(first.begin(), first.end(), frames.begin()));
}

// A clip of sprites: the one header and each frame's header hold the sprite's size.
TEST(ConvertFrames, SizedClipsGiveHeadersOfTheirSize) {
    const TempDir dir;
    dir.write("clip.gif", text(test_gif()));
    ASSERT_EQ(convert(dir, {"--frames", "clip.gif", "-o", "clip.h", "--format", "c", "--size", "30x20"}).exit_code, 0);
    const std::string one = text(read_bytes(dir / "clip.h"));
    // --size takes width by height, while the array below has the rows first: 30x20 gives
    // [20][30].
    EXPECT_NE(one.find("#define CLIP_WIDTH 30\n#define CLIP_HEIGHT 20\n"), std::string::npos);
    EXPECT_NE(one.find("const uint16_t clip[CLIP_FRAMES][20][30] = {"), std::string::npos);
    // With a folder each frame gets a header of its own, and there --alpha a8 goes with --format
    // c; the usage errors below refuse the two together for a single header.
    ASSERT_EQ(convert(dir, {"--frames", "clip.gif", "-d", "out", "--format", "c", "--size", "30x20", "--alpha", "a8"})
                  .exit_code,
              0);
    const std::string first = text(read_bytes(dir / "out/clip-0001.h"));
    EXPECT_NE(first.find("[20][30]"), std::string::npos);
    EXPECT_NE(first.find("_ALPHA"), std::string::npos);
}

TEST(ConvertFrames, UsageErrors) {
    const TempDir dir;
    // Each message is the first line of the error output, less the program's name. The clips named
    // do not exist: status 2 shows that the options are refused before a clip is opened.
    const std::pair<Arguments, std::string> cases[] = {
        {{"clip.gif", "-o", "x", "--fps", "10"}, "--fps goes with --frames"},
        {{"--frames", "clip.gif", "-o", "x", "--fps", "0"}, "--fps takes a number from 1 to 1000, not 0"},
        {{"--frames", "a.gif", "b.gif", "-o", "x"}, "--frames takes one CLIP"},
        {{"--frames", "clip.gif"}, "no output given (-o FRAMES, or -d FOLDER)"},
        {{"--frames", "-", "-o", "x.h", "--format", "c"},
         "--frames - reads standard input once, and --format c needs the frame count first: save the stream to a file"},
        {{"--frames", "clip.gif", "-d", "out", "-j", "2"},
         "-j goes with a batch of pictures, not --frames: a clip's frames are made in order"},
        {{"--frames", "clip.gif", "-o", "x.h", "--alpha", "a8", "--format", "c"},
         "--frames with --alpha a8 and --format c cannot be combined: pack the clip with --compress"},
    };
    for (const auto& [arguments, message] : cases) {
        const ProgramRun run = convert(dir, arguments);
        EXPECT_EQ(run.exit_code, 2);
        // Only the first line is compared, so what follows it is free to change.
        EXPECT_EQ(run.err.substr(0, run.err.find('\n')), "velmora-convert: " + message);
    }
}

#ifndef _WIN32
// Three pictures joined into one stream must give the same frames as the three converted one at a
// time.
TEST(ConvertFrames, ReadsPnmPicturesFromStandardInput) {
    const TempDir dir;
    std::string stream;
    for (int k = 0; k < 3; ++k) {
        // The header fixes how many bytes follow, 320 * 200 * 3 = 192,000, so the pictures can
        // follow one another in the stream with nothing between them.
        std::string picture = "P6\n320 200\n255\n";
        // Red runs with the column and wraps at 256: column 300 of the first picture gives 44. Its
        // start moves by 40 a picture and blue by 80, so no two pictures are alike and a change of
        // order would show.
        for (int i = 0; i < 320 * 200; ++i)
            picture += {char(i % 320 + k * 40), char(i / 320), char(k * 80)};
        dir.write("picture" + std::to_string(k) + ".ppm", picture);
        stream += picture;
    }
    dir.write("stream", stream);
    // The shell is there for the redirection. Its first argument after the command becomes $0, so
    // the converter's path needs no quoting inside the command, and exec puts the converter in the
    // shell's place, so the exit status is its own.
    const ProgramRun run = run_program("/bin/sh", {"-c", "exec \"$0\" --frames - -d out < stream", VELMORA_CONVERT_EXE}, dir.path());
    ASSERT_EQ(run.exit_code, 0) << run.err;
    for (int k = 0; k < 3; ++k) {
        ASSERT_EQ(convert(dir, {"picture" + std::to_string(k) + ".ppm", "-o", "still"}).exit_code, 0);
        // Standard input has no file name to take over, so the frames are called frame-0001 and so
        // on.
        EXPECT_EQ(read_bytes(dir / ("out/frame-000" + std::to_string(k + 1) + ".rgb565")), read_bytes(dir / "still"));
    }
}
#endif

// The same frames on every system: the clips above, pinned.
TEST(ConvertFrames, PinnedClipsGiveTheSameFramesEverywhere) {
    // The comparisons with stills above would miss a change that alters stills and clips alike;
    // these fixed checksums do not. They also change with the pictures that test_gif, test_apng
    // and test_webp build, so an edit there means new numbers here.
    const TempDir dir;
    dir.write("clip.gif", text(test_gif()));
    dir.write("clip.png", text(test_apng()));
    dir.write("clip.webp", text(test_webp()));
    // The three cases differ in format and in options: a plain run, ordered dithering, and a fixed
    // rate.
    const std::pair<Arguments, std::uint32_t> cases[] = {
        {{"--frames", "clip.gif", "-o", "out"}, 811802524},
        {{"--frames", "clip.png", "-o", "out", "--dither", "ordered"}, 786783235},
        {{"--frames", "clip.webp", "-o", "out", "--fps", "25"}, 1794549431},
    };
    for (const auto& [arguments, pinned] : cases) {
        ASSERT_EQ(convert(dir, arguments).exit_code, 0);
        const auto frames = read_bytes(dir / "out");
        // One CRC-32 over the whole output, started from 0, so the number and order of the frames
        // count as well as their pixels. The label is the clip's name, the second argument.
        EXPECT_EQ(crc32(0, frames.data(), uInt(frames.size())), pinned) << arguments[1];
    }
}

}  // namespace
}  // namespace velmora
