// The C interface the page's worker calls (through emscripten's ccall): one conversion at
// a time, its result kept until the next one.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <exception>
#include <span>
#include <string>
#include <vector>

#include "cli/option_table.h"
#include "web/web_conversion.h"

namespace {

velmora::web::WebConversion last;
std::string last_message;

}  // namespace

extern "C" {

// The converter's options as JSON (cli/option_table.h).
EMSCRIPTEN_KEEPALIVE const char* velmora_options_json() {
    static const std::string json = velmora::cli::options_json();
    return json.c_str();
}

// Converts `size` bytes named `file_name`; `arguments` holds the converter's arguments, each
// ended by a zero byte, `argument_bytes` in all. 1 on success, 0 with a message.
EMSCRIPTEN_KEEPALIVE int velmora_convert(const std::uint8_t* bytes, std::size_t size, const char* file_name,
                                         const char* arguments, std::size_t argument_bytes) {
    last = {};
    last_message.clear();
    std::vector<std::string> options;
    for (std::size_t at = 0; at < argument_bytes;) {
        options.emplace_back(arguments + at);
        at += options.back().size() + 1;
    }
    try {
        last = velmora::web::convert_in_memory(std::span(bytes, size), file_name, options);
        return 1;
    } catch (const std::exception& error) {
        last_message = error.what();
    }
    return 0;
}

EMSCRIPTEN_KEEPALIVE const char* velmora_message() { return last_message.c_str(); }
EMSCRIPTEN_KEEPALIVE const char* velmora_frame_name() { return last.frame_name.c_str(); }
EMSCRIPTEN_KEEPALIVE const std::uint8_t* velmora_frame() { return last.frame.data(); }
EMSCRIPTEN_KEEPALIVE std::size_t velmora_frame_size() { return last.frame.size(); }
EMSCRIPTEN_KEEPALIVE const std::uint8_t* velmora_preview() { return last.preview.data(); }
EMSCRIPTEN_KEEPALIVE std::size_t velmora_preview_size() { return last.preview.size(); }

}  // extern "C"
