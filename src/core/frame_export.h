#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/image_box.h"

namespace velmora {

inline constexpr int kFrameWidth = 240;
inline constexpr int kFrameHeight = 220;
inline constexpr std::size_t kFrameBytes = std::size_t(kFrameWidth) * kFrameHeight * 2;
inline constexpr std::uint16_t kFillWord = 0xFFFF;
inline constexpr const char* kFrameSuffix = ".rgb565";

// The progress bar's position after row y: y x 100 / 219 rounded to the nearest integer.
int progress_after_row(int y);

// Called after each complete row with the progress position for it.
using ProgressCallback = std::function<void(int position)>;

// Writes the frame of the box to file_name (no suffix added here): 220 rows of 240
// little-endian RGB565 words, columns 0-175 packed from box.Canvas().Pixels(x, y),
// columns 176-239 white. A regular file is written under a temporary name in the same
// folder and renamed over file_name only when complete, so a failure leaves no frame
// and any earlier file of that name untouched. Throws Error:
// "Unable to create file "<file_name>"" when it cannot be created, "Stream write error"
// when a write falls short.
void export_frame_file(ImageBox& box, const std::string& file_name, const ProgressCallback& progress = {});

// When a written file is made durable: Now syncs the file before it takes its name and
// the folder after; Later leaves that to one flush_to_disk for a whole batch of files.
enum class Sync { Now, Later };

// Any content written with the same promise: complete under file_name or not at all.
void write_file(const std::string& file_name, const std::vector<std::uint8_t>& bytes, Sync sync = Sync::Now);

// Makes every file written in the folder's file system durable, one flush for a whole
// batch instead of one per file; false when that fails.
bool flush_to_disk(const std::string& folder);

// The same frame written in place to an open descriptor (standard output, a pipe or a device).
void export_frame_to_descriptor(ImageBox& box, int fd, const ProgressCallback& progress = {});

}  // namespace velmora
