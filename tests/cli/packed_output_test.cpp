// What --inspect says of a version-2 packed file: the pixel format by its name, the
// layout options it takes, its palette, and the raw frames it stands for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "conversion/packed_output.h"

namespace velmora::cli {
namespace {

// Each case is packed in memory and read back through PackedFrames, so the words checked come from
// what the packed file says of its layout. The i4 case sets big-endian, yet its expected line
// names no byte order, while the argb8888 one does.
TEST(PackedSummary, AVersion2FileNamesItsFormatAndLayout) {
    struct Case {
        PixelFormat format;
        PackLayout pack;
        bool alpha_plane;
        std::size_t colours;
        const char* first_line;
        // 128 x 64 is 8,192 pixels: mono takes 1 bit each, 1,024 bytes; i4 half a byte, 4,096, its
        // palette not counted; rgb888 3 bytes plus 1 of alpha, and argb8888 4 bytes, both 32,768.
        const char* raw;
    } cases[] = {
        {PixelFormat::Mono,
         {.bit_order = BitOrder::Lsb, .scan = Scan::Pages},
         false,
         0,
         "oled: packed, 128 x 64 mono pages lsb, 1 frame, bands of 16 rows",
         "1,024 bytes of raw frame"},
        {PixelFormat::I4,
         {.byte_order = ByteOrder::Big, .invert = true},
         false,
         3,
         "oled: packed, 128 x 64 i4 msb inverted with a palette of 3 colours, 1 frame, bands of 16 rows",
         "4,096 bytes of raw frame"},
        {PixelFormat::Rgb888,
         {.colour_order = ColourOrder::Bgr},
         true,
         0,
         "oled: packed, 128 x 64 rgb888 bgr with an alpha plane, 1 frame, bands of 16 rows",
         "32,768 bytes of raw frame"},
        {PixelFormat::Argb8888,
         {.byte_order = ByteOrder::Big},
         false,
         0,
         "oled: packed, 128 x 64 argb8888 big-endian rgb, 1 frame, bands of 16 rows",
         "32,768 bytes of raw frame"},
    };
    for (const Case& c : cases) {
        PackedLayout layout;
        layout.width = 128;
        layout.height = 64;
        layout.format = c.format;
        layout.pack = c.pack;
        layout.alpha_plane = c.alpha_plane;
        layout.palette.colours.assign(c.colours, 0);
        // The size follows from the layout, so the format and the alpha plane must be set before
        // this. Zeros will do for the pixels, as no check depends on them.
        const std::vector<std::uint8_t> bytes(packed_frame_shape(layout).bytes());
        const auto file = pack_still(layout, {}, bytes);
        PackedFrames frames(file);
        const std::string text = packed_summary(frames, "oled");
        EXPECT_EQ(text.substr(0, text.find('\n')), c.first_line);
        EXPECT_NE(text.find(c.raw), std::string::npos) << text;
    }
}

}  // namespace
}  // namespace velmora::cli
