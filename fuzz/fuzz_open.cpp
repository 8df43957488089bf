// The whole opening path: the first byte picks an extension, the rest is the file.
// It is opened by name, painted into the image box and exported as a frame.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/error.h"
#include "core/frame_export.h"
#include "core/image_box.h"
#include "core/open_picture.h"

namespace {

const char* const kExtensions[] = {"bmp", "xpm", "png", "pbm", "pgm", "ppm", "ico", "icns", "cur", "jpg", "JFIF", "gif"};

std::string scratch_file(const char* extension) {
    return "/tmp/velmora-fuzz-" + std::to_string(::getpid()) + "." + extension;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const auto name = scratch_file(kExtensions[data[0] % std::size(kExtensions)]);
    if (FILE* f = std::fopen(name.c_str(), "wb")) {
        std::fwrite(data + 1, 1, size - 1, f);
        std::fclose(f);
    }
    velmora::ImageBox box;
    try {
        box.set_picture(velmora::open_picture_file(name));
        box.paint();
        velmora::export_frame_file(box, "/dev/null");
    } catch (const velmora::Error&) {
    }
    std::remove(name.c_str());
    return 0;
}
