#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/encoding/lvgl_image.h"

namespace velmora {

// LVGL's C image files, as LVGL's own converter writes them: lvgl.h included (as
// "lvgl.h" with LV_LVGL_H_INCLUDE_SIMPLE, else "lvgl/lvgl.h"), the data in a
// LV_ATTRIBUTE_MEM_ALIGN LV_ATTRIBUTE_LARGE_CONST array (both defined empty where LVGL has
// not), then the descriptor, `const lv_image_dsc_t NAME` for LVGL 9 or `const lv_img_dsc_t
// NAME` for LVGL 8, ready for LV_IMAGE_DECLARE(NAME) / LV_IMG_DECLARE(NAME) elsewhere. An
// LVGL 8 true-colour image stops the build (#error) under another LV_COLOR_DEPTH or
// LV_COLOR_16_SWAP than its own. Designated initialisers, in the fields' order: C99 and
// C++20 both take them.
std::string lvgl_c_image(const LvglImage& image, const std::string& name);

// A clip: a file start, then each frame as its own image NAME_0, NAME_1, ... and at the end
// `const void * NAME_frames[]` (as lv_animimg_set_src takes them), NAME_FRAME_COUNT,
// NAME_DELAYS_MS[] and NAME_DURATION_MS (their sum, for lv_animimg_set_duration).
std::string lvgl_c_clip_start(const LvglImage& first);
std::string lvgl_c_clip_frame(const LvglImage& image, const std::string& name, std::uint64_t index);
std::string lvgl_c_clip_end(const std::string& name, const std::vector<std::uint32_t>& delays_ms);

}  // namespace velmora
