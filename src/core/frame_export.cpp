#include "core/frame_export.h"

#include <cmath>

#include "core/error.h"
#include "core/system/files.h"
#include "core/thousands.h"

namespace velmora {

void check_frame_size(std::uint64_t size, std::uint64_t expected, const std::string& file_name) {
    if (size != expected)
        throw Error("\"" + file_name + "\" holds " + with_thousands(size) + " bytes; a frame holds " +
                    with_thousands(expected));
}

// Row 0 gives 0, row 109 gives 50 (49.77 rounded) and row 219, the last, gives 100.
int progress_after_row(int y) { return int(std::lround(double(y * 100) / 219.0)); }

void export_frame_file(ImageBox& box, const std::string& file_name, const ProgressCallback& progress) {
    // The name is checked, and the file made, before the box is read at all.
    OutputFile file(file_name);
    const BoxFrame frame(box, PixelEncoding{}, Rect{});
    frame.write(file, [&](int y) {
        if (progress)
            progress(progress_after_row(y));
    });
    file.commit();
}

}  // namespace velmora
