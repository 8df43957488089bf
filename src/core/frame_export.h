#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/encoding/box_frame.h"
#include "core/image_box.h"

namespace velmora {

inline constexpr std::size_t kFrameBytes = std::size_t(kFrameWidth) * kFrameHeight * 2;
inline constexpr std::uint16_t kFillWord = 0xFFFF;
inline constexpr const char* kFrameSuffix = ".rgb565";

// Throws Error naming the file and its size unless it holds `expected` bytes (a
// frame's 105,600 in the default encoding).
void check_frame_size(std::uint64_t size, std::uint64_t expected, const std::string& file_name);

// The progress bar's position after row y: y x 100 / 219 rounded to the nearest integer.
int progress_after_row(int y);

// Called after each complete row with the progress position for it.
using ProgressCallback = std::function<void(int position)>;

// Writes the frame of the box to file_name (no suffix added here): 220 rows of 240
// little-endian RGB565 words, columns 0-175 packed from box.Canvas().Pixels(x, y),
// columns 176-239 white. A regular file is written under a temporary name in the same
// folder and renamed over file_name only when complete, so a failure leaves no frame
// and any earlier file of that name untouched; devices, FIFOs and a file in a folder that
// takes no new file are written in place (see OutputFile). Throws Error:
// "Unable to create file "<file_name>"" when it cannot be created, "Stream write error"
// when a write falls short.
void export_frame_file(ImageBox& box, const std::string& file_name, const ProgressCallback& progress = {});

}  // namespace velmora
