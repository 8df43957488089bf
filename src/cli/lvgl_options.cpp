/*
 * Refuses pixel options that LVGL's images cannot hold and returns the reason as text; another
 * file format passes through untouched, with no error.
 */
#include "cli/lvgl_options.h"

#include "conversion/lvgl_output.h"

namespace velmora::cli {

std::optional<std::string> apply_lvgl_options(const ValueOf& value_of, bool clip_in_one_file, Encoding& encoding) {
    if (!is_lvgl(encoding.format))
        return std::nullopt;
    const std::string option = "--format " + *value_of("--format");
    if (encoding.delta)
        return option + " and --delta cannot be combined: LVGL compresses each image whole";
    if (encoding.format == Format::LvglBin && clip_in_one_file)
        return "--frames with --format lvgl-bin and -o cannot be combined: an LVGL .bin holds one image; write the "
               "frames with -d, or a C file with --format lvgl";
    // A colour order given by name is kept, so the check below judges the user's choice and not
    // LVGL's blue first.
    if (encoding.pixels.format == PixelFormat::Rgb888 && !value_of("--colour-order"))
        encoding.pixels.layout.colour_order = ColourOrder::Bgr;
    return lvgl_refusal(encoding.pixels, lvgl_version(encoding.format), encoding.compression.has_value(), option);
}

}  // namespace velmora::cli
