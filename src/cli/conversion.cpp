#include "cli/conversion.h"

#include <cstdio>
#include <fstream>
#include <memory>

#include "core/error.h"
#include "core/frame_export.h"
#include "core/frame_preview.h"
#include "core/image_box.h"
#include "core/open_picture.h"

namespace velmora::cli {
namespace {

void write_output(const std::string& name, const std::vector<std::uint8_t>& bytes, Sync sync = Sync::Now) {
    if (name != "-") {
        write_file(name, bytes, sync);
        return;
    }
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() || std::fflush(stdout) != 0)
        throw Error("Stream write error");
}

std::vector<std::uint8_t> encoded_frame(const FrameWords& words, const Encoding& encoding, const std::string& name) {
    if (encoding.format == Format::Raw)
        return raw_frame(words, encoding.byte_order);
    const std::string text = c_header(words, encoding.byte_order, c_identifier_for(name == "-" ? "frame" : name));
    return {text.begin(), text.end()};
}

// A frame file's content; a file of any other size is refused with its size, without
// reading more than a frame's worth of it into memory.
std::vector<std::uint8_t> read_frame_file(const std::string& name) {
    std::ifstream file(name, std::ios::binary);
    if (!file)
        throw Error("Unable to open file \"" + name + "\"");
    std::vector<std::uint8_t> bytes(kFrameBytes);
    file.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    if (file.bad())
        throw Error("Stream read error");
    std::uint64_t size = std::uint64_t(file.gcount());
    if (size == kFrameBytes) {
        char rest[65536];
        while (file.read(rest, sizeof rest) || file.gcount() > 0)
            size += std::uint64_t(file.gcount());
        if (file.bad())
            throw Error("Stream read error");
    }
    check_frame_size(size, name);
    return bytes;
}

}  // namespace

void convert_picture(const Job& job, const Encoding& encoding, Sync sync) {
    Picture picture = open_picture_file(job.picture);
    const Size area = picture_area(picture.is_bitmap(), picture.width(), picture.height());
    const auto box = std::make_unique<ImageBox>();
    box->set_picture(std::move(picture));
    box->paint();
    const FrameWords words = frame_words(*box, encoding.pack, area);

    const auto frame = encoded_frame(words, encoding, job.frame);
    std::vector<std::uint8_t> preview;
    if (job.preview)
        preview = preview_png(words, encoding.pack.colour_order);
    write_output(job.frame, frame, sync);
    if (job.preview)
        write_output(*job.preview, preview, sync);
}

void inspect_frame(const std::string& frame, const std::string& png, const Encoding& encoding) {
    const auto words = words_of_raw_frame(read_frame_file(frame), encoding.byte_order);
    write_output(png, preview_png(words, encoding.pack.colour_order));
}

}  // namespace velmora::cli
