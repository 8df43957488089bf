#include "core/frame_export.h"

#include <array>
#include <cmath>

#include "core/system/files.h"

namespace velmora {
namespace {

constexpr int kImageColumns = ImageBox::kWidth;
constexpr std::size_t kRowBytes = std::size_t(kFrameWidth) * 2;

void write_frame(ImageBox& box, OutputFile& file, const ProgressCallback& progress) {
    std::array<std::uint8_t, kRowBytes> row;
    std::array<TColor, kImageColumns> colours;
    // The right 64 columns of every row are white.
    row.fill(0xFF);
    for (int y = 0; y < kFrameHeight; ++y) {
        box.Canvas().read_row(y, colours);
        for (int x = 0; x < kImageColumns; ++x) {
            const std::uint16_t word = ColorToRGB565(colours[std::size_t(x)]);
            row[std::size_t(x) * 2] = std::uint8_t(word & 0xFF);
            row[std::size_t(x) * 2 + 1] = std::uint8_t(word >> 8);
        }
        file.write(row);
        if (progress)
            progress(progress_after_row(y));
    }
}

}  // namespace

int progress_after_row(int y) { return int(std::lround(double(y * 100) / 219.0)); }

void export_frame_file(ImageBox& box, const std::string& file_name, const ProgressCallback& progress) {
    // The name is checked, and the file made, before the box is read at all.
    OutputFile file(file_name);
    write_frame(box, file, progress);
    file.commit();
}

}  // namespace velmora
