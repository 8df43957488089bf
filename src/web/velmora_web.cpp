// The C interface the page's worker calls (through emscripten's ccall): one conversion at
// a time, its result kept until the next one.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <exception>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "cli/option_table.h"
#include "core/byte_source.h"
#include "core/error.h"
#include "web/format_offers.h"
#include "web/web_conversion.h"

namespace {

velmora::web::WebConversion last;
std::string last_message;

// Copies up to `length` bytes from `offset` of the picture the JavaScript side holds
// (Module.velmoraRead: a File read in slices in the worker, a file under node) to `to`:
// how many, or -1 when they cannot be read.
EM_JS(double, velmora_read_picture, (double offset, std::uint8_t* to, std::size_t length), {
    try {
        return Module.velmoraRead(offset, HEAPU8.subarray(to, to + length));
    } catch (error) {
        return -1;
    }
});

// Tells the JavaScript side (Module.velmoraProgress, when it is set) how many frames of a
// clip are done.
EM_JS(void, velmora_report_frames, (double frames), {
    if (Module.velmoraProgress)
        Module.velmoraProgress(frames);
});

void report_frames(std::uint64_t frames) { velmora_report_frames(double(frames)); }

// The picture as the JavaScript side reads it, in pieces: a large file is never held whole.
class PictureFromScript final : public velmora::ByteSource {
public:
    explicit PictureFromScript(double size) : size_(std::uint64_t(size)) {}
    std::uint64_t size() const override { return size_; }
    std::size_t read_at(std::uint64_t offset, std::span<std::uint8_t> buffer) const override {
        if (offset >= size_ || buffer.empty())
            return 0;
        const double count = velmora_read_picture(double(offset), buffer.data(), buffer.size());
        if (count < 0 || count > double(buffer.size()))
            throw velmora::Error("Stream read error");
        return std::size_t(count);
    }

private:
    std::uint64_t size_;
};

// The arguments, each ended by a zero byte.
std::vector<std::string> unpacked(const char* arguments, std::size_t argument_bytes) {
    std::vector<std::string> options;
    for (std::size_t at = 0; at < argument_bytes;) {
        options.emplace_back(arguments + at);
        at += options.back().size() + 1;
    }
    return options;
}

int keep(const std::function<velmora::web::WebConversion()>& convert) {
    last = {};
    last_message.clear();
    try {
        last = convert();
        return 1;
    } catch (const std::exception& error) {
        last_message = error.what();
    }
    return 0;
}

}  // namespace

extern "C" {

// The converter's options as JSON (cli/option_table.h).
EMSCRIPTEN_KEEPALIVE const char* velmora_options_json() {
    static const std::string json = velmora::cli::options_json();
    return json.c_str();
}

// Which of the options that depend on the pixel format each format takes, as JSON
// (web/format_offers.h).
EMSCRIPTEN_KEEPALIVE const char* velmora_pixel_format_offers_json() {
    static const std::string json = velmora::web::pixel_format_offers_json();
    return json.c_str();
}

// Converts `size` bytes named `file_name`; `arguments` holds the converter's arguments, each
// ended by a zero byte, `argument_bytes` in all; the preview is made only when `preview` is
// not 0 (it costs a PNG's compression). A clip (--frames) tells Module.velmoraProgress the
// count after each frame. 1 on success, 0 with a message.
EMSCRIPTEN_KEEPALIVE int velmora_convert(const std::uint8_t* bytes, std::size_t size, const char* file_name,
                                         const char* arguments, std::size_t argument_bytes, int preview) {
    return keep([&] {
        return velmora::web::convert_in_memory(std::span(bytes, size), file_name, unpacked(arguments, argument_bytes),
                                               preview != 0, report_frames);
    });
}

// The same for a picture of `size` bytes that Module.velmoraRead reads in pieces.
EMSCRIPTEN_KEEPALIVE int velmora_convert_read(double size, const char* file_name, const char* arguments,
                                              std::size_t argument_bytes, int preview) {
    return keep([&] {
        return velmora::web::convert_in_memory(PictureFromScript(size), file_name, unpacked(arguments, argument_bytes),
                                               preview != 0, report_frames);
    });
}

EMSCRIPTEN_KEEPALIVE const char* velmora_message() { return last_message.c_str(); }
EMSCRIPTEN_KEEPALIVE const char* velmora_frame_name() { return last.frame_name.c_str(); }
EMSCRIPTEN_KEEPALIVE const std::uint8_t* velmora_frame() { return last.frame.data(); }
EMSCRIPTEN_KEEPALIVE std::size_t velmora_frame_size() { return last.frame.size(); }
EMSCRIPTEN_KEEPALIVE const std::uint8_t* velmora_preview() { return last.preview.data(); }
EMSCRIPTEN_KEEPALIVE std::size_t velmora_preview_size() { return last.preview.size(); }

}  // extern "C"
