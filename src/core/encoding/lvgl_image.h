#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/encoding/box_frame.h"
#include "core/encoding/quantiser.h"

namespace velmora {

// Which LVGL's image descriptor a frame goes into: lv_image_dsc_t of LVGL 9, or
// lv_img_dsc_t of LVGL 8.
enum class LvglVersion { V9, V8 };

// LVGL's own compression of an image's data (LVGL 9's lv_image_compressed_t): its RLE,
// which counts whole pixels, or one LZ4 block.
enum class LvglCompression : std::uint8_t { None = 0, Rle = 1, Lz4 = 2 };

// How a pixel encoding is written as an LVGL image: its colour format (id and name), the
// bytes of its palette (2^bits entries of B, G, R, A: an indexed format's palette, or the
// greys of grey4, grey2 and mono, which LVGL holds as indexed images) and, for LVGL 8,
// the LV_COLOR_DEPTH and LV_COLOR_16_SWAP its true colour needs.
struct LvglFormat {
    LvglVersion version = LvglVersion::V9;
    std::uint8_t id = 0;
    std::string_view name;     // "LV_COLOR_FORMAT_RGB565", "LV_IMG_CF_TRUE_COLOR"
    bool palette = false;      // written as an indexed image
    int palette_entries = 0;
    int colour_depth = 0;      // LVGL 8's true colour: the LV_COLOR_DEPTH it needs
    std::optional<bool> swap;  // LVGL 8's 16-bit true colour: the LV_COLOR_16_SWAP it needs
    int block = 1;             // bytes a pixel for LVGL's RLE
    std::uint32_t chroma_key = 0;  // LVGL 8's chroma-keyed true colour: the key, 0xRRGGBB
};

// Why the encoding cannot be an LVGL image of this version (a sentence naming the options
// that cannot go together), or nothing. `option` is how the sentence names the format
// option ("--format lvgl").
std::optional<std::string> lvgl_refusal(const PixelEncoding& encoding, LvglVersion version, bool compressed,
                                        std::string_view option);

// The LVGL format of an encoding lvgl_refusal accepts.
LvglFormat lvgl_format(const PixelEncoding& encoding, LvglVersion version);

// The palette's bytes for a frame: entry i is what bit pattern i shows (through the
// quantiser, its key entry transparent).
std::vector<std::uint8_t> lvgl_palette(const LvglFormat& format, const Quantiser& quantiser, const PackLayout& layout);

// An image's header and data, as LVGL reads them.
struct LvglImage {
    LvglFormat format;
    int width = 0, height = 0;
    std::uint32_t stride = 0;           // bytes a row of the first plane
    LvglCompression compression = LvglCompression::None;
    std::vector<std::uint8_t> data;     // the palette and the frame, or that compressed with its header
};

// The image of a frame's bytes (every plane, as the raw file holds them).
LvglImage lvgl_image(const LvglFormat& format, const FrameShape& shape, std::span<const std::uint8_t> palette,
                     std::span<const std::uint8_t> frame, LvglCompression compression);

// LVGL's RLE of bytes in blocks of `block` (their count a multiple of it): a byte n < 128
// then one block repeated n times, or 128 + n then n blocks as they are.
std::vector<std::uint8_t> lvgl_rle_pack(std::span<const std::uint8_t> bytes, int block);

// LVGL 9's image file (what its file decoder reads): the 12-byte header, then the data.
std::vector<std::uint8_t> lvgl_bin(const LvglImage& image);

}  // namespace velmora
