#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "core/byte_source.h"

namespace velmora::web {

// What the page shows and saves for one picture.
struct WebConversion {
    std::string frame_name;            // as velmora-convert -d names it: "sky.rgb565", "sky.h"
    std::vector<std::uint8_t> frame;   // byte for byte what velmora-convert writes (for a clip, every frame)
    std::vector<std::uint8_t> preview; // what the display shows, as --preview writes it; empty
                                       // when it was not asked for
};

// Converts a picture (a file the page reads in pieces, or bytes in memory) as `velmora-convert OPTION... -d FOLDER --preview
// FILE_NAME` would (without --preview when `with_preview` is false), without a file: `options` are the converter's own arguments
// ("--dither=ordered", "--format", "c"), only those that shape what a conversion writes.
// With --frames among them, a clip: as `velmora-convert OPTION... -o NAME --preview NAME.png
// FILE_NAME` writes it, NAME the name -d would give a still's frame ("clip.rgb565"), the
// preview an animated PNG; `progress` is told the count after each frame.
// Throws Error with the converter's message: a usage error's problem ("--dither is none,
// floyd-steinberg or ordered, not x"), or the conversion's ("Unknown picture extension",
// "Frame 17: ..."), and on a second line the converter's hint where it gives one
// ("Unknown picture extension\n--frames opens GIF, animated PNG and WebP files").
WebConversion convert_in_memory(const ByteSource& bytes, const std::string& file_name,
                                const std::vector<std::string>& options, bool with_preview = true,
                                const std::function<void(std::uint64_t)>& progress = {});
WebConversion convert_in_memory(std::span<const std::uint8_t> bytes, const std::string& file_name,
                                const std::vector<std::string>& options, bool with_preview = true,
                                const std::function<void(std::uint64_t)>& progress = {});

}  // namespace velmora::web
