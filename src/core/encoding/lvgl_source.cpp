/*
 * Builds C source text that holds LVGL images, as strings for the caller to write out one after
 * another. A single image is the common file start followed by its data array and descriptor. A
 * clip needs its calls in order: the start once, then each frame with indices from 0 without gaps,
 * then the end, whose table refers to NAME_0, NAME_1 and so on by name. Nothing is kept between
 * calls, and names go into the text unchanged, so they must be valid C identifiers.
 */
#include "core/encoding/lvgl_source.h"

#include <algorithm>
#include <cstdio>

namespace velmora {
namespace {

bool is_v8(const LvglImage& image) { return image.format.version == LvglVersion::V8; }

std::string start(const LvglImage& image, const std::string& what) {
    const bool v8 = is_v8(image);
    std::string text = "/* " + what + " for LVGL " + (v8 ? "8" : "9") + ", written by velmora-convert. */\n\n";
    text += "#if defined(LV_LVGL_H_INCLUDE_SIMPLE)\n#include \"lvgl.h\"\n#else\n#include \"lvgl/lvgl.h\"\n#endif\n\n";
    // Zero means that the pixels do not depend on LV_COLOR_DEPTH. Otherwise the written file
    // checks the setting itself, because data of one depth would be misread under another.
    if (image.format.colour_depth) {
        const std::string depth = std::to_string(image.format.colour_depth);
        text += "#if LV_COLOR_DEPTH != " + depth + "\n#error \"these images need LV_COLOR_DEPTH " + depth + "\"\n#endif\n";
        if (image.format.swap) {
            const char* swap = *image.format.swap ? "1" : "0";
            text += std::string("#if LV_COLOR_16_SWAP != ") + swap + "\n#error \"these images need LV_COLOR_16_SWAP " +
                    swap + "\"\n#endif\n";
        }
        // The chroma key goes into a comment and not into an #if, because the preprocessor cannot
        // evaluate an lv_color_hex() call. A key of 0xFF00 is written as 0x00FF00.
        if (image.format.id == 6) {
            char key[16];
            std::snprintf(key, sizeof key, "0x%06X", unsigned(image.format.chroma_key));
            text += std::string("/* Pixels of LV_COLOR_CHROMA_KEY are transparent: lv_conf.h needs\n   #define "
                                "LV_COLOR_CHROMA_KEY lv_color_hex(") + key + ") */\n";
        }
        text += "\n";
    }
    // LVGL's versions differ in the reserved fields their descriptors end with, which the
    // descriptors leave out; GCC's C++ would warn of each.
    text += "#if defined(__cplusplus) && defined(__GNUC__)\n#pragma GCC diagnostic ignored \"-Wmissing-field-initializers\"\n"
            "#endif\n\n";
    text += "#ifndef LV_ATTRIBUTE_MEM_ALIGN\n#define LV_ATTRIBUTE_MEM_ALIGN\n#endif\n\n";
    text += "#ifndef LV_ATTRIBUTE_LARGE_CONST\n#define LV_ATTRIBUTE_LARGE_CONST\n#endif\n\n";
    return text;
}

// An RGB565 image of LVGL 9 gives "240 x 135 RGB565". The prefixes are 10 and 16 characters long,
// and substr throws std::out_of_range on a name shorter than its prefix.
std::string size_text(const LvglImage& image) {
    // The name without LV_COLOR_FORMAT_ or LV_IMG_CF_.
    return std::to_string(image.width) + " x " + std::to_string(image.height) + " " +
           std::string(image.format.name.substr(is_v8(image) ? 10 : 16));
}

// Writes 16 bytes to a line, each as 0xNN and a comma. 20 bytes give a line of 16 and one of 4;
// the last byte ends its line even when the line is short, and no bytes give no text.
void append_bytes(std::string& text, const std::vector<std::uint8_t>& bytes) {
    char literal[16];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        text += i % 16 == 0 ? "    " : " ";
        std::snprintf(literal, sizeof literal, "0x%02X,", unsigned(bytes[i]));
        text += literal;
        if (i % 16 == 15 || i + 1 == bytes.size())
            text += '\n';
    }
}

// The data array and the descriptor; declared extern first, so that a C++ build keeps
// the const objects visible to other files.
std::string image_text(const LvglImage& image, const std::string& name) {
    const std::string map = name + "_map";
    std::string text;
    // A byte takes six characters with its space, and a full line of 16 takes 100 with its indent
    // and line end. The reservation is thus an estimate that saves regrowing, not a limit.
    text.reserve(image.data.size() * 6 + 512);
    text += "static const LV_ATTRIBUTE_MEM_ALIGN LV_ATTRIBUTE_LARGE_CONST uint8_t " + map + "[] = {\n";
    append_bytes(text, image.data);
    text += "};\n\n";
    const std::string w = std::to_string(image.width), h = std::to_string(image.height);
    if (is_v8(image)) {
        text += "extern const lv_img_dsc_t " + name + ";\n";
        text += "const lv_img_dsc_t " + name + " = {\n";
        text += "    .header = {\n";
        text += "        .cf = " + std::string(image.format.name) + ",\n";
        text += "        .always_zero = 0,\n        .reserved = 0,\n";
        text += "        .w = " + w + ",\n        .h = " + h + ",\n    },\n";
    } else {
        text += "extern const lv_image_dsc_t " + name + ";\n";
        text += "const lv_image_dsc_t " + name + " = {\n";
        text += "    .header = {\n";
        text += "        .magic = LV_IMAGE_HEADER_MAGIC,\n";
        text += "        .cf = " + std::string(image.format.name) + ",\n";
        // The flag has to agree with the data, which starts with a compression header when it is
        // set.
        text += std::string("        .flags = ") +
                (image.compression == LvglCompression::None ? "0" : "LV_IMAGE_FLAGS_COMPRESSED") + ",\n";
        text += "        .w = " + w + ",\n        .h = " + h + ",\n";
        text += "        .stride = " + std::to_string(image.stride) + ",\n    },\n";
    }
    text += "    .data_size = sizeof(" + map + "),\n";
    text += "    .data = " + map + ",\n};\n";
    return text;
}

}  // namespace

std::string lvgl_c_image(const LvglImage& image, const std::string& name) {
    std::string what = "A " + size_text(image) + " image";
    if (image.compression != LvglCompression::None)
        what += image.compression == LvglCompression::Rle ? ", RLE-compressed" : ", LZ4-compressed";
    return start(image, what) + image_text(image, name);
}

std::string lvgl_c_clip_start(const LvglImage& first) {
    return start(first, "Frames of " + size_text(first) + " images");
}

// The comment counts frames from 1 and the name from 0: index 0 is "Frame 1" and NAME_0.
std::string lvgl_c_clip_frame(const LvglImage& image, const std::string& name, std::uint64_t index) {
    return "/* Frame " + std::to_string(index + 1) + " */\n" + image_text(image, name + "_" + std::to_string(index)) + "\n";
}

// Takes the number of frames from delays_ms, so it must have one entry for each frame written, and
// at least one, since C has no arrays of length zero.
std::string lvgl_c_clip_end(const std::string& name, const std::vector<std::uint32_t>& delays_ms) {
    const std::string count = std::to_string(delays_ms.size());
    std::string text = "/* The frames in order, for lv_animimg_set_src(animimg, " + name + "_frames, " + name +
                       "_FRAME_COUNT). */\n";
    text += "extern const void * " + name + "_frames[" + count + "];\n";
    text += "const void * " + name + "_frames[" + count + "] = {";
    for (std::size_t i = 0; i < delays_ms.size(); ++i) {
        text += i % 8 == 0 ? "\n    " : " ";
        text += "&" + name + "_" + std::to_string(i) + ",";
    }
    text += "\n};\n\n";
    text += "extern const uint32_t " + name + "_FRAME_COUNT;\n";
    text += "const uint32_t " + name + "_FRAME_COUNT = " + count + ";\n\n";
    text += "/* How long each frame shows, in milliseconds; lv_animimg shows every frame equally long, over\n"
            "   " + name + "_DURATION_MS (lv_animimg_set_duration). */\n";
    text += "extern const uint32_t " + name + "_DELAYS_MS[" + count + "];\n";
    text += "const uint32_t " + name + "_DELAYS_MS[" + count + "] = {";
    // Summed in 64 bits, because a sum of 32-bit delays can pass 32 bits; the duration is then
    // capped at 0xFFFFFFFF. Delays of 40, 40 and 100 give 180.
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < delays_ms.size(); ++i) {
        text += i % 12 == 0 ? "\n    " : " ";
        text += std::to_string(delays_ms[i]) + (i + 1 < delays_ms.size() ? "," : "");
        total += delays_ms[i];
    }
    text += "\n};\n";
    text += "extern const uint32_t " + name + "_DURATION_MS;\n";
    text += "const uint32_t " + name + "_DURATION_MS = " + std::to_string(std::min<std::uint64_t>(total, 0xFFFFFFFFu)) +
            ";\n";
    return text;
}

}  // namespace velmora
